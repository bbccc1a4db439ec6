// What the runner tells the organiser while a match runs: a line for each fault as it happens and for
// what an engine failed after its game was decided, the lines of the seat server and of the fault policy,
// the standings every --report-every games, and one progress line, renewed in place on a terminal and
// written now and then elsewhere. Every line comes whole, from whichever thread.
#pragma once

#include "match/events.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CProgress final : public CTableEvents {
public:
    // Lines and the progress line go to `err`, the standings to `out`; `progress` is where the progress
    // line goes (null: none).
    CProgress(std::FILE* out, std::FILE* err, std::FILE* progress);

    // One line on `err`, after the progress line is cleared.
    void Say(const std::string& line);
    // The engines whose standard error is not kept (no --logs): a line for a crash or a timeout of theirs
    // says where it would be.
    void ErrorsNotKept(std::set<std::string> engines) { m_notKept = std::move(engines); }
    // The standings so far, on `out`.
    void Report(const std::string& text);

    // How far the run is, for the progress line.
    struct CState {
        long long m_nDone = 0;     // games the record holds of this shard, held before this run included
        long long m_nTotal = 0;    // games of this shard
        long long m_nFinished = 0; // games this run finished
        long long m_nToPlay = 0;   // games this run was to play
        // Games this run finished in which no engine failed before its first answer: only they tell how
        // long a game takes.
        long long m_nTimed = 0;
        std::string m_strLeader;
        std::string m_strTest; // the sequential test's progress; empty without one
    };
    // Renews the progress line: in place every time on a terminal, elsewhere every now and then and at
    // the `last`.
    void Show(const CState& state, double seconds, bool last);
    bool Terminal() const { return m_bTerminal; }
    // Whether the progress line is renewed in place, which wants renewing often.
    bool ShowsInPlace() const { return m_bShowsInPlace; }

    // Faults of a game as it ends, and what engines failed after their game was decided.
    void OnEvent(const CTableEvent& event) override;

private:
    std::FILE* m_pOut;
    std::FILE* m_pErr;
    std::FILE* m_pProgress;
    bool m_bTerminal;     // the progress line is renewed in place on `err`
    bool m_bShowsInPlace; // `progress` is a terminal
    double m_dLastPlain = 0;
    std::mutex m_mutex;
    std::map<int, std::vector<std::string>> m_late; // by game, until it ends
    std::set<std::string> m_notKept;
};

// One readable line for a fault, in English, as it happens.
std::string FaultLine(const CGameRecord& record, const CRecordFault& fault);
