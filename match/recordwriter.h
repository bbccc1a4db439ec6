// The record of a run: every finished game appended in game order and flushed, after the header that says
// what match it is; the fault policy, which counts each engine's faults in game order and withdraws an
// engine from its games still to play; the sequential test, fed in game order; and the standings every
// --report-every games. It takes the games as their ends arrive on the event stream, from every table.
#pragma once

#include "match/events.h"
#include "match/options.h"
#include "match/progress.h"
#include "match/resume.h"
#include "match/sprt.h"
#include "match/standings.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct CGameSetup;
class CEngineFactory;

// An engine that fails each of its first this many games of a run before its first answer stops the run
// (unless --keep-going): its program starts, but it will not play.
inline constexpr int kBrokenStartGames = 3;

class CRecordWriter final : public CTableEvents {
public:
    CRecordWriter(const CRunOptions& options, const CMatchPlan& plan,
                  std::function<CGameSetup(long long)> setupOf, CEngineFactory& engines, CProgress& progress);
    ~CRecordWriter() override;

    // This shard's games, in plan order; a game's slot is its place among them. Both ways by the plan's
    // arithmetic, so that however many games a match has, none costs memory before it is played.
    std::size_t GameCount() const { return m_nGames; }
    long long GameAt(std::size_t slot) const;
    std::size_t SlotOf(long long game) const;
    // The games the record holds already (a resumed run), and how many are still to play.
    void Hold(CHeldGames held);
    std::size_t HeldCount() const { return m_vHeld.size(); }
    std::size_t ToPlayCount() const { return m_nGames - m_vHeld.size(); }
    // The next slot to play, in plan order, past the games held; false when every one is handed out.
    bool NextToPlay(std::size_t& slot);
    // Opens the record to append to it, a new one (`writeHeader`) beginning with `header`; false with
    // `error` when it cannot be written. The games held count their faults.
    bool Open(const CMatchHeader& header, bool writeHeader, std::string& error);
    // Appends what could not be written in order before a stop, and a decided test's verdict, and closes
    // the record.
    void Close();

    // The seats of `setup` (the game in `slot`) whose engines are withdrawn from it, a detail each: they
    // cannot be started again, their seat clients did not come back, or (once every game before it is
    // written, so that their faults are all counted) they reached the fault limit. Only the last applies
    // to a game already played, which is written once the games before it are. False when none is.
    bool Withdrawn(const CGameSetup& setup, std::size_t slot, bool played, std::string (&details)[kSeats]);
    // Engine `index` was started, or cannot be started again for `why`.
    void Started(int index);
    void Unstartable(int index, const std::string& why);
    bool EverStarted(int index);

    // No further game is to be handed out: the sequential test has decided, a write failed, or an engine
    // could not be started or failed each of its first games before its first answer.
    bool Halted() const { return m_bHalt.load(); }
    void Halt(const std::string& startError);
    const std::string& StartError() const { return m_strStartError; }

    // A game's end: its record is written as soon as every game before it is.
    void OnEvent(const CTableEvent& event) override;
    // Where a game played but recorded withdrawn (its engine reached the fault limit in games before it
    // that ended later) is told, as a game recorded unplayed; null: nowhere.
    void TellRewritten(CTableEvents* sink) { m_pRewritten = sink; }

    // How far the run is.
    CProgress::CState State();
    std::size_t Written() const { return m_nWritten; }
    std::size_t Finished() const { return m_nFinished; }
    // Games this run finished in which no engine failed before its first answer.
    std::size_t Timed() const { return m_nTimed; }
    int WriteError() const { return m_nWriteError; }
    bool Decided() const;
    // The sequential test's verdict; empty without one.
    std::string Verdict() const;

private:
    // A game finished at a table, until the games before it are written.
    struct CFinished {
        CGameRecord m_record;
        unsigned m_nStartFailures = 0;
        std::vector<std::string> m_aErrorLines[kSeats];
    };

    void Finish(std::size_t slot, const CTableEvent& event);
    void WriteInOrder();
    void Count(int engine);
    void CheckStarts(const CFinished& game, const int* seats);
    void Test(const CGameRecord& record);
    void Report();
    bool Write(const std::string& line);

    const CRunOptions& m_options;
    const CMatchPlan& m_plan;
    std::function<CGameSetup(long long)> m_setupOf;
    CEngineFactory& m_engines;
    CProgress& m_progress;

    std::mutex m_mutex;
    std::size_t m_nGames = 0;
    std::vector<std::size_t> m_vHeld; // the slots the record held, ascending
    std::size_t m_nHeldWritten = 0;   // the first of them not behind m_nWritten yet
    std::mutex m_handOut;
    std::size_t m_nNextSlot = 0; // the next slot to hand out
    std::size_t m_nHeldNext = 0; // the first held slot not behind it yet
    std::FILE* m_pRecord = nullptr;
    std::map<std::size_t, CFinished> m_pending; // finished before an earlier game, waiting for it
    std::size_t m_nWritten = 0;                 // slots up to which the record holds every game
    std::size_t m_nFinished = 0;                // games this run finished
    std::size_t m_nTimed = 0;                   // of them, those no engine failed before its first answer
    int m_nWriteError = 0;                      // the error of the first write that failed
    std::atomic<bool> m_bHalt{false};
    std::string m_strStartError;
    CStandings m_standings; // of the games the record holds
    std::unique_ptr<CSprt> m_pSprt;
    std::unique_ptr<CDealPairing> m_pPairing;
    std::string m_strHeldVerdict;                 // the verdict line the record holds already
    std::map<long long, CGameRecord> m_heldGames; // games the record held, for the test, until counted
    std::map<long long, std::vector<int>> m_heldFaults;
    std::vector<int> m_aFaults; // by engine: its faults in the games written so far, in game order
    std::vector<char> m_aStarted;
    std::vector<std::string> m_aUnstartable;
    // By engine: its games of this run counted in game order, up to kBrokenStartGames, and how many of
    // them it failed before its first answer.
    std::vector<int> m_aFirstGames;
    std::vector<int> m_aStartFailures;
    std::size_t m_nReported = 0;
    CTableEvents* m_pRewritten = nullptr;
};

// Why a write of the record failed, in the operator's words.
std::string WriteProblem(int error);
// Why the file at `path` could not be opened to append to, OpenToAppend's `error`: what it is when it is
// no regular file, else as WriteProblem says.
std::string AppendProblem(const std::string& path, int error);
