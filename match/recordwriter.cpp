// The record of a run, written in game order, with the fault policy and the sequential test.
#include "match/recordwriter.h"

#include "deals/outputfile.h"
#include "engine/appendfile.h"
#include "match/engines.h"
#include "match/faults.h"
#include "match/table.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string WithdrawnAfter(int faults) { return "withdrawn after " + std::to_string(faults) + " faults"; }

// Why the run stops for an engine that failed each of its first games before its first answer, with the
// last lines of its standard error, which most often say why.
std::string BrokenEngineText(const std::string& name, const std::string& fault, bool timedOut,
                             const std::vector<std::string>& errors, bool logged) {
    std::string text = "engine " + name + " failed each of its first " + std::to_string(kBrokenStartGames) +
                       " games before its first answer (the last: " + fault +
                       "): the run stops; mend it and run again, or give --keep-going to play on";
    if (timedOut)
        text += "\nan answer the engine does not flush never arrives";
    if (errors.empty())
        return text + "\nit wrote nothing on its standard error";
    text += "\nthe last lines of its standard error" +
            std::string(logged ? ":" : " (--logs DIR keeps all of it):");
    for (const std::string& line : errors)
        text += "\n    " + line;
    return text;
}

} // namespace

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

std::string AppendProblem(const std::string& path, int error) {
    if (error != kNotRegularFile)
        return WriteProblem(error);
    const std::string problem = OutputProblem(path);
    return "it " + (problem.empty() ? std::string("is not a regular file") : problem);
}

CRecordWriter::CRecordWriter(const CRunOptions& options, const CMatchPlan& plan,
                             std::function<CGameSetup(long long)> setupOf, CEngineFactory& engines,
                             CProgress& progress)
    : m_options(options), m_plan(plan), m_setupOf(std::move(setupOf)), m_engines(engines),
      m_progress(progress) {
    m_nGames = static_cast<std::size_t>(plan.ShardGameCount(options.m_nShard, options.m_nShards));
    const std::size_t engineCount = options.m_engines.size();
    m_aFaults.assign(engineCount, 0);
    m_aStarted.assign(engineCount, 0);
    m_aUnstartable.assign(engineCount, std::string());
    m_aFirstGames.assign(engineCount, 0);
    m_aStartFailures.assign(engineCount, 0);
    if (options.m_bSprt) {
        m_pSprt = std::make_unique<CSprt>(options.m_sprt);
        int a = 0, b = 0;
        for (std::size_t e = 0; e < engineCount; ++e) {
            if (options.m_engines[e].m_strName == options.m_strSprtA)
                a = static_cast<int>(e);
            if (options.m_engines[e].m_strName == options.m_strSprtB)
                b = static_cast<int>(e);
        }
        m_pPairing = std::make_unique<CDealPairing>(options.m_strSprtA, options.m_strSprtB, plan.Seatings(),
                                                    static_cast<int>(plan.GroupsHolding(a, b)));
    }
}

CRecordWriter::~CRecordWriter() {
    if (m_pRecord != nullptr)
        std::fclose(m_pRecord);
}

long long CRecordWriter::GameAt(std::size_t slot) const {
    return m_plan.ShardGame(static_cast<long long>(slot), m_options.m_nShard, m_options.m_nShards);
}

std::size_t CRecordWriter::SlotOf(long long game) const {
    return static_cast<std::size_t>(m_plan.ShardSlot(game, m_options.m_nShard, m_options.m_nShards));
}

void CRecordWriter::Hold(CHeldGames held) {
    m_strHeldVerdict = held.m_strVerdict;
    m_vHeld = std::move(held.m_vSlots);
    std::sort(m_vHeld.begin(), m_vHeld.end());
    m_vHeld.erase(std::unique(m_vHeld.begin(), m_vHeld.end()), m_vHeld.end());
    m_standings = std::move(held.m_standings);
    m_heldGames = std::move(held.m_games);
    m_heldFaults = std::move(held.m_faults);
}

bool CRecordWriter::NextToPlay(std::size_t& slot) {
    std::lock_guard<std::mutex> lock(m_handOut);
    for (; m_nNextSlot < m_nGames; ++m_nNextSlot) {
        while (m_nHeldNext < m_vHeld.size() && m_vHeld[m_nHeldNext] < m_nNextSlot)
            ++m_nHeldNext;
        if (m_nHeldNext == m_vHeld.size() || m_vHeld[m_nHeldNext] != m_nNextSlot) {
            slot = m_nNextSlot++;
            return true;
        }
    }
    return false;
}

bool CRecordWriter::Open(const CMatchHeader& header, bool writeHeader, std::string& error) {
    const QString path = m_options.m_strOut;
    const bool created = !QFile::exists(path);
    int why = 0;
    m_pRecord = OpenToAppend(QFile::encodeName(path).constData(), why);
    if (m_pRecord == nullptr) {
        error =
            path.toStdString() + ": the record cannot be written: " + AppendProblem(path.toStdString(), why);
        return false;
    }
    // A new record begins with what match it is; an old one without a header goes on without.
    if (writeHeader && !Write(FormatHeaderLine(header))) {
        const int problem = m_nWriteError;
        std::fclose(m_pRecord);
        m_pRecord = nullptr;
        if (created)
            QFile::remove(path);
        error = path.toStdString() + ": the record cannot be written: " + WriteProblem(problem);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteInOrder(); // the games held count their faults
    return true;
}

bool CRecordWriter::Write(const std::string& line) {
    if (m_nWriteError != 0)
        return false;
    if (std::fputs(line.c_str(), m_pRecord) >= 0 && std::fflush(m_pRecord) == 0)
        return true;
    m_nWriteError = errno != 0 ? errno : EIO;
    return false;
}

void CRecordWriter::Close() {
    if (m_pRecord == nullptr)
        return;
    // Games finished out of order before a stop are complete: they are kept too, unless the fault limit
    // could still withdraw an engine from them once the games before them are played.
    if (m_options.m_nMaxFaults == 0 && m_nWriteError == 0)
        for (const auto& [slot, game] : m_pending)
            if (std::fputs(FormatRecordLine(game.m_record).c_str(), m_pRecord) < 0) {
                m_nWriteError = errno;
                break;
            }
    // A decided test ends the record with its verdict, once: a resumed record that has it decides again
    // on the same games, to the same verdict.
    const std::string verdict =
        Decided() ? FormatVerdictLine(m_pSprt->RecordVerdict(m_options.m_strSprtA, m_options.m_strSprtB))
                  : "";
    if (!verdict.empty() && verdict != m_strHeldVerdict && m_nWriteError == 0 &&
        std::fputs(verdict.c_str(), m_pRecord) < 0)
        m_nWriteError = errno;
    if (std::fclose(m_pRecord) != 0 && m_nWriteError == 0)
        m_nWriteError = errno;
    m_pRecord = nullptr;
}

bool CRecordWriter::Withdrawn(const CGameSetup& setup, std::size_t slot, bool played,
                              std::string (&details)[kSeats]) {
    std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
    // At its writing the record writer already holds itself.
    if (!played)
        lock.lock();
    bool any = false;
    for (int s = 0; s < kSeats; ++s) {
        const int engine = setup.m_aSeats[s].m_nIndex;
        if (!played) {
            const std::string away = m_engines.AwayWithdrawal(engine);
            if (!away.empty())
                details[s] = away;
            else if (!m_aUnstartable[engine].empty())
                details[s] = "withdrawn: it could not be started again: " + m_aUnstartable[engine];
        }
        if (details[s].empty() && m_options.m_nMaxFaults > 0 && m_nWritten >= slot &&
            m_aFaults[engine] >= m_options.m_nMaxFaults)
            details[s] = WithdrawnAfter(m_options.m_nMaxFaults);
        any = any || !details[s].empty();
    }
    return any;
}

void CRecordWriter::Started(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aStarted[index] = 1;
}

bool CRecordWriter::EverStarted(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aStarted[index] != 0;
}

void CRecordWriter::Unstartable(int index, const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_aUnstartable[index].empty() || !m_engines.AwayWithdrawal(index).empty())
            return;
        m_aUnstartable[index] = why;
    }
    m_progress.Say(why +
                   ": it is withdrawn, and its games still to play are charged to it without playing them");
}

void CRecordWriter::Halt(const std::string& startError) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_strStartError.empty())
        m_strStartError = startError;
    m_bHalt = true;
}

void CRecordWriter::OnEvent(const CTableEvent& event) {
    if (event.m_nKind != kEventGameEnd || event.m_bStopped)
        return;
    Finish(SlotOf(event.m_pRecord->m_nGame), event);
}

void CRecordWriter::Finish(std::size_t slot, const CTableEvent& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CFinished& game = m_pending[slot];
    game.m_record = *event.m_pRecord;
    game.m_nStartFailures = event.m_nStartFailures;
    for (int s = 0; s < kSeats && event.m_pErrorLines != nullptr; ++s)
        if (event.m_nStartFailures >> s & 1u)
            game.m_aErrorLines[s] = event.m_pErrorLines[s];
    ++m_nFinished;
    if (event.m_nStartFailures == 0)
        ++m_nTimed;
    WriteInOrder();
}

// Counts the first games of each engine of a game written, in game order, so that the same record stops
// the run at the same game whatever the number of tables. A game recorded unplayed, or rewritten so, counts
// for nobody. Holds m_mutex.
void CRecordWriter::CheckStarts(const CFinished& game, const int* seats) {
    const CGameRecord& record = game.m_record;
    for (int i = 0; i < record.FaultCount(); ++i)
        if (record.FaultAt(i).m_nKind == kWithdrawnFault)
            return;
    for (int s = 0; s < kSeats; ++s) {
        const int engine = seats[s];
        if (m_aFirstGames[engine] >= kBrokenStartGames)
            continue;
        ++m_aFirstGames[engine];
        if (!(game.m_nStartFailures >> s & 1u) || ++m_aStartFailures[engine] < kBrokenStartGames ||
            m_options.m_bKeepGoing || !m_engines.Mendable(engine) || !m_strStartError.empty())
            continue;
        const CRecordFault* fault = nullptr;
        for (int i = 0; i < record.FaultCount(); ++i)
            if (record.FaultAt(i).m_nSeat == s)
                fault = &record.FaultAt(i);
        if (fault == nullptr)
            continue;
        m_strStartError = BrokenEngineText(
            m_options.m_engines[engine].m_strName,
            std::string(FaultKindName(fault->m_nKind)) + ": " + fault->m_strDetail,
            fault->m_nKind == kTimeoutFault, game.m_aErrorLines[s], !m_options.m_table.m_strLogDir.isEmpty());
        m_bHalt = true;
    }
}

void CRecordWriter::Count(int engine) {
    if (++m_aFaults[engine] == m_options.m_nMaxFaults)
        m_progress.Say("engine " + m_options.m_engines[engine].m_strName + " is withdrawn after " +
                       std::to_string(m_options.m_nMaxFaults) +
                       " faults: its games still to play are charged to it without playing them");
}

// Writes the games finished so far in game order, as far as no earlier game is still being played, and
// counts each engine's faults as it goes. A game to be written is recorded as withdrawn for every engine
// that had reached the fault limit in the games before it, played or not: the games are counted in game
// order, so which games an engine loses does not depend on how many tables play. Holds m_mutex.
void CRecordWriter::WriteInOrder() {
    while (m_nWritten < m_nGames) {
        const long long game = GameAt(m_nWritten);
        while (m_nHeldWritten < m_vHeld.size() && m_vHeld[m_nHeldWritten] < m_nWritten)
            ++m_nHeldWritten;
        if (m_nHeldWritten < m_vHeld.size() && m_vHeld[m_nHeldWritten] == m_nWritten) {
            for (int engine : m_heldFaults[game])
                Count(engine);
            const auto held = m_heldGames.find(game);
            if (held != m_heldGames.end()) {
                Test(held->second);
                m_heldGames.erase(held);
            }
            ++m_nWritten;
            continue;
        }
        const auto pending = m_pending.find(m_nWritten);
        if (pending == m_pending.end())
            break;
        CGameRecord& record = pending->second.m_record;
        std::string details[kSeats];
        bool more = false;
        for (int i = 0; i < record.FaultCount(); ++i)
            if (record.FaultAt(i).m_nKind == kWithdrawnFault)
                details[record.FaultAt(i).m_nSeat] = record.FaultAt(i).m_strDetail;
        const CGameSetup setup = m_setupOf(game);
        std::string limit[kSeats];
        if (Withdrawn(setup, m_nWritten, true, limit))
            for (int s = 0; s < kSeats; ++s)
                if (details[s].empty() && !limit[s].empty()) {
                    details[s] = limit[s];
                    more = true;
                }
        if (more) {
            RecordWithdrawn(setup, details, record);
            if (m_pRewritten != nullptr)
                TellUnplayedGame(*m_pRewritten, setup, record, 0);
        }
        if (!Write(FormatRecordLine(record)))
            m_bHalt = true;
        m_standings.Add(record);
        Test(record);
        int seats[kSeats];
        m_plan.EnginesAtSeats(m_plan.Game(game), seats);
        for (int i = 0; i < record.FaultCount(); ++i)
            if (record.FaultAt(i).m_nKind != kWithdrawnFault)
                Count(seats[record.FaultAt(i).m_nSeat]);
        CheckStarts(pending->second, seats);
        m_pending.erase(pending);
        ++m_nWritten;
        Report();
    }
}

// Feeds a game to the sequential test; once it decides, no further game is handed out: the games being
// played still finish and are recorded. Holds m_mutex.
void CRecordWriter::Test(const CGameRecord& record) {
    double difference = 0;
    if (!m_pSprt || !m_pPairing->Add(record, difference))
        return;
    if (m_pSprt->Decision() == kSprtContinue && m_pSprt->Add(difference) != kSprtContinue) {
        m_bHalt = true;
        m_progress.Say("the sequential test has decided after " + std::to_string(m_pSprt->Pairs()) +
                       " deals: " + m_pSprt->Progress());
    }
}

// The standings so far, every --report-every games written. Holds m_mutex.
void CRecordWriter::Report() {
    const int every = m_options.m_nReportEvery;
    if (every <= 0 || m_nFinished - m_nReported < static_cast<std::size_t>(every))
        return;
    m_nReported = m_nFinished;
    std::string text = m_standings.Format();
    if (m_pSprt)
        text += m_pSprt->Verdict(m_options.m_strSprtA, m_options.m_strSprtB) + "\n";
    m_progress.Report(text);
}

CProgress::CState CRecordWriter::State() {
    std::lock_guard<std::mutex> lock(m_mutex);
    CProgress::CState state;
    state.m_nTotal = static_cast<long long>(m_nGames);
    state.m_nToPlay = static_cast<long long>(ToPlayCount());
    state.m_nFinished = static_cast<long long>(m_nFinished);
    state.m_nTimed = static_cast<long long>(m_nTimed);
    state.m_nDone = state.m_nTotal - state.m_nToPlay + state.m_nFinished;
    state.m_strLeader = m_standings.Leader();
    if (m_pSprt)
        state.m_strTest = ", " + m_pSprt->Progress();
    return state;
}

bool CRecordWriter::Decided() const { return m_pSprt && m_pSprt->Decision() != kSprtContinue; }

std::string CRecordWriter::Verdict() const {
    return m_pSprt ? m_pSprt->Verdict(m_options.m_strSprtA, m_options.m_strSprtB) : std::string();
}
