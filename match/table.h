// The unattended table: three engines, each hearing exactly the conversation the console gives an engine
// at its seat, with the other seats' bids and plays relayed as the console relays an operator's. Every
// seat is refereed; a fault ends the game and charges each faulty engine the timeout penalty. The table's
// game loop is synchronous and knows no transport: it gets its engines from the match's engine factory,
// sleeps on one wakeup while it awaits answers, charges one clock per seat, and tells what happens to the
// match's event sink.
#pragma once

#include "engine/wakeup.h"
#include "match/engines.h"
#include "match/events.h"
#include "match/faults.h"
#include "protocol/lines.h"
#include "record/record.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CSeatLink;

// How long a freshly started engine has for its first answer, loading what it needs.
inline constexpr int kStartTimeoutMs = 30000;
// How much of an engine's standard error one log keeps.
inline constexpr long long kErrorLogBytes = 10LL << 20;
// How many of its last lines of standard error are told of an engine that failed before its first answer.
inline constexpr int kErrorTailLines = 5;
// Every seat, as a mask of seats.
inline constexpr unsigned kAllSeats = (1u << kSeats) - 1;

struct CTableSettings {
    int m_nTimeoutMs = kAnswerTimeoutMs;     // for each answer, acknowledgements included
    int m_nGameTimeMs = 0;                   // for each engine's answers in one game, summed; 0: no limit
    int m_nIncrementMs = 0;                  // added to an engine's game time after each of its answers
    int m_nStartTimeoutMs = kStartTimeoutMs; // for the first answer of an engine just started
    // The match values of the INFO line, with the options dialog's defaults.
    int m_nRound = kDefaultRound;
    int m_nTotalRounds = kDefaultTotalRounds;
    int m_nTotalGames = kDefaultTotalGames;
    int m_nAdvance = kDefaultAdvance;
    int m_nTopScore = kDefaultTopScore;
    // Each engine's conversation and standard error at this table go to files here; empty: none, and
    // standard error is discarded.
    QString m_strLogDir;
    long long m_nErrorLogBytes = kErrorLogBytes;
    int m_nTable = 1;                           // the table's number, in log file names
    const std::atomic<bool>* m_pStop = nullptr; // set when the run is to stop at once
    int m_nStopHandle = -1;                     // readable once m_pStop is set, which wakes the table
    CEngineFactory* m_pEngines = nullptr;       // where engines come from; null: child programs here
    CTableEvents* m_pEvents = nullptr;          // told every event; null: none
    const QElapsedTimer* m_pClock = nullptr;    // the run's clock, for the events' times
};

struct CGameSetup {
    int m_nGame = 0;
    int m_nGroup = 0;
    int m_nSet = 1;
    int m_nDeal = 1; // 1..9: its number in INFO and its first bidder
    int m_nSeating = 0;
    const int* m_pDeal = nullptr; // the 54 codes
    // What m_pDeal points into when its set was made for this game (generated from a seed): kept alive as
    // long as the setup and its copies. Null when the codes live as long as the match.
    std::shared_ptr<const void> m_pDealOwner;
    CSeatEngine m_aSeats[kSeats]; // the engines at West, South, East
};

enum GameResult : int {
    kGamePlayed,   // the record holds the game
    kGameStopped,  // the run was stopped; nothing to record
    kGameNoEngine, // an engine could not be started: StartError() says which and why
};

class CMatchTable {
public:
    explicit CMatchTable(const CTableSettings& settings);
    // Tells every engine "Exit\n".
    ~CMatchTable();

    CMatchTable(const CMatchTable&) = delete;
    CMatchTable& operator=(const CMatchTable&) = delete;

    GameResult PlayGame(const CGameSetup& setup, CGameRecord& record);
    // Ends every engine at once, with whatever it started.
    void EndEngines();
    // Ends the match's engine `index` at this table, if it runs here.
    void EndEngine(int index);

    const std::string& StartError() const { return m_strStartError; }
    // The seat whose engine could not be started, after kGameNoEngine.
    int StartFailedSeat() const { return m_nStartFailedSeat; }
    // Table events so far: deal starts, bids, plays, hand-overs and deal ends, each heard by every seat.
    long long Events() const { return m_nEvents; }
    // Lines sent that await an answer, each one pipe round trip.
    long long Exchanges() const { return m_nExchanges; }

private:
    class CGame;

    CSeatLink* Link(const CSeatEngine& engine, int seat);

    CTableSettings m_settings;
    CLocalEngines m_localEngines;
    // Declared before the links, whose channels raise it: it outlives them.
    CWakeup m_wakeup;
    std::map<int, std::unique_ptr<CSeatLink>> m_links; // by engine index
    std::string m_strStartError;
    int m_nStartFailedSeat = -1;
    long long m_nEvents = 0;
    long long m_nExchanges = 0;
};
