// Running a match over several tables, the record file, resuming, shards and progress.
#include "match/runner.h"

#include "rules/dealrules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr int kProgressTickMs = 200;    // how often the progress line is renewed on a terminal
constexpr int kPlainProgressMs = 10000; // how often a plain progress line is written elsewhere

std::string Duration(double seconds) {
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

} // namespace

struct CMatchRunner::CShared {
    std::vector<long long> m_games; // the games to play, in plan order
    std::atomic<std::size_t> m_nNext{0};
    std::atomic<bool> m_bHalt{false}; // stop handing out games
    std::mutex m_mutex;
    std::FILE* m_pRecord = nullptr;
    std::map<std::size_t, std::string> m_pending; // finished before an earlier game, waiting for it
    std::size_t m_nWritten = 0;                   // games written in plan order
    std::size_t m_nFinished = 0;
    bool m_bWriteFailed = false;
    std::string m_strStartError;
    CStandings m_progress; // of the games this run played
};

CMatchRunner::CMatchRunner(const CRunOptions& options, std::vector<CDealSet> sets,
                           const std::atomic<bool>* stop)
    : m_options(options), m_sets(std::move(sets)), m_pStop(stop),
      m_plan(static_cast<int>(options.m_engines.size()), static_cast<int>(m_sets.size()),
             options.m_nSeatings) {}

// Marks the games the record holds. A last line cut short by a crash is dropped from the file, so the
// games that follow start on a line of their own.
bool CMatchRunner::ReadRecord(std::vector<char>& done, std::string& error) {
    QFile file(m_options.m_strOut);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadWrite)) {
        error = m_options.m_strOut.toStdString() + ": the record cannot be opened";
        return false;
    }
    const std::string where = m_options.m_strOut.toStdString();
    qint64 whole = 0;
    for (int number = 1; !file.atEnd(); ++number) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            break;
        whole += line.size();
        CGameRecord record;
        std::string why;
        if (!ParseRecordLine(line.toStdString(), record, why)) {
            error = where + ", line " + std::to_string(number) + ": not a game record: " + why;
            return false;
        }
        int seats[kSeats];
        bool same = record.m_nGame >= 0 && record.m_nGame < m_plan.GameCount();
        if (same) {
            const CGameId id = m_plan.Game(record.m_nGame);
            m_plan.EnginesAtSeats(id, seats);
            same = id.m_nGroup == record.m_nGroup && id.m_nSet == record.m_nSet &&
                   id.m_nDeal == record.m_nDeal && id.m_nSeating == record.m_nSeating;
            for (int s = 0; same && s < kSeats; ++s)
                same = m_options.m_engines[seats[s]].m_strName == record.m_aEngines[s];
            // The same cards too: a record of another deal file or seed is not gone on with.
            const int* deal = m_sets[id.m_nSet - 1].data() + (id.m_nDeal - 1) * kPackSize;
            same = same && std::equal(deal, deal + kPackSize, record.m_aDeal);
        }
        if (!same) {
            error = where + ", line " + std::to_string(number) + ": game " + std::to_string(record.m_nGame) +
                    " is not a game of this match";
            return false;
        }
        done[record.m_nGame] = 1;
    }
    if (whole < file.size())
        file.resize(whole);
    return true;
}

void CMatchRunner::PlayTable(int tableNumber, CShared& shared) {
    CTableSettings settings = m_options.m_table;
    settings.m_nTable = tableNumber;
    settings.m_pStop = m_pStop;
    CMatchTable table(settings);
    for (;;) {
        if (shared.m_bHalt || (m_pStop != nullptr && m_pStop->load()))
            break;
        const std::size_t at = shared.m_nNext++;
        if (at >= shared.m_games.size())
            break;
        const long long index = shared.m_games[at];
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
            setup.m_aSeats[s].m_nIndex = seats[s];
            setup.m_aSeats[s].m_strName = m_options.m_engines[seats[s]].m_strName;
            setup.m_aSeats[s].m_strPath = m_options.m_engines[seats[s]].m_strPath;
        }
        CGameRecord record;
        const GameResult result = table.PlayGame(setup, record);
        if (result == kGameNoEngine) {
            std::lock_guard<std::mutex> lock(shared.m_mutex);
            if (shared.m_strStartError.empty())
                shared.m_strStartError = table.StartError();
            shared.m_bHalt = true;
            break;
        }
        if (result == kGameStopped)
            break;

        // Games are written in plan order as far as they are finished, so the record does not depend on
        // how many tables play.
        std::lock_guard<std::mutex> lock(shared.m_mutex);
        shared.m_pending[at] = FormatRecordLine(record);
        shared.m_progress.Add(record);
        ++shared.m_nFinished;
        for (auto next = shared.m_pending.begin();
             next != shared.m_pending.end() && next->first == shared.m_nWritten;
             next = shared.m_pending.erase(next), ++shared.m_nWritten) {
            if (std::fputs(next->second.c_str(), shared.m_pRecord) < 0 || std::fflush(shared.m_pRecord) != 0)
                shared.m_bWriteFailed = true;
        }
        if (shared.m_bWriteFailed)
            shared.m_bHalt = true;
    }
    m_nEvents += table.Events();
    m_nExchanges += table.Exchanges();
    if (shared.m_bHalt || (m_pStop != nullptr && m_pStop->load()))
        table.EndEngines();
}

int CMatchRunner::Run(std::FILE* out, std::FILE* err, std::FILE* progress) {
    const std::string where = m_options.m_strOut.toStdString();
    std::vector<char> done(static_cast<std::size_t>(m_plan.GameCount()), 0);
    std::string error;
    if (m_options.m_bResume) {
        if (!ReadRecord(done, error)) {
            std::fprintf(err, "karvelon-match: %s\n", error.c_str());
            return kExitBadUsage;
        }
    } else if (QFileInfo(m_options.m_strOut).size() > 0) {
        std::fprintf(err,
                     "karvelon-match: %s already holds games: go on with it with --resume, or name another "
                     "--out\n",
                     where.c_str());
        return kExitBadUsage;
    }

    CShared shared;
    long long inShard = 0;
    for (long long g = 0; g < m_plan.GameCount(); ++g)
        if (InShard(g, m_options.m_nShard, m_options.m_nShards)) {
            ++inShard;
            if (!done[g])
                shared.m_games.push_back(g);
        }
    shared.m_pRecord = std::fopen(QFile::encodeName(m_options.m_strOut).constData(), "ab");
    if (shared.m_pRecord == nullptr) {
        std::fprintf(err, "karvelon-match: %s: the record cannot be written\n", where.c_str());
        return kExitBadUsage;
    }

    const long long already = inShard - static_cast<long long>(shared.m_games.size());
    const int tables =
        std::max(1, std::min<int>(m_options.m_nConcurrency, static_cast<int>(shared.m_games.size())));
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
        {
            std::lock_guard<std::mutex> lock(shared.m_mutex);
            finished = shared.m_nFinished;
            leader = shared.m_progress.Leader();
        }
        const double seconds = clock.elapsed() / 1000.0;
        const double rate = seconds > 0 ? finished / seconds : 0;
        const long long left = static_cast<long long>(shared.m_games.size() - finished);
        char line[256];
        std::snprintf(line, sizeof line, "games %lld of %lld, %.1f games/s, %s left%s%s",
                      already + static_cast<long long>(finished), inShard, rate,
                      rate > 0 ? Duration(left / rate).c_str() : "?", leader.empty() ? "" : ", leader ",
                      leader.c_str());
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
    // Games finished out of order before a stop are complete: they are kept too.
    for (const auto& [at, line] : shared.m_pending)
        if (std::fputs(line.c_str(), shared.m_pRecord) < 0)
            shared.m_bWriteFailed = true;
    if (std::fclose(shared.m_pRecord) != 0)
        shared.m_bWriteFailed = true;
    report(true);

    const bool stopped = m_pStop != nullptr && m_pStop->load();
    if (!shared.m_strStartError.empty()) {
        std::fprintf(err, "karvelon-match: %s\n", shared.m_strStartError.c_str());
        return kExitNoEngine;
    }
    if (shared.m_bWriteFailed) {
        std::fprintf(err, "karvelon-match: %s: the record could not be written\n", where.c_str());
        return kExitBadUsage;
    }
    CStandings standings;
    if (!ReadStandings(m_options.m_strOut, standings, error)) {
        std::fprintf(err, "karvelon-match: %s\n", error.c_str());
        return kExitBadUsage;
    }
    if (stopped)
        std::fprintf(out, "Stopped: the record holds every game finished so far.\n");
    std::fputs(standings.Format().c_str(), out);
    std::fflush(out);
    return stopped ? kExitStopped : kExitDone;
}

bool ReadStandings(const QString& path, CStandings& standings, std::string& error) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = path.toStdString() + ": the record cannot be opened";
        return false;
    }
    for (int number = 1; !file.atEnd(); ++number) {
        const QByteArray line = file.readLine();
        // A last line cut short by a crash is no game yet.
        if (!line.endsWith('\n') && file.atEnd())
            break;
        CGameRecord record;
        std::string why;
        if (!ParseRecordLine(line.toStdString(), record, why)) {
            error = path.toStdString() + ", line " + std::to_string(number) + ": not a game record: " + why;
            return false;
        }
        standings.Add(record);
    }
    return true;
}
