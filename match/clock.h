// One clock per seat of a table: the limit of each answer and what each answer costs, charged in one place.
// An answer has the answer time (--timeout); an engine just started has the start-up time for its first
// answer instead (--start-timeout); with a game time (--game-time) every other answer is also held to
// what is left of the seat's time bank for the game, and charged to it, and each such answer adds the
// increment (--increment) to the bank afterwards, as a chess clock's increment does.
#pragma once

#include <QtGlobal>

#include <string>

struct CClockSettings {
    int m_nAnswerMs = 0;
    int m_nStartMs = 0;
    int m_nGameMs = 0; // 0: no time bank
    int m_nIncrementMs = 0;
};

// Which limit an answer is held to.
enum ClockLimit : int {
    kLimitAnswer, // the answer time
    kLimitGame,   // what is left of the game's time bank, less than the answer time
    kLimitStart,  // the start-up time of an engine's first answer
};

struct CAnswerLimit {
    int m_nKind = kLimitAnswer;
    qint64 m_nNs = 0;
};

class CSeatClock {
public:
    explicit CSeatClock(const CClockSettings& settings = {}) : m_settings(settings) {}

    // A new game: the time bank is full.
    void StartGame() { m_nBankNs = static_cast<qint64>(m_settings.m_nGameMs) * kNsPerMs; }
    // The limit of the next answer; `starting` for an engine's first answer after its start.
    CAnswerLimit Limit(bool starting) const;
    // An answer held to `limit` took `tookNs`: charged to the bank, and the increment added after it.
    void Charge(const CAnswerLimit& limit, qint64 tookNs);
    // Why no answer to `line` came in time: "no answer to BID WHAT within 15 s", "... within 30 s of its
    // start", "... within 2.5 s, what was left of its game time of 60 s".
    std::string Overrun(const CAnswerLimit& limit, const std::string& line) const;

    static constexpr qint64 kNsPerMs = 1000000;

private:
    CClockSettings m_settings;
    qint64 m_nBankNs = 0;
};

// Milliseconds as the runner's messages write seconds: "15 s", "2.5 s".
std::string SecondsText(qint64 ms);
