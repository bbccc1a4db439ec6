// Lines written and answers awaited, on the table's wakeup.
#include "match/exchange.h"

#include "engine/wakeup.h"
#include "match/seatlink.h"

#include <algorithm>
#include <climits>
#include <cstring>

// `links` and `clocks` are kept as pointers indexed by seat, so they must outlive the exchange.
CExchange::CExchange(CSeatLink* const* links, CSeatClock* clocks, CWakeup& wakeup, int stopHandle,
                     const std::atomic<bool>* stop, bool together)
    : m_links(links), m_clocks(clocks), m_wakeup(wakeup), m_nStopHandle(stopHandle), m_pStop(stop),
      m_bTogether(together) {}

// The reply is cleared over m_nSize + 1 bytes so it always ends in a NUL. The timer starts before
// Send, so the write counts against the limit. A line counts in m_nLines even when it cannot be
// sent. A seat whose Send does not return 1 is marked ended at once and never waited on.
void CExchange::Run(unsigned seats, const char* const* lines, bool starting, CSeatAnswer* answers) {
    unsigned waiting = 0;
    for (int s = 0; s < kSeats; ++s) {
        if (!(seats >> s & 1u))
            continue;
        CSeatAnswer& answer = answers[s];
        std::memset(answer.m_pReply, 0, static_cast<std::size_t>(answer.m_nSize) + 1);
        answer.m_nOutcome = kAnswerTaken;
        answer.m_nTookNs = 0;
        answer.m_limit = m_clocks[s].Limit(starting);
        ++m_nLines;
        answer.m_sent.start();
        if (m_links[s]->Pipe().Send(lines[s]) == 1)
            waiting |= 1u << s;
        else
            Gone(s, answer);
    }
    Await(waiting, answers);
}

void CExchange::Gone(int seat, CSeatAnswer& answer) {
    const CEnginePipe& pipe = m_links[seat]->Pipe();
    answer.m_nOutcome = kAnswerEnded;
    answer.m_bRunning = pipe.IsRunning();
    answer.m_bOutputEnded = pipe.OutputEnded();
    answer.m_end = pipe.HowEnded();
}

// Reads with a zero wait, so it never blocks. An answer is charged to the clock from the line
// written. An ended pipe also clears the seat's bit, while a timed-out read leaves the seat
// waiting.
bool CExchange::Take(int seat, CSeatAnswer& answer, unsigned& waiting) {
    switch (m_links[seat]->Pipe().ReadReply(answer.m_pReply, answer.m_nSize, 0)) {
    case CEnginePipe::kReadOk:
        answer.m_nTookNs = answer.m_sent.nsecsElapsed();
        m_clocks[seat].Charge(answer.m_limit, answer.m_nTookNs);
        break;
    case CEnginePipe::kReadEnded:
        Gone(seat, answer);
        break;
    case CEnginePipe::kReadTimedOut:
        return false;
    }
    waiting &= ~(1u << seat);
    return true;
}

void CExchange::Await(unsigned waiting, CSeatAnswer* answers) {
    while (waiting != 0) {
        // The seats waited on now: all of them together, or the first in turn.
        unsigned now = 0;
        // Taking turns, only the lowest waiting seat is picked. For example, waiting 0b110 gives
        // now 0b010.
        for (int s = 0; s < kSeats; ++s)
            if ((waiting >> s & 1u) && (m_bTogether || now == 0))
                now |= 1u << s;
        // An answer usually waits already for every seat after the first: it is taken without a wait.
        bool took = false;
        // Take comes first in the expression so that every picked seat is read, even after one has
        // already taken an answer.
        for (int s = 0; s < kSeats; ++s)
            if (now >> s & 1u)
                took = Take(s, answers[s], waiting) || took;
        if (took)
            continue;

        // The deadline is the soonest over all waiting seats, not just those waited on now, so a
        // later seat's limit still ends the wait. It is negative once a limit has passed, which
        // clamps to 0 ms.
        qint64 soonestNs = LLONG_MAX;
        int handles[kSeats + 1];
        int count = 0;
        for (int s = 0; s < kSeats; ++s) {
            if (!(waiting >> s & 1u))
                continue;
            soonestNs = std::min(soonestNs, answers[s].m_limit.m_nNs - answers[s].m_sent.nsecsElapsed());
            if (now >> s & 1u)
                handles[count++] = m_links[s]->Pipe().WaitHandle();
        }
        handles[count++] = m_nStopHandle;
        // Rounds up, so the wait does not end just short of the deadline. For example, 2.5 ms left
        // waits 3 ms.
        const int ms = static_cast<int>(
            std::clamp<qint64>((soonestNs + CSeatClock::kNsPerMs - 1) / CSeatClock::kNsPerMs, 0, INT_MAX));
        if (!Stopped())
            m_wakeup.Wait(handles, count, ms);
        for (int s = 0; s < kSeats; ++s)
            if (now >> s & 1u)
                Take(s, answers[s], waiting);
        // A seat past its limit gets one last read, so an answer that came at the deadline is
        // still taken. In turn mode this also covers seats not yet waited on.
        for (int s = 0; s < kSeats; ++s) {
            if (!(waiting >> s & 1u))
                continue;
            if (Stopped()) {
                answers[s].m_nOutcome = kAnswerStopped;
                waiting &= ~(1u << s);
            } else if (answers[s].m_sent.nsecsElapsed() >= answers[s].m_limit.m_nNs &&
                       !Take(s, answers[s], waiting)) {
                answers[s].m_nOutcome = kAnswerTimedOut;
                waiting &= ~(1u << s);
            }
        }
    }
}
