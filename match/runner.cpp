// Running a match over several tables: the record and its header, resuming, the workers, and the event
// stream that feeds the record writer, the progress display and the events file.
#include "match/runner.h"

#include "deals/outputfile.h"
#include "engine/appendfile.h"
#include "match/dealsource.h"
#include "match/matchheader.h"
#include "match/recordlock.h"
#include "match/recordwriter.h"
#include "match/remoteengines.h"
#include "match/resume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

namespace {

constexpr int kProgressTickMs = 200; // how often a progress line in place is renewed, and the stop looked at
constexpr int kQuietTickMs = 1000;   // how often the stop is looked at otherwise
// How much of a file's first line tells whether it is a match record: more than any header.
constexpr qint64 kFirstLineBytes = 1 << 20;

// Whether the first line of the file at `path` is a match record's (a header, a game or a verdict): a
// file that holds something else, a README given as --out by mistake, is no record to add to.
bool BeginsAsRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    CRecordLine line;
    ReadRecordLine(file.readLine(kFirstLineBytes).toStdString(), line);
    return line.m_bHeader || line.m_bVerdict || line.m_bRead;
}

// The events file: every event as a line, in the order the tables tell them, flushed at every game's end
// so that a reader following it sees whole games.
class CEventsFile final : public CTableEvents {
public:
    explicit CEventsFile(std::FILE* file) : m_pFile(file) {}
    ~CEventsFile() override {
        if (m_pFile != nullptr)
            std::fclose(m_pFile);
    }
    bool WantsLines() const override { return true; }
    void OnEvent(const CTableEvent& event) override {
        const std::string line = FormatEventLine(event);
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fputs(line.c_str(), m_pFile);
        if (event.m_nKind == kEventGameEnd)
            std::fflush(m_pFile);
    }

private:
    std::FILE* m_pFile;
    std::mutex m_mutex;
};

} // namespace

// Every event to every consumer, in order: the events file first, so it holds a game's end by the time the
// record does.
class CMatchRunner::CFanOut final : public CTableEvents {
public:
    void Add(CTableEvents* sink) {
        m_sinks.push_back(sink);
        m_bLines = m_bLines || sink->WantsLines();
    }
    bool WantsLines() const override { return m_bLines; }
    void OnEvent(const CTableEvent& event) override {
        for (CTableEvents* sink : m_sinks)
            sink->OnEvent(event);
    }

private:
    std::vector<CTableEvents*> m_sinks;
    bool m_bLines = false;
};

CMatchRunner::CMatchRunner(const CRunOptions& options, std::vector<DealSetCodes> sets,
                           const std::atomic<bool>* stop)
    : m_options(options), m_sets(std::move(sets)), m_pStop(stop),
      m_nSets(m_sets.empty() && options.m_bHasSeed ? options.m_nSets : static_cast<int>(m_sets.size())),
      m_plan(MatchPlan(options, m_nSets)) {}

CMatchRunner::~CMatchRunner() = default;

CGameSetup CMatchRunner::Setup(long long index) const {
    const CGameId id = m_plan.Game(index);
    CGameSetup setup;
    setup.m_nGame = static_cast<int>(index);
    setup.m_nGroup = id.m_nGroup;
    setup.m_nSet = id.m_nSet;
    setup.m_nDeal = id.m_nDeal;
    setup.m_nSeating = id.m_nSeating;
    setup.m_pDeal = DealCodes(id.m_nSet, id.m_nDeal, setup.m_pDealOwner);
    int seats[kSeats];
    m_plan.EnginesAtSeats(id, seats);
    for (int s = 0; s < kSeats; ++s) {
        const CEngineEntry& engine = m_options.m_engines[seats[s]];
        setup.m_aSeats[s].m_nIndex = seats[s];
        setup.m_aSeats[s].m_strName = engine.m_strName;
        setup.m_aSeats[s].m_command = engine.m_command;
    }
    return setup;
}

const int* CMatchRunner::DealCodes(int set, int deal, std::shared_ptr<const void>& owner) const {
    if (!m_sets.empty())
        return m_sets[set - 1].data() + (deal - 1) * kPackSize;
    // Made afresh when another set is asked for: a game being played keeps the set it was set up with.
    std::lock_guard<std::mutex> lock(m_madeMutex);
    if (m_pMadeSet == nullptr || m_nMadeSet != set) {
        m_pMadeSet = std::make_shared<DealSetCodes>();
        MakeDealSet(m_options.m_nSeed, set, *m_pMadeSet);
        m_nMadeSet = set;
    }
    owner = m_pMadeSet;
    return m_pMadeSet->data() + (deal - 1) * kPackSize;
}

void CMatchRunner::RecordUnplayed(const CGameSetup& setup, const std::string (&details)[kSeats],
                                  CTableEvents& events, const QElapsedTimer& clock) {
    CGameRecord record;
    RecordWithdrawn(setup, details, record);
    TellUnplayedGame(events, setup, record, clock.elapsed());
}

void CMatchRunner::PlayTable(int tableNumber, CRecordWriter& writer, CEngineFactory& engines,
                             CTableEvents& events, const CWakeup& stop, const QElapsedTimer& clock) {
    CTableSettings settings = m_options.m_table;
    settings.m_nTable = tableNumber;
    settings.m_pStop = m_pStop;
    settings.m_nStopHandle = stop.Handle();
    settings.m_pEngines = &engines;
    settings.m_pEvents = &events;
    settings.m_pClock = &clock;
    CMatchTable table(settings);
    auto stopping = [&] { return writer.Halted() || (m_pStop != nullptr && m_pStop->load()); };
    for (;;) {
        std::size_t slot = 0;
        if (stopping() || !writer.NextToPlay(slot))
            break;
        const CGameSetup setup = Setup(writer.GameAt(slot));
        if (!engines.AwaitEngines(setup))
            break;
        std::string details[kSeats];
        bool skip = writer.Withdrawn(setup, slot, false, details);
        if (!skip) {
            CGameRecord record;
            GameResult result = kGameNoEngine;
            for (int tries = 1;; ++tries) {
                result = table.PlayGame(setup, record);
                if (result != kGameNoEngine || !engines.StartAgain(setup, table.StartFailedSeat(), tries))
                    break;
                if (!engines.AwaitEngines(setup)) {
                    result = kGameStopped;
                    break;
                }
                if (!engines.AwayWithdrawal(setup.m_aSeats[table.StartFailedSeat()].m_nIndex).empty())
                    break;
            }
            if (result == kGameStopped)
                break;
            if (result == kGamePlayed) {
                for (int s = 0; s < kSeats; ++s)
                    writer.Started(setup.m_aSeats[s].m_nIndex);
                continue;
            }
            // An engine that never started stops the run, if whoever runs the match can mend it; otherwise
            // it is withdrawn, and so is one that ran before.
            const int engine = setup.m_aSeats[table.StartFailedSeat()].m_nIndex;
            if (!writer.EverStarted(engine) && engines.Mendable(engine)) {
                writer.Halt(table.StartError());
                break;
            }
            writer.Unstartable(engine, table.StartError());
            skip = writer.Withdrawn(setup, slot, false, details);
        }
        for (int s = 0; s < kSeats; ++s)
            if (!details[s].empty())
                table.EndEngine(setup.m_aSeats[s].m_nIndex);
        RecordUnplayed(setup, details, events, clock);
    }
    m_nEvents += table.Events();
    m_nExchanges += table.Exchanges();
    if (stopping())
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
    // Refused before anything is made for the match: one too large to play, a shard that holds none of
    // it, a record or an events file that would be a device, a FIFO or a folder.
    const std::string size = MatchSizeProblem(m_options, m_plan);
    if (!size.empty())
        return fail(size, kExitBadUsage);
    if (const std::string problem = OutputProblem(where); !problem.empty())
        return fail(where + " " + problem + ": --out names the file of the record", kExitBadUsage);
    const std::string eventsPath = m_options.m_strEvents.toStdString();
    if (const std::string problem = eventsPath.empty() ? "" : OutputProblem(eventsPath); !problem.empty())
        return fail("--events: " + eventsPath + " " + problem, kExitBadUsage);
    // Before anything reads or writes the record: a second run on it leaves it as it is.
    CRecordLock lock;
    std::string error, warning;
    if (!lock.Take(path, error, warning))
        return fail(error, kExitBadUsage);
    if (!warning.empty())
        std::fprintf(err, "karvelon-match: warning: %s\n", warning.c_str());

    CProgress display(out, err, progress);
    if (m_options.m_table.m_strLogDir.isEmpty()) {
        std::set<std::string> local;
        for (const CEngineEntry& engine : m_options.m_engines)
            if (!engine.IsRemote())
                local.insert(engine.m_strName);
        display.ErrorsNotKept(std::move(local));
    }
    CRemoteEngines engines(m_options, m_pStop, [&display](const std::string& line) { display.Say(line); });
    CRecordWriter writer(
        m_options, m_plan, [this](long long game) { return Setup(game); }, engines, display);
    CMatchHeader header = MatchHeader(m_options, m_plan);

    CHeldGames held;
    if (m_options.m_bResume) {
        if (!ReadHeldGames(
                path, header, m_plan, m_options.m_nShard, m_options.m_nShards,
                [this](long long game) { return Setup(game); }, m_options.m_bSprt, held, error))
            return fail(error, kExitBadUsage);
    } else if (info.isFile() && info.size() > 0) {
        if (!BeginsAsRecord(path))
            return fail(where + " is not a match record: name another --out (the file is left as it is)",
                        kExitBadUsage);
        return fail(where + " already holds games: go on with it with --resume, or name another --out",
                    kExitBadUsage);
    }
    const bool hasLines = held.m_bHasLines;
    writer.Hold(std::move(held));
    // The engines' log folder is made with its parents, so a job script need not make it first.
    const QString logs = m_options.m_table.m_strLogDir;
    if (!logs.isEmpty() && !QDir().mkpath(logs))
        return fail("--logs: the folder " + logs.toStdString() + " cannot be made: " + WriteProblem(errno),
                    kExitBadUsage);
    int seatsExit = kExitDone;
    if (writer.ToPlayCount() > 0 && !engines.Open(header, error, seatsExit))
        return fail(error, seatsExit);

    std::unique_ptr<CEventsFile> eventsFile;
    if (!m_options.m_strEvents.isEmpty()) {
        int problem = 0;
        std::FILE* file = OpenToAppend(QFile::encodeName(m_options.m_strEvents).constData(), problem);
        if (file == nullptr)
            return fail(eventsPath + ": the events cannot be written: " + AppendProblem(eventsPath, problem),
                        kExitBadUsage);
        eventsFile = std::make_unique<CEventsFile>(file);
    }
    const bool created = !info.exists();
    if (!writer.Open(header, !hasLines, error))
        return fail(error, kExitBadUsage);
    // The writer tells the events file of a game it records otherwise than it was played.
    CFanOut events, rewritten;
    if (eventsFile != nullptr) {
        events.Add(eventsFile.get());
        rewritten.Add(eventsFile.get());
    }
    events.Add(&display);
    events.Add(&writer);
    writer.TellRewritten(&rewritten);

    // The stop is looked at here, and raised for every table at once, which wakes each from its wait.
    CWakeup stop;
    QElapsedTimer clock;
    clock.start();
    const int tables = static_cast<int>(
        std::max<std::size_t>(1, std::min<std::size_t>(m_options.m_nConcurrency, writer.ToPlayCount())));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < tables; ++t) {
        threads.emplace_back(QThread::create([this, t, &writer, &engines, &events, &stop, &clock] {
            PlayTable(t + 1, writer, engines, events, stop, clock);
        }));
        threads.back()->start();
    }
    bool raised = false;
    const int tickMs = display.ShowsInPlace() ? kProgressTickMs : kQuietTickMs;
    for (;;) {
        bool running = false;
        for (auto& thread : threads)
            running = running || !thread->wait(QDeadlineTimer(running ? 0 : tickMs));
        if (!running)
            break;
        if (!raised && m_pStop != nullptr && m_pStop->load()) {
            stop.Raise();
            raised = true;
        }
        display.Show(writer.State(), clock.elapsed() / 1000.0, false);
    }
    writer.Close();
    display.Show(writer.State(), clock.elapsed() / 1000.0, true);

    const bool stopped = m_pStop != nullptr && m_pStop->load();
    if (!writer.StartError().empty()) {
        // Nothing was played, or nothing but games an engine failed at its start: no record is left behind.
        if (created && writer.HeldCount() == 0 && writer.Timed() == 0)
            QFile::remove(path);
        return fail(writer.StartError(), kExitNoEngine);
    }
    // Games were played: the record keeps those written before the failure, and a resumed run goes on.
    if (writer.WriteError() != 0)
        return fail(where + ": the record could not be written: " + WriteProblem(writer.WriteError()) +
                        "; it holds the games written before, and --resume goes on from them",
                    kExitNotWritten);
    // A record gone on with after a stop may hold later games before earlier ones: once every game is in,
    // it reads in game order, as a run that was never stopped. A run from the start writes in game order.
    if (m_options.m_bResume && writer.Written() == writer.GameCount() && !SortRecord(path, error))
        return fail(error, kExitNotWritten);
    CStandings standings;
    if (!ReadStandings(path, standings, error))
        return fail(error, kExitBadUsage);
    // A decided test's verdict is in the record, and the standings read it there with the games it left
    // unplayed.
    const bool decided = writer.Decided();
    // The seat clients hear that the match is over only once this shard's every game is in the record, or
    // the sequential test has ended it.
    engines.Close(!stopped && (decided || writer.Written() == writer.GameCount()));
    if (stopped)
        std::fprintf(out, "Stopped: the record holds every game finished so far.\n");
    else if (decided)
        std::fprintf(out, "The sequential test decided: the match stopped there; the record holds every "
                          "game finished.\n");
    std::fputs(standings.Format().c_str(), out);
    if (m_options.m_bSprt && !decided)
        std::fprintf(out, "\n%s\n", writer.Verdict().c_str());
    std::fflush(out);
    return stopped ? kExitStopped : kExitDone;
}

bool ReadStandings(const QString& path, CStandings& standings, std::string& error) {
    return ReadStandings(QStringList{path}, false, standings, error);
}
