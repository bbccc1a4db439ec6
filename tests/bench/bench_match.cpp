// The match runner's speed with three engines that answer at once: games per second at one table and at
// two tables, the time per table event, and beside it a raw pipe round trip to the same engine measured
// in the same run. With --memory it also plays 10,000 games and reports the resident memory as it goes.
//
//   build/tests/bench/bench_match [--memory]
#include "match/dealsource.h"
#include "match/runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The number of round trips timed in each yardstick measurement; 100 untimed ones come before
// them.
constexpr int kRoundTrips = 20000;

// Mean time of one line written to the engine and its answer read, straight over two pipes.
double RawRoundTripUs() {
    int toEngine[2], fromEngine[2];
    // Returns -1 when the pipes cannot be made; a failed write or read below also gives -1.
    if (pipe(toEngine) != 0 || pipe(fromEngine) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(toEngine[0], STDIN_FILENO);
        dup2(fromEngine[1], STDOUT_FILENO);
        // The child keeps only its stdin and stdout, so closing the parent's write end later gives
        // the engine end of input.
        for (int fd : {toEngine[0], toEngine[1], fromEngine[0], fromEngine[1]})
            close(fd);
        execl(INSTANT_ENGINE_PATH, INSTANT_ENGINE_PATH, static_cast<char*>(nullptr));
        // Reached only if the engine cannot be started. The child then exits with 127 and the
        // parent's reads fail.
        _exit(127);
    }
    close(toEngine[0]);
    // The parent closes the child's ends, so a read on fromEngine ends instead of waiting forever
    // if the engine exits.
    close(fromEngine[1]);
    const char line[] = "INFO 1,4,1,9,9,3150\n";
    char reply[64];
    QElapsedTimer clock;
    for (int i = -100; i < kRoundTrips; ++i) {
        // The first 100 trips (i from -100 to -1) warm up untimed, so exactly kRoundTrips trips
        // are timed.
        if (i == 0)
            clock.start();
        // One read of up to 64 bytes is taken as the whole answer.
        if (write(toEngine[1], line, sizeof line - 1) < 0 || read(fromEngine[0], reply, sizeof reply) <= 0)
            return -1;
    }
    // Converts nanoseconds to microseconds per trip: 40,000,000 ns over 20000 trips is 2.0 us.
    const double us = clock.nsecsElapsed() / 1000.0 / kRoundTrips;
    close(toEngine[1]);
    close(fromEngine[0]);
    // Reaps the engine once its input has been closed.
    waitpid(child, nullptr, 0);
    return us;
}

long ResidentKiB() {
    // Linux only. VmRSS is the resident set in kB; stol skips the spaces after the colon and stops
    // at the unit. Returns -1 if the line is missing.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// One run's totals: games, wall-clock seconds, table events and lines answered, the last two as
// the runner counts them.
struct CTiming {
    long long m_nGames;
    double m_dSeconds;
    long long m_nEvents;
    long long m_nExchanges;
};

CTiming Play(int sets, int tables, const QString& out) {
    CRunOptions options;
    bool help = false;
    std::string error;
    const QString engine = QStringLiteral(INSTANT_ENGINE_PATH);
    // The runner is set up as if from its command line. Seed 1 gives runs with the same set count
    // the same deals, and all three seats use the instant engine.
    ParseRunOptions({QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--sets"),
                     QString::number(sets), QStringLiteral("--concurrency"), QString::number(tables),
                     QStringLiteral("--out"), out, QStringLiteral("a=") + engine,
                     QStringLiteral("b=") + engine, QStringLiteral("c=") + engine},
                    options, help, error);
    std::vector<DealSetCodes> deals;
    LoadDealSets(options, deals, error);
    // Both of the runner's output streams go to /dev/null, so nothing is printed while the clock
    // runs.
    std::FILE* sink = std::fopen("/dev/null", "w");
    CMatchRunner runner(options, std::move(deals), nullptr);
    QElapsedTimer clock;
    clock.start();
    runner.Run(sink, sink, nullptr);
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::fclose(sink);
    // Each set counts as 27 games, so 40 sets are 1080.
    return {static_cast<long long>(sets) * 27, seconds, runner.Events(), runner.Exchanges()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The yardstick is measured before and after the table, and the mean taken: the machine is shared.
    const double rawBefore = RawRoundTripUs();
    const CTiming one = Play(40, 1, dir.filePath(QStringLiteral("one.jsonl")));
    const double rawAfter = RawRoundTripUs();
    const double raw = (rawBefore + rawAfter) / 2;
    std::printf("raw pipe round trip:  %.1f us (mean of %d before the table: %.1f us, after: %.1f us)\n", raw,
                kRoundTrips, rawBefore, rawAfter);
    const double games = static_cast<double>(one.m_nGames);
    const double perGame = one.m_dSeconds * 1e6 / games;
    // The number of lines answered per game.
    const double exchanges = static_cast<double>(one.m_nExchanges) / games;
    std::printf("one table:   %lld games in %.2f s = %7.1f games/s; a game: %.1f table events, %.1f lines "
                "answered\n",
                one.m_nGames, one.m_dSeconds, games / one.m_dSeconds,
                static_cast<double>(one.m_nEvents) / games, exchanges);
    // The mean time of a table event, also given as a count of raw round trips.
    std::printf("time per table event: %.1f us = %.2f raw round trips\n",
                one.m_dSeconds * 1e6 / static_cast<double>(one.m_nEvents),
                one.m_dSeconds * 1e6 / static_cast<double>(one.m_nEvents) / raw);
    // Shows how much a game costs beyond bare pipe trips for its lines. For example, 2000 us
    // against 400 lines at 4 us each (1600 us) gives 1.25.
    std::printf("a game: %.0f us against %.0f us of raw round trips for its lines = %.2f\n", perGame,
                exchanges * raw, perGame / (exchanges * raw));

    const CTiming two = Play(40, 2, dir.filePath(QStringLiteral("two.jsonl")));
    std::printf("two tables:  %lld games in %.2f s = %7.1f games/s (%.2f x one table)\n", two.m_nGames,
                two.m_dSeconds, two.m_nGames / two.m_dSeconds, one.m_dSeconds / two.m_dSeconds);

    // This part runs only when the first argument is exactly --memory.
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
        const long before = ResidentKiB();
        // 37 sets are 999 games and 371 sets are 10,017, with the resident size read before and
        // after each run.
        const CTiming small = Play(37, 1, dir.filePath(QStringLiteral("m1.jsonl")));
        const long afterSmall = ResidentKiB();
        const CTiming large = Play(371, 1, dir.filePath(QStringLiteral("m2.jsonl")));
        const long afterLarge = ResidentKiB();
        std::printf("resident memory: %ld KiB at start, %ld KiB after %lld games, %ld KiB after %lld more\n",
                    before, afterSmall, small.m_nGames, afterLarge, large.m_nGames);
    }
    return 0;
}
