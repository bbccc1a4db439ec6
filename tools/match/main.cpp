// karvelon-match: plays engines against each other without an operator and keeps a record of every game;
// "karvelon-match standings [--mixed] RECORD..." prints the standings of records.
#include "engine/enginepipe.h"
#include "match/runner.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> g_bStop{false};

extern "C" void OnStopSignal(int) { g_bStop = true; }

int Standings(QStringList files) {
    const bool mixed = files.removeAll(QStringLiteral("--mixed")) > 0;
    if (files.isEmpty()) {
        std::fprintf(stderr, "karvelon-match: standings needs at least one record\n%s", UsageText().c_str());
        return kExitBadUsage;
    }
    CStandings standings;
    std::string error;
    if (!ReadStandings(files, mixed, standings, error)) {
        std::fprintf(stderr, "karvelon-match: %s\n", error.c_str());
        return kExitBadUsage;
    }
    std::fputs(standings.Format().c_str(), stdout);
    return kExitDone;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.front() == QLatin1String("standings"))
        return Standings(args.mid(1));

    CRunOptions options;
    bool help = false;
    bool version = false;
    std::string error;
    if (!ParseRunOptions(args, options, help, version, error)) {
        std::fprintf(stderr, "karvelon-match: %s\n%s", error.c_str(), UsageText().c_str());
        return kExitBadUsage;
    }
    if (help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitDone;
    }
    if (version) {
        std::printf("karvelon-match %s\n", RunnerVersion());
        return kExitDone;
    }
    std::vector<CDealSet> sets;
    if (!LoadDealSets(options, sets, error)) {
        std::fprintf(stderr, "karvelon-match: %s\n", error.c_str());
        return kExitBadUsage;
    }

    // Ctrl-C ends the engines and stops with the record intact; an engine whose input has gone must not
    // end this program either.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGPIPE, SIG_IGN);
    // Whatever the engines start comes back here when they end, and is ended with them.
    CChildProcess::AdoptOrphans();
    CMatchRunner runner(options, std::move(sets), &g_bStop);
    const int exitCode = runner.Run(stdout, stderr, options.m_bQuiet ? nullptr : stderr);
    // Engines told "Exit" at the end get their time to save what they learned before this program ends;
    // then nothing they started is left.
    CEnginePipe::WaitForEnginesToEnd();
    CChildProcess::EndAdopted();
    return exitCode;
}
