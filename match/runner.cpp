// Running a match over several tables: the record file and its header, resuming, shards, the fault
// policy, progress and the lines that report faults.
#include "match/runner.h"

#include "match/matchheader.h"
#include "match/seatserver.h"
#include "record/textformat.h"
#include "rules/dealrules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr int kProgressTickMs = 200;    // how often the progress line is renewed on a terminal
constexpr int kPlainProgressMs = 10000; // how often a plain progress line is written elsewhere
constexpr int kSeatReportMs = 10000;    // how often the seat clients still awaited are named
constexpr int kClientWaitSliceMs = 200; // how often a wait for a client looks at the others' verdict
constexpr int kRemoteStartTries = 3;    // a game begun again after a client dropped as it started

std::string Duration(double seconds) {
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// Why a write of the record failed, in the operator's words.
std::string WriteProblem(int error) {
    switch (error) {
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EACCES:
    case EPERM:
        return "it may not be written (permissions)";
    case EROFS:
        return "the disk is read-only";
    default:
        return std::strerror(error);
    }
}

// A reply as the terminal shows it: one line, control characters written out.
std::string ReplyText(std::string reply) {
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    return "\"" + JsonEscape(reply) + "\"";
}

// One readable line for a fault, in English, as it happens.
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
    return "fault in game " + std::to_string(record.m_nGame) + " (set " + std::to_string(record.m_nSet) +
           ", deal " + std::to_string(record.m_nDeal) + ", seating " + std::to_string(record.m_nSeating) +
           "): engine " + fault.m_strEngine + " at " + SeatName(fault.m_nSeat) + ", " + what;
}

std::string WithdrawnAfter(int faults) { return "withdrawn after " + std::to_string(faults) + " faults"; }

std::string SecondsText(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

} // namespace

struct CMatchRunner::CShared {
    std::vector<long long> m_games;      // this shard's games, in plan order
    std::vector<char> m_held;            // by slot of m_games: the record holds the game already
    std::vector<std::size_t> m_toPlay;   // the slots to play, in order
    std::atomic<std::size_t> m_nNext{0}; // into m_toPlay
    std::atomic<bool> m_bHalt{false};    // stop handing out games
    std::mutex m_mutex;
    std::FILE* m_pRecord = nullptr;
    std::map<std::size_t, CGameRecord> m_pending; // finished before an earlier game, waiting for it
    std::size_t m_nWritten = 0;                   // slots up to which the record holds every game
    std::size_t m_nFinished = 0;                  // games this run finished
    int m_nWriteError = 0;                        // the error of the first write that failed
    std::string m_strStartError;
    CStandings m_progress; // of the games the record holds
    // The sequential test of engine A against B, fed in game order, and the deals it pairs.
    std::unique_ptr<CSprt> m_pSprt;
    std::unique_ptr<CDealPairing> m_pPairing;
    std::map<long long, CGameRecord> m_heldGames; // games the record held, for the test, until counted
    std::size_t m_nReported = 0;                  // games written when the standings were last reported
    std::FILE* m_pOut = nullptr;
    // By the record's game: the engines (match indices) at fault in each game it held before this run.
    std::map<long long, std::vector<int>> m_heldFaults;
    // By engine: its faults in the games written so far, in game order, which is what withdraws it.
    std::vector<int> m_aFaults;
    std::vector<char> m_aStarted;            // started at least once in this run
    std::vector<std::string> m_aUnstartable; // why it cannot be started again; empty while it can
    // Remote engines: since when (on m_clock) a table has missed its client, -1 while it is connected;
    // and why it is withdrawn once its client did not come back in time.
    std::vector<qint64> m_aMissedMs;
    std::vector<std::string> m_aClientGone;
    QElapsedTimer m_clock;
    // The terminal, shared by the progress line and the fault lines.
    std::mutex m_printMutex;
    std::FILE* m_pErr = nullptr;
    bool m_bTerminal = false; // the progress line is renewed in place on m_pErr
};

CMatchRunner::CMatchRunner(const CRunOptions& options, std::vector<DealSetCodes> sets,
                           const std::atomic<bool>* stop)
    : m_options(options), m_sets(std::move(sets)), m_pStop(stop),
      m_plan(MatchPlan(options, static_cast<int>(m_sets.size()))) {}

CMatchRunner::~CMatchRunner() = default;

CGameSetup CMatchRunner::Setup(long long index) const {
    const CGameId id = m_plan.Game(index);
    CGameSetup setup;
    setup.m_nGame = static_cast<int>(index);
    setup.m_nGroup = id.m_nGroup;
    setup.m_nSet = id.m_nSet;
    setup.m_nDeal = id.m_nDeal;
    setup.m_nSeating = id.m_nSeating;
    setup.m_pDeal = m_sets[id.m_nSet - 1].data() + (id.m_nDeal - 1) * kPackSize;
    int seats[kSeats];
    m_plan.EnginesAtSeats(id, seats);
    for (int s = 0; s < kSeats; ++s) {
        const CEngineEntry& engine = m_options.m_engines[seats[s]];
        setup.m_aSeats[s].m_nIndex = seats[s];
        setup.m_aSeats[s].m_strName = engine.m_strName;
        setup.m_aSeats[s].m_command = engine.m_command;
        if (engine.IsRemote())
            setup.m_aSeats[s].m_pSeatServer = m_pSeats.get();
    }
    return setup;
}

// Marks the games the record holds, after checking its header is this match's and each game is one of
// this match's shard, there once. A last line cut short by a crash is dropped from the file, so the games
// that follow start on a line of their own.
bool CMatchRunner::ReadRecord(const CMatchHeader& header, CShared& shared, bool& hasLines,
                              std::string& error) {
    const QString path = m_options.m_strOut;
    const std::string where = path.toStdString();
    if (!QFileInfo::exists(path))
        return true;
    std::map<long long, int> lineOf;
    qint64 whole = 0;
    const bool read = ReadRecordFile(
        path,
        [&](const CRecordLine& line, std::string& why) {
            hasLines = true;
            const std::string here = where + ", line " + std::to_string(line.m_nLine);
            if (line.m_bHeader) {
                const std::vector<std::string> differences = HeaderDifferences(line.m_header, header, true);
                if (differences.empty())
                    return true;
                why = here + ": the record is of another match: " + Joined(differences, "; ");
                return false;
            }
            const CGameRecord& record = line.m_game;
            const long long game = record.m_nGame;
            std::string unlike;
            if (game >= m_plan.GameCount()) {
                unlike = "the match has " + std::to_string(m_plan.GameCount()) + " games";
            } else if (!InShard(game, m_options.m_nShard, m_options.m_nShards)) {
                unlike = "it is not in shard " + std::to_string(m_options.m_nShard) + "/" +
                         std::to_string(m_options.m_nShards);
            } else {
                const CGameSetup setup = Setup(game);
                std::string were, are;
                for (int s = 0; s < kSeats; ++s) {
                    were += (s > 0 ? ", " : "") + record.m_aEngines[s];
                    are += (s > 0 ? ", " : "") + setup.m_aSeats[s].m_strName;
                }
                if (setup.m_nGroup != record.m_nGroup || setup.m_nSet != record.m_nSet ||
                    setup.m_nDeal != record.m_nDeal || setup.m_nSeating != record.m_nSeating)
                    unlike =
                        "its group, set, deal or seating is not this match's game " + std::to_string(game);
                else if (were != are)
                    unlike = "its engines are " + were + ", not " + are;
                // The same cards too: a record of another deal file or seed is not gone on with.
                else if (!std::equal(setup.m_pDeal, setup.m_pDeal + kPackSize, record.m_aDeal))
                    unlike = "its cards are not set " + std::to_string(setup.m_nSet) + ", deal " +
                             std::to_string(setup.m_nDeal) + " of this match's deals";
            }
            if (!unlike.empty()) {
                why = here + ": game " + std::to_string(game) + " is not a game of this match: " + unlike;
                return false;
            }
            const auto [at, added] = lineOf.emplace(game, line.m_nLine);
            if (!added) {
                why = here + ": game " + std::to_string(game) + " is there twice, at lines " +
                      std::to_string(at->second) + " and " + std::to_string(line.m_nLine);
                return false;
            }
            shared.m_held[static_cast<std::size_t>((game - (m_options.m_nShard - 1)) / m_options.m_nShards)] =
                1;
            int seats[kSeats];
            m_plan.EnginesAtSeats(m_plan.Game(game), seats);
            shared.m_progress.Add(record);
            if (shared.m_pSprt)
                shared.m_heldGames[game] = record;
            std::vector<int>& faulty = shared.m_heldFaults[game];
            for (int i = 0; i < record.FaultCount(); ++i)
                if (record.FaultAt(i).m_nKind != kWithdrawnFault)
                    faulty.push_back(seats[record.FaultAt(i).m_nSeat]);
            return true;
        },
        error, &whole);
    if (!read)
        return false;
    QFile file(path);
    if (whole < file.size() && !file.resize(whole)) {
        error =
            where + ": the line cut short at its end cannot be dropped: " + file.errorString().toStdString();
        return false;
    }
    return true;
}

void CMatchRunner::Say(CShared& shared, const std::string& line) {
    std::lock_guard<std::mutex> lock(shared.m_printMutex);
    std::fprintf(shared.m_pErr, "%s%s\n", shared.m_bTerminal ? "\r\033[K" : "", line.c_str());
    std::fflush(shared.m_pErr);
}

// A game to be written is recorded as withdrawn for every engine that had reached the fault limit in the
// games before it, played or not: the games are counted in game order, so which games an engine loses
// does not depend on how many tables play. Holds shared.m_mutex.
void CMatchRunner::Withdraw(CShared& shared, CGameRecord& record) {
    if (m_options.m_nMaxFaults <= 0)
        return;
    const CGameSetup setup = Setup(record.m_nGame);
    std::string details[kSeats];
    bool more = false;
    for (int i = 0; i < record.FaultCount(); ++i)
        if (record.FaultAt(i).m_nKind == kWithdrawnFault)
            details[record.FaultAt(i).m_nSeat] = record.FaultAt(i).m_strDetail;
    for (int s = 0; s < kSeats; ++s)
        if (details[s].empty() && shared.m_aFaults[setup.m_aSeats[s].m_nIndex] >= m_options.m_nMaxFaults) {
            details[s] = WithdrawnAfter(m_options.m_nMaxFaults);
            more = true;
        }
    if (more)
        RecordWithdrawn(setup, details, record);
}

// Writes the games finished so far in game order, as far as no earlier game is still being played, and
// counts each engine's faults as it goes. Holds shared.m_mutex.
void CMatchRunner::WriteInOrder(CShared& shared) {
    auto count = [&](int engine) {
        if (++shared.m_aFaults[engine] == m_options.m_nMaxFaults)
            Say(shared, "engine " + m_options.m_engines[engine].m_strName + " is withdrawn after " +
                            std::to_string(m_options.m_nMaxFaults) +
                            " faults: its games still to play are charged to it without playing them");
    };
    while (shared.m_nWritten < shared.m_games.size()) {
        const long long game = shared.m_games[shared.m_nWritten];
        if (shared.m_held[shared.m_nWritten]) {
            for (int engine : shared.m_heldFaults[game])
                count(engine);
            const auto held = shared.m_heldGames.find(game);
            if (held != shared.m_heldGames.end()) {
                Test(shared, held->second);
                shared.m_heldGames.erase(held);
            }
            ++shared.m_nWritten;
            continue;
        }
        const auto pending = shared.m_pending.find(shared.m_nWritten);
        if (pending == shared.m_pending.end())
            break;
        CGameRecord& record = pending->second;
        Withdraw(shared, record);
        const std::string line = FormatRecordLine(record);
        if (shared.m_nWriteError == 0 &&
            (std::fputs(line.c_str(), shared.m_pRecord) < 0 || std::fflush(shared.m_pRecord) != 0)) {
            shared.m_nWriteError = errno != 0 ? errno : EIO;
            shared.m_bHalt = true;
        }
        shared.m_progress.Add(record);
        Test(shared, record);
        int seats[kSeats];
        m_plan.EnginesAtSeats(m_plan.Game(game), seats);
        for (int i = 0; i < record.FaultCount(); ++i)
            if (record.FaultAt(i).m_nKind != kWithdrawnFault)
                count(seats[record.FaultAt(i).m_nSeat]);
        shared.m_pending.erase(pending);
        ++shared.m_nWritten;
        Report(shared);
    }
}

// Feeds a game to the sequential test; once it decides, no further game is handed out: the games being
// played still finish and are recorded. Holds shared.m_mutex.
void CMatchRunner::Test(CShared& shared, const CGameRecord& record) {
    double difference = 0;
    if (!shared.m_pSprt || !shared.m_pPairing->Add(record, difference))
        return;
    if (shared.m_pSprt->Decision() == kSprtContinue && shared.m_pSprt->Add(difference) != kSprtContinue) {
        shared.m_bHalt = true;
        Say(shared, "the sequential test has decided after " + std::to_string(shared.m_pSprt->Pairs()) +
                        " deals: " + shared.m_pSprt->Progress());
    }
}

// The standings so far, every --report-every games written. Holds shared.m_mutex.
void CMatchRunner::Report(CShared& shared) {
    const int every = m_options.m_nReportEvery;
    if (every <= 0 || shared.m_nFinished - shared.m_nReported < static_cast<std::size_t>(every))
        return;
    shared.m_nReported = shared.m_nFinished;
    std::string text = shared.m_progress.Format();
    if (shared.m_pSprt)
        text += shared.m_pSprt->Verdict(m_options.m_strSprtA, m_options.m_strSprtB) + "\n";
    std::lock_guard<std::mutex> lock(shared.m_printMutex);
    if (shared.m_bTerminal)
        std::fputs("\r\033[K", shared.m_pErr);
    std::fputs(text.c_str(), shared.m_pOut);
    std::fputc('\n', shared.m_pOut);
    std::fflush(shared.m_pOut);
}

void CMatchRunner::Finish(CShared& shared, std::size_t slot, CGameRecord record) {
    std::lock_guard<std::mutex> lock(shared.m_mutex);
    shared.m_pending[slot] = std::move(record);
    ++shared.m_nFinished;
    WriteInOrder(shared);
}

// Listens for the remote engines' seat clients and waits for every one of them to connect, naming those
// still awaited; the header then names each remote engine's client by its address. True with nothing to
// do for a match without remote engines; false with `error` and the exit code when the server cannot
// listen (2), a client did not connect in time (3) or the run was stopped meanwhile.
bool CMatchRunner::OpenSeats(CShared& shared, CMatchHeader& header, std::string& error, int& exitCode) {
    exitCode = kExitBadUsage;
    auto seats = std::make_unique<CSeatServer>();
    bool any = false;
    for (const CEngineEntry& engine : m_options.m_engines)
        if (engine.IsRemote()) {
            any = true;
            if (!seats->AddSeat(engine.m_strName, engine.m_strToken, error))
                return false;
        }
    if (!any)
        return true;
    CSeatServerSettings settings;
    settings.m_strHost = m_options.m_strListenHost;
    settings.m_nPort = m_options.m_nListenPort;
    settings.m_strTlsCert = m_options.m_strTlsCert;
    settings.m_strTlsKey = m_options.m_strTlsKey;
    settings.m_bInsecure = m_options.m_bInsecure;
    settings.m_report = [this, &shared](const std::string& line) { Say(shared, line); };
    if (!seats->Listen(settings, error))
        return false;
    m_pSeats = std::move(seats);

    const int timeoutMs = m_options.m_nConnectTimeoutMs;
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::string> missing = m_pSeats->WaitForSeats(
        timeoutMs, kSeatReportMs,
        [&](const std::vector<std::string>& names) {
            const qint64 left = std::max<qint64>(0, timeoutMs - clock.elapsed());
            Say(shared, "waiting for the seat clients of " + Joined(names, ", ") + " (" +
                            SecondsText(static_cast<int>((left + 500) / 1000 * 1000)) + " left)");
        },
        m_pStop);
    if (m_pStop != nullptr && m_pStop->load()) {
        error = "stopped while waiting for the seat clients: nothing was played";
        exitCode = kExitStopped;
        return false;
    }
    if (!missing.empty()) {
        error = "the seat clients of " + Joined(missing, ", ") + " did not connect within " +
                SecondsText(timeoutMs) + ": nothing was played (--connect-timeout waits longer)";
        exitCode = kExitNoEngine;
        return false;
    }
    for (CHeaderEngine& engine : header.m_vEngines)
        if (engine.m_bRemote)
            engine.m_strAddress = m_pSeats->ClientAddress(engine.m_strName);
    return true;
}

// Before a game every remote engine in it needs its client connected. A client that dropped is waited for
// by every table until the same moment, --connect-timeout after a table first missed it; an engine whose
// client does not come back by then is withdrawn. False when the run is stopping.
bool CMatchRunner::AwaitClients(CShared& shared, const CGameSetup& setup) {
    const int timeoutMs = m_options.m_nConnectTimeoutMs;
    for (int s = 0; s < kSeats; ++s) {
        const CSeatEngine& seat = setup.m_aSeats[s];
        if (seat.m_pSeatServer == nullptr)
            continue;
        const int engine = seat.m_nIndex;
        for (;;) {
            const bool connected = seat.m_pSeatServer->IsConnected(seat.m_strName);
            qint64 leftMs = 0;
            {
                std::lock_guard<std::mutex> lock(shared.m_mutex);
                if (!shared.m_aClientGone[engine].empty())
                    break;
                qint64& missed = shared.m_aMissedMs[engine];
                if (connected) {
                    missed = -1;
                    break;
                }
                if (missed < 0) {
                    missed = shared.m_clock.elapsed();
                    Say(shared, "engine " + seat.m_strName + ": waiting up to " + SecondsText(timeoutMs) +
                                    " for its seat client to come back");
                }
                leftMs = missed + timeoutMs - shared.m_clock.elapsed();
                if (leftMs <= 0) {
                    shared.m_aClientGone[engine] =
                        "withdrawn: its seat client did not come back within " + SecondsText(timeoutMs);
                    Say(shared, "engine " + seat.m_strName +
                                    " is withdrawn: its seat client did not come back within " +
                                    SecondsText(timeoutMs) +
                                    "; its games still to play are charged to it without playing them");
                    break;
                }
            }
            if (m_pStop != nullptr && m_pStop->load())
                return false;
            seat.m_pSeatServer->WaitForSeat(
                seat.m_strName, static_cast<int>(std::min<qint64>(leftMs, kClientWaitSliceMs)), m_pStop);
        }
    }
    return true;
}

// Plays the game at the table. A remote engine whose client dropped just as it was being started is no
// fault of the game's: its client is waited for and the game begun again, a few times at most.
GameResult CMatchRunner::PlayAtTable(CMatchTable& table, CShared& shared, const CGameSetup& setup,
                                     CGameRecord& record) {
    for (int tries = 1;; ++tries) {
        const GameResult result = table.PlayGame(setup, record);
        if (result != kGameNoEngine)
            return result;
        const CSeatEngine& failed = setup.m_aSeats[table.StartFailedSeat()];
        if (failed.m_pSeatServer == nullptr || failed.m_pSeatServer->IsConnected(failed.m_strName) ||
            tries == kRemoteStartTries)
            return result;
        if (!AwaitClients(shared, setup))
            return kGameStopped;
        std::lock_guard<std::mutex> lock(shared.m_mutex);
        if (!shared.m_aClientGone[failed.m_nIndex].empty())
            return result;
    }
}

// The match is over: every client is told so and ends its engines. Otherwise (stopped, or refused) each
// client's connection is only closed, and it connects again by itself to a resumed run.
void CMatchRunner::CloseSeats(bool matchOver) {
    if (m_pSeats == nullptr)
        return;
    if (matchOver) {
        m_pSeats->EndMatch();
    } else {
        for (const CEngineEntry& engine : m_options.m_engines)
            if (engine.IsRemote())
                m_pSeats->Disconnect(engine.m_strName);
    }
    m_pSeats.reset();
}

void CMatchRunner::PlayTable(int tableNumber, CShared& shared) {
    CTableSettings settings = m_options.m_table;
    settings.m_nTable = tableNumber;
    settings.m_pStop = m_pStop;
    CMatchTable table(settings);
    // The seats of `setup` whose engines are withdrawn from it: they cannot be started again, or (when
    // every earlier game is written, so their faults are all counted) they reached the fault limit.
    auto withdrawn = [&](const CGameSetup& setup, std::size_t slot, std::string(&details)[kSeats]) {
        bool any = false;
        for (int s = 0; s < kSeats; ++s) {
            const int engine = setup.m_aSeats[s].m_nIndex;
            if (!shared.m_aClientGone[engine].empty())
                details[s] = shared.m_aClientGone[engine];
            else if (!shared.m_aUnstartable[engine].empty())
                details[s] = "withdrawn: it could not be started again: " + shared.m_aUnstartable[engine];
            else if (m_options.m_nMaxFaults > 0 && shared.m_nWritten >= slot &&
                     shared.m_aFaults[engine] >= m_options.m_nMaxFaults)
                details[s] = WithdrawnAfter(m_options.m_nMaxFaults);
            any = any || !details[s].empty();
        }
        return any;
    };
    for (;;) {
        if (shared.m_bHalt || (m_pStop != nullptr && m_pStop->load()))
            break;
        const std::size_t at = shared.m_nNext++;
        if (at >= shared.m_toPlay.size())
            break;
        const std::size_t slot = shared.m_toPlay[at];
        const CGameSetup setup = Setup(shared.m_games[slot]);
        CGameRecord record;
        std::string details[kSeats];
        bool skip;
        if (!AwaitClients(shared, setup))
            break;
        {
            std::lock_guard<std::mutex> lock(shared.m_mutex);
            skip = withdrawn(setup, slot, details);
        }
        if (!skip) {
            const GameResult result = PlayAtTable(table, shared, setup, record);
            if (result == kGameStopped)
                break;
            if (result == kGameNoEngine) {
                const int engine = setup.m_aSeats[table.StartFailedSeat()].m_nIndex;
                std::lock_guard<std::mutex> lock(shared.m_mutex);
                // An engine that never started stops the run; one that ran before is withdrawn, and so is
                // a remote engine, whose program the organiser cannot mend.
                if (!shared.m_aStarted[engine] && !m_options.m_engines[engine].IsRemote()) {
                    if (shared.m_strStartError.empty())
                        shared.m_strStartError = table.StartError();
                    shared.m_bHalt = true;
                    break;
                }
                if (shared.m_aUnstartable[engine].empty() && shared.m_aClientGone[engine].empty()) {
                    shared.m_aUnstartable[engine] = table.StartError();
                    Say(shared, table.StartError() + ": it is withdrawn, and its games still to play are "
                                                     "charged to it without playing them");
                }
                skip = withdrawn(setup, slot, details);
            } else {
                std::lock_guard<std::mutex> lock(shared.m_mutex);
                for (int s = 0; s < kSeats; ++s)
                    shared.m_aStarted[setup.m_aSeats[s].m_nIndex] = 1;
            }
        }
        if (skip) {
            for (int s = 0; s < kSeats; ++s)
                if (!details[s].empty())
                    table.EndEngine(setup.m_aSeats[s].m_nIndex);
            RecordWithdrawn(setup, details, record);
        } else {
            for (int i = 0; i < record.FaultCount(); ++i)
                Say(shared, FaultLine(record, record.FaultAt(i)));
            for (const std::string& late : table.TakeLateFaults())
                Say(shared, "after game " + std::to_string(record.m_nGame) + " (set " +
                                std::to_string(record.m_nSet) + ", deal " + std::to_string(record.m_nDeal) +
                                ", seating " + std::to_string(record.m_nSeating) + ") was over: " + late +
                                "; the game stands, no fault is charged, and the engine is started afresh");
        }
        Finish(shared, slot, std::move(record));
    }
    m_nEvents += table.Events();
    m_nExchanges += table.Exchanges();
    if (shared.m_bHalt || (m_pStop != nullptr && m_pStop->load()))
        table.EndEngines();
}

int CMatchRunner::Run(std::FILE* out, std::FILE* err, std::FILE* progress) {
    const QString path = m_options.m_strOut;
    const std::string where = path.toStdString();
    const QFileInfo info(path);
    auto fail = [&](const std::string& text, int code) {
        std::fprintf(err, "karvelon-match: %s\n", text.c_str());
        return code;
    };
    if (info.isDir())
        return fail(where + " is a folder: --out names the file of the record", kExitBadUsage);

    CMatchHeader header = MatchHeader(m_options, m_plan.GameCount());
    const std::size_t engines = m_options.m_engines.size();
    CShared shared;
    for (long long g = m_options.m_nShard - 1; g < m_plan.GameCount(); g += m_options.m_nShards)
        shared.m_games.push_back(g);
    shared.m_held.assign(shared.m_games.size(), 0);
    shared.m_aFaults.assign(engines, 0);
    shared.m_aStarted.assign(engines, 0);
    shared.m_aUnstartable.assign(engines, std::string());
    shared.m_aMissedMs.assign(engines, -1);
    shared.m_aClientGone.assign(engines, std::string());
    shared.m_clock.start();
    shared.m_pErr = err;
    shared.m_pOut = out;
    shared.m_bTerminal = progress == err && isatty(fileno(err));
    if (m_options.m_bSprt) {
        shared.m_pSprt = std::make_unique<CSprt>(m_options.m_sprt);
        shared.m_pPairing =
            std::make_unique<CDealPairing>(m_options.m_strSprtA, m_options.m_strSprtB, m_plan.Seatings());
    }
    // The seat server reports through `shared`: it is closed before `shared` goes, and without a word
    // that the match is over unless it is.
    struct CSeatsClosed {
        CMatchRunner& runner;
        ~CSeatsClosed() { runner.CloseSeats(false); }
    } seatsClosed{*this};

    std::string error;
    bool hasLines = false;
    if (m_options.m_bResume) {
        if (!ReadRecord(header, shared, hasLines, error))
            return fail(error, kExitBadUsage);
    } else if (info.isFile() && info.size() > 0) {
        return fail(where + " already holds games: go on with it with --resume, or name another --out",
                    kExitBadUsage);
    }
    for (std::size_t slot = 0; slot < shared.m_games.size(); ++slot)
        if (!shared.m_held[slot])
            shared.m_toPlay.push_back(slot);
    int seatsExit = kExitDone;
    if (!shared.m_toPlay.empty() && !OpenSeats(shared, header, error, seatsExit))
        return fail(error, seatsExit);

    const bool created = !info.exists();
    shared.m_pRecord = std::fopen(QFile::encodeName(path).constData(), "ab");
    if (shared.m_pRecord == nullptr)
        return fail(where + ": the record cannot be written: " + WriteProblem(errno), kExitBadUsage);
    // A new record begins with what match it is; an old one without a header goes on without.
    if (!hasLines && (std::fputs(FormatHeaderLine(header).c_str(), shared.m_pRecord) < 0 ||
                      std::fflush(shared.m_pRecord) != 0)) {
        const int problem = errno;
        std::fclose(shared.m_pRecord);
        if (created)
            QFile::remove(path);
        return fail(where + ": the record cannot be written: " + WriteProblem(problem), kExitBadUsage);
    }
    {
        std::lock_guard<std::mutex> lock(shared.m_mutex);
        WriteInOrder(shared); // the games held count their faults
    }

    const long long already = static_cast<long long>(shared.m_games.size() - shared.m_toPlay.size());
    const long long inShard = static_cast<long long>(shared.m_games.size());
    const int tables =
        std::max(1, std::min<int>(m_options.m_nConcurrency, static_cast<int>(shared.m_toPlay.size())));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < tables; ++t) {
        threads.emplace_back(QThread::create([this, t, &shared] { PlayTable(t + 1, shared); }));
        threads.back()->start();
    }

    // Progress: one line renewed in place on a terminal, a plain line now and then elsewhere.
    const bool terminal = progress != nullptr && isatty(fileno(progress));
    QElapsedTimer clock;
    clock.start();
    qint64 lastPlain = 0;
    auto report = [&](bool last) {
        if (progress == nullptr)
            return;
        std::size_t finished;
        std::string leader;
        std::string test;
        {
            std::lock_guard<std::mutex> lock(shared.m_mutex);
            finished = shared.m_nFinished;
            leader = shared.m_progress.Leader();
            if (shared.m_pSprt)
                test = ", " + shared.m_pSprt->Progress();
        }
        const double seconds = clock.elapsed() / 1000.0;
        const double rate = seconds > 0 ? finished / seconds : 0;
        const long long left = static_cast<long long>(shared.m_toPlay.size() - finished);
        char line[320];
        std::snprintf(line, sizeof line, "games %lld of %lld, %.1f games/s, %s left%s%s%s",
                      already + static_cast<long long>(finished), inShard, rate,
                      rate > 0 ? Duration(left / rate).c_str() : "?", leader.empty() ? "" : ", leader ",
                      leader.c_str(), test.c_str());
        std::lock_guard<std::mutex> lock(shared.m_printMutex);
        if (terminal)
            std::fprintf(progress, "\r\033[K%s%s", line, last ? "\n" : "");
        else
            std::fprintf(progress, "%s\n", line);
        std::fflush(progress);
    };
    for (;;) {
        bool running = false;
        for (auto& thread : threads)
            running = running || !thread->wait(QDeadlineTimer(running ? 0 : kProgressTickMs));
        if (!running)
            break;
        if (terminal)
            report(false);
        else if (clock.elapsed() - lastPlain >= kPlainProgressMs) {
            lastPlain = clock.elapsed();
            report(false);
        }
    }
    // Games finished out of order before a stop are complete: they are kept too, unless the fault limit
    // could still withdraw an engine from them once the games before them are played.
    if (m_options.m_nMaxFaults == 0 && shared.m_nWriteError == 0)
        for (const auto& [slot, record] : shared.m_pending)
            if (std::fputs(FormatRecordLine(record).c_str(), shared.m_pRecord) < 0) {
                shared.m_nWriteError = errno;
                break;
            }
    if (std::fclose(shared.m_pRecord) != 0 && shared.m_nWriteError == 0)
        shared.m_nWriteError = errno;
    report(true);

    const bool stopped = m_pStop != nullptr && m_pStop->load();
    if (!shared.m_strStartError.empty()) {
        // Nothing was played: no record is left behind.
        if (created && already == 0 && shared.m_nFinished == 0)
            QFile::remove(path);
        return fail(shared.m_strStartError, kExitNoEngine);
    }
    if (shared.m_nWriteError != 0)
        return fail(where + ": the record could not be written: " + WriteProblem(shared.m_nWriteError),
                    kExitBadUsage);
    // A record gone on with after a stop may hold later games before earlier ones: once every game is in,
    // it reads in game order, as a run that was never stopped. A run from the start writes in game order.
    if (m_options.m_bResume && shared.m_nWritten == shared.m_games.size() && !SortRecord(path, error))
        return fail(error, kExitBadUsage);
    CStandings standings;
    if (!ReadStandings(path, standings, error))
        return fail(error, kExitBadUsage);
    const bool decided = shared.m_pSprt && shared.m_pSprt->Decision() != kSprtContinue;
    if (decided)
        standings.SetMissing(std::string()); // the games left out were left out on purpose
    // The seat clients hear that the match is over only once this shard's every game is in the record, or
    // the sequential test has ended it.
    CloseSeats(!stopped && (decided || shared.m_nWritten == shared.m_games.size()));
    if (stopped)
        std::fprintf(out, "Stopped: the record holds every game finished so far.\n");
    else if (decided)
        std::fprintf(out, "The sequential test decided: the match stopped there; the record holds every "
                          "game finished.\n");
    std::fputs(standings.Format().c_str(), out);
    if (shared.m_pSprt)
        std::fprintf(out, "\n%s\n",
                     shared.m_pSprt->Verdict(m_options.m_strSprtA, m_options.m_strSprtB).c_str());
    std::fflush(out);
    return stopped ? kExitStopped : kExitDone;
}

bool ReadStandings(const QString& path, CStandings& standings, std::string& error) {
    return ReadStandings(QStringList{path}, false, standings, error);
}
