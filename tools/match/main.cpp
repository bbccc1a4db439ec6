// karvelon-match: plays engines against each other without an operator and keeps a record of every game;
// "karvelon-match standings [--mixed] [--format text|json|csv] RECORD..." prints the standings of records,
// "karvelon-match tokens NAME..." fresh seat tokens for remote engines.
#include "engine/enginepipe.h"
#include "match/dealsource.h"
#include "match/engineentry.h"
#include "match/matchheader.h"
#include "match/recordlock.h"
#include "match/runner.h"
#include "match/seatserver.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

constexpr char kProgram[] = "karvelon-match";

std::atomic<bool> g_bStop{false};

extern "C" void OnStopSignal(int) { g_bStop = true; }

// A subcommand's --help and --version, and options it does not take; false with the exit code when the
// subcommand ends there.
bool ReadSubcommandOptions(const QStringList& words, const std::vector<std::string>& options,
                           const std::string& help, const char* command, int& exitCode) {
    for (const QString& word : words) {
        const std::string name = word.section(QLatin1Char('='), 0, 0).toStdString();
        if (IsHelpOption(name) || IsVersionOption(name)) {
            exitCode = IsHelpOption(name) ? PrintHelp(help) : PrintVersion(kProgram);
            return false;
        }
        if (name.starts_with("--") && std::find(options.begin(), options.end(), name) == options.end()) {
            exitCode = UsageError(kProgram, std::string(command) + ": " + UnknownOption(name, options));
            return false;
        }
    }
    return true;
}

constexpr char kStandingsHelp[] =
    "usage: karvelon-match standings [--mixed] [--format text|json|csv] RECORD...\n"
    "Prints the standings of a match from its records (a run, its shards and resumes): each engine's\n"
    "games, points and faults, the engines pair by pair on the same cards, the sequential test's verdict,\n"
    "and the games of the match still missing.\n"
    "  --mixed          join records of different matches\n"
    "  --format FORMAT  text (the default), json or csv\n";

constexpr char kTokensHelp[] =
    "usage: karvelon-match tokens NAME...\n"
    "Prints a fresh seat token for each remote engine named, as an engines file that --engines reads.\n"
    "Give each entrant their own, and keep the file where only you can read it.\n";

int Standings(QStringList files) {
    int exitCode = kExitDone;
    if (!ReadSubcommandOptions(files, {"--mixed", "--format", "--help", "--version"},
                               kStandingsHelp + ExitCodesText({kExitDone, kExitBadUsage}), "standings",
                               exitCode))
        return exitCode;
    const bool mixed = files.removeAll(QStringLiteral("--mixed")) > 0;
    int format = kStandingsText;
    for (int i = 0; i < files.size(); ++i) {
        const bool joined = files[i].startsWith(QLatin1String("--format="));
        if (!joined && files[i] != QLatin1String("--format"))
            continue;
        const QString value = joined ? files[i].mid(9) : i + 1 < files.size() ? files[i + 1] : QString();
        files.remove(i, joined || i + 1 == files.size() ? 1 : 2);
        format = value == QLatin1String("json")   ? kStandingsJson
                 : value == QLatin1String("csv")  ? kStandingsCsv
                 : value == QLatin1String("text") ? kStandingsText
                                                  : -1;
        if (format < 0)
            return UsageError(kProgram, "standings --format is text, json or csv");
        --i;
    }
    if (files.isEmpty())
        return UsageError(kProgram, "standings needs at least one record");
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
    std::fputs(standings.Format(format).c_str(), stdout);
    return kExitDone;
}

// A fresh token for each remote engine named, as an engines file that --engines reads: each entrant is
// given their own token, and the file is kept where only the organiser reads it.
int Tokens(const QStringList& names) {
    int exitCode = kExitDone;
    if (!ReadSubcommandOptions(names, {"--help", "--version"},
                               kTokensHelp + ExitCodesText({kExitDone, kExitBadUsage}), "tokens", exitCode))
        return exitCode;
    if (names.isEmpty())
        return UsageError(kProgram, "tokens needs the names of the remote engines");
    std::set<QString> seen;
    for (const QString& name : names) {
        const std::string problem = EngineNameProblem(name.toStdString());
        if (name.isEmpty() || name.startsWith(QLatin1String("-")) || !problem.empty() ||
            !seen.insert(name).second) {
            std::fprintf(stderr, "karvelon-match: tokens: %s %s\n", QuotedWord(name.toStdString()).c_str(),
                         name.startsWith(QLatin1String("-")) || name.isEmpty() ? "is no engine's name"
                         : !problem.empty()                                    ? problem.c_str()
                                                                               : "is given twice");
            return kExitBadUsage;
        }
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
    if (!ParseRunOptions(args, options, help, version, error))
        return UsageError(kProgram, error);
    if (help)
        return PrintHelp(UsageText());
    if (version)
        return PrintVersion(kProgram);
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
