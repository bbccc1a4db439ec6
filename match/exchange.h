// One exchange with a table's engines: a line written to each of some seats, then every answer awaited
// within the limit of the seat's clock, the table's thread asleep on the table's wakeup until an answer,
// a deadline or the run's stop comes. Every answer owed is taken even after another seat failed, so the
// other engines' conversations stay in step.
#pragma once

#include "engine/channel.h"
#include "match/clock.h"
#include "rules/rules.h"

#include <QElapsedTimer>

#include <atomic>

class CSeatLink;
class CWakeup;

// How a seat's part of an exchange went.
enum AnswerOutcome : int {
    kAnswerTaken,    // the answer is in the reply
    kAnswerEnded,    // the engine's output or input is gone: it can answer no more
    kAnswerTimedOut, // nothing came within its limit
    kAnswerStopped,  // the run was stopped while the answer was awaited
};

struct CSeatAnswer {
    int m_nOutcome = kAnswerTaken;
    char* m_pReply = nullptr; // m_nSize + 1 bytes, cleared before the line is written
    int m_nSize = 0;
    CAnswerLimit m_limit;
    QElapsedTimer m_sent; // from the line written
    qint64 m_nTookNs = 0; // once answered
    // How the engine stood when its output or input was found gone (kAnswerEnded).
    bool m_bRunning = false;
    bool m_bOutputEnded = false;
    CEngineEnd m_end;
};

class CExchange {
public:
    // `links` and `clocks` by seat; `stopHandle` a descriptor readable once the run is to stop (-1:
    // none), `stop` the flag itself; `together`: every seat waited on at once, each answer timed as it
    // comes (a game time counts every answer); otherwise the seats are waited on in turn, which wakes the
    // table about once an exchange, and an answer already there when its limit passes is taken.
    CExchange(CSeatLink* const* links, CSeatClock* clocks, CWakeup& wakeup, int stopHandle,
              const std::atomic<bool>* stop, bool together);

    // Writes `lines[s]` to every seat s in `seats` (a mask), then awaits each answer into `answers[s]`
    // (whose reply and size the caller sets), held to the seat's clock, `starting` for an engine's first
    // answer. Each taken answer is charged to its clock.
    void Run(unsigned seats, const char* const* lines, bool starting, CSeatAnswer* answers);

    // Lines written so far, each awaiting an answer.
    long long Lines() const { return m_nLines; }

private:
    void Await(unsigned waiting, CSeatAnswer* answers);
    // Takes the seat's answer if one is there; false when there is none yet.
    bool Take(int seat, CSeatAnswer& answer, unsigned& waiting);
    // The seat's engine can answer no more: how it stands now.
    void Gone(int seat, CSeatAnswer& answer);
    bool Stopped() const { return m_pStop != nullptr && m_pStop->load(); }

    CSeatLink* const* m_links;
    CSeatClock* m_clocks;
    CWakeup& m_wakeup;
    int m_nStopHandle;
    const std::atomic<bool>* m_pStop;
    bool m_bTogether;
    long long m_nLines = 0;
};
