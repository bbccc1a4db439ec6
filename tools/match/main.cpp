// karvelon-match: plays engines against each other without an operator and keeps a record of every game;
// "karvelon-match standings [--mixed] RECORD..." prints the standings of records, "karvelon-match tokens
// NAME..." fresh seat tokens for remote engines.
#include "engine/enginepipe.h"
#include "match/dealsource.h"
#include "match/matchheader.h"
#include "match/recordlock.h"
#include "match/runner.h"
#include "match/seatserver.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

std::atomic<bool> g_bStop{false};

extern "C" void OnStopSignal(int) { g_bStop = true; }

int Standings(QStringList files) {
    const bool mixed = files.removeAll(QStringLiteral("--mixed")) > 0;
    if (files.isEmpty()) {
        std::fprintf(stderr, "karvelon-match: standings needs at least one record\n%s", UsageText().c_str());
        return kExitBadUsage;
    }
    for (const QString& file : files) {
        const std::string writing = RecordBeingWritten(file);
        if (!writing.empty())
            std::fprintf(stderr, "karvelon-match: %s\n", writing.c_str());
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

// A fresh token for each remote engine named, as an engines file that --engines reads: each entrant is
// given their own token, and the file is kept where only the organiser reads it.
int Tokens(const QStringList& names) {
    if (names.isEmpty()) {
        std::fprintf(stderr, "karvelon-match: tokens needs the names of the remote engines\n%s",
                     UsageText().c_str());
        return kExitBadUsage;
    }
    std::set<QString> seen;
    for (const QString& name : names)
        if (name.isEmpty() || name.startsWith(QLatin1String("-")) || !seen.insert(name).second) {
            std::fprintf(stderr, "karvelon-match: tokens: \"%s\" is %s\n", name.toUtf8().constData(),
                         name.startsWith(QLatin1String("-")) || name.isEmpty() ? "no engine's name"
                                                                               : "given twice");
            return kExitBadUsage;
        }
    std::string out = "[\n";
    for (int i = 0; i < names.size(); ++i)
        out += "  {\"name\": \"" + JsonEscape(names[i].toStdString()) + "\", \"remote\": \"" +
               MakeSeatToken() + "\"}" + (i + 1 < names.size() ? ",\n" : "\n");
    std::fputs((out + "]\n").c_str(), stdout);
    return kExitDone;
}

// A seat token on the command line is blotted out of it once read, so other users of this machine see
// it for a moment at most; an engines file keeps it out of sight altogether.
void BlotTokens(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "remote=", 7) == 0)
            std::memset(argv[i] + 7, 'x', std::strlen(argv[i] + 7));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    BlotTokens(argc, argv);
    if (!args.isEmpty() && args.front() == QLatin1String("standings"))
        return Standings(args.mid(1));
    if (!args.isEmpty() && args.front() == QLatin1String("tokens"))
        return Tokens(args.mid(1));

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
    for (const std::string& warning : options.m_vWarnings)
        std::fprintf(stderr, "karvelon-match: warning: %s\n", warning.c_str());
    std::vector<DealSetCodes> sets;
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
