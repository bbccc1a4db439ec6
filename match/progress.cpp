// The organiser's lines while a match runs.
#include "match/progress.h"

#include "engine/terminal.h"
#include "record/textformat.h"

namespace {

// Throttles Show when the progress stream is not a terminal: a plain line is written at most once
// per ten seconds of run time, and the last one is always written.
constexpr double kPlainProgressSeconds = 10; // how often a plain progress line is written elsewhere

// Rounds to the nearest second, then prints hours unpadded and minutes and seconds as two digits:
// 3725.4 s gives s = 3725 and "1:02:05". A run past 99 hours only widens the first field.
std::string Duration(double seconds) {
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// A reply as the terminal shows it: one line, control characters written out.
std::string ReplyText(std::string reply) {
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    return "\"" + JsonEscape(reply) + "\"";
}

std::string Where(const CGameRecord& record) {
    return "game " + std::to_string(record.m_nGame) + " (set " + std::to_string(record.m_nSet) + ", deal " +
           std::to_string(record.m_nDeal) + ", seating " + std::to_string(record.m_nSeating) + ")";
}

} // namespace

// Bid and play faults show the reply. A play fault adds the refusal detail and the meaning of its
// validation code. Every other kind gives its name and detail.
std::string FaultLine(const CGameRecord& record, const CRecordFault& fault) {
    std::string what;
    switch (fault.m_nKind) {
    case kBidFault:
        what = "bid: answered " + ReplyText(fault.m_strReply) + ", which is no bid from 0 to 3";
        break;
    case kPlayFault:
        what = "play: answered " + ReplyText(fault.m_strReply) + ", refused: " + fault.m_strDetail + ", " +
               ValidationMeaning(fault.m_nCode);
        break;
    default:
        what = std::string(FaultKindName(fault.m_nKind)) + ": " + fault.m_strDetail;
        break;
    }
    return "fault in " + Where(record) + ": engine " + fault.m_strEngine + " at " + SeatName(fault.m_nSeat) +
           ", " + what;
}

// Clearing in place on `err` needs the progress line to share `err` and `err` to be a terminal.
// Otherwise Say and Report write plain lines only.
CProgress::CProgress(std::FILE* out, std::FILE* err, std::FILE* progress)
    : m_pOut(out), m_pErr(err), m_pProgress(progress), m_bTerminal(progress == err && IsTerminal(err)),
      m_bShowsInPlace(IsTerminal(progress)) {}

void CProgress::Say(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // "\r\033[K" returns to the start of the line and erases it, so the message overwrites a
    // half-drawn progress line instead of following it on the same line.
    std::fprintf(m_pErr, "%s%s\n", m_bTerminal ? "\r\033[K" : "", line.c_str());
    std::fflush(m_pErr);
}

void CProgress::Report(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The clear goes to `err`, where the progress line lives, even though the standings themselves
    // go to `out`.
    if (m_bTerminal)
        std::fputs("\r\033[K", m_pErr);
    std::fputs(text.c_str(), m_pOut);
    std::fputc('\n', m_pOut);
    std::fflush(m_pOut);
}

void CProgress::Show(const CState& state, double seconds, bool last) {
    if (m_pProgress == nullptr)
        return;
    if (!m_bShowsInPlace && !last) {
        if (seconds - m_dLastPlain < kPlainProgressSeconds)
            return;
        m_dLastPlain = seconds;
    }
    // The rate counts only this run's games over its own seconds, so games resumed from the record
    // do not inflate it. For example, 120 games in 60 s is 2 games/s, and 480 left shows 0:04:00.
    // Until a timed game exists, the time left is "?".
    const double rate = seconds > 0 ? state.m_nFinished / seconds : 0;
    const long long left = state.m_nToPlay - state.m_nFinished;
    const std::string line =
        Printf("games %lld of %lld, %.1f games/s, %s left%s%s%s", state.m_nDone, state.m_nTotal, rate,
               rate > 0 && state.m_nTimed > 0 ? Duration(left / rate).c_str() : "?",
               state.m_strLeader.empty() ? "" : ", leader ", state.m_strLeader.c_str(), state.m_strTest.c_str());
    // The line is formatted before locking, so the mutex is held only for the write.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bShowsInPlace)
        std::fprintf(m_pProgress, "\r\033[K%s%s", line.c_str(), last ? "\n" : "");
    else
        std::fprintf(m_pProgress, "%s\n", line.c_str());
    std::fflush(m_pProgress);
}

// A game played at a table says its faults when it ends, then what its engines failed after it was
// decided; a game recorded unplayed (no table) says nothing here: the fault policy has said why.
void CProgress::OnEvent(const CTableEvent& event) {
    if (event.m_nKind == kEventLateFault) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A late fault is held under its game until that game's end event arrives.
        m_late[event.m_nGame].push_back(event.m_strText);
        return;
    }
    // Only a game end from a table (a nonzero table) reports anything; other events are ignored.
    if (event.m_nKind != kEventGameEnd || event.m_nTable == 0)
        return;
    // The lock is released before Say, which takes the same non-recursive mutex itself.
    std::vector<std::string> late;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_late.find(event.m_nGame);
        if (it != m_late.end()) {
            // The held lines are removed even for a stopped game, so the map keeps no entries for
            // games that will never report.
            late = std::move(it->second);
            m_late.erase(it);
        }
    }
    // A game ended by stopping prints neither its faults nor its late ones.
    if (event.m_bStopped)
        return;
    const CGameRecord& record = *event.m_pRecord;
    for (int i = 0; i < record.FaultCount(); ++i) {
        const CRecordFault& fault = record.FaultAt(i);
        // Why an engine ended or fell silent is most often on its standard error.
        const bool hidden = (fault.m_nKind == kCrashFault || fault.m_nKind == kTimeoutFault) &&
                            m_notKept.count(fault.m_strEngine) > 0;
        // The hint is added only to crash and timeout faults of engines named through
        // ErrorsNotKept.
        Say(FaultLine(record, fault) + (hidden ? " (--logs DIR keeps its standard error)" : ""));
    }
    for (const std::string& text : late)
        Say("after " + Where(record) + " was over: " + text +
            "; the game stands, no fault is charged, and the engine is started afresh");
}
