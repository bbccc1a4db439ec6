// The match runner's options: one table of them, from which the parser and the usage text are made, and
// the rules between options.
#include "match/options.h"

#include "deals/dealset.h"
#include "engine/remotewire.h"
#include "match/engineentry.h"
#include "record/textformat.h"
#include "rules/dealrules.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

constexpr double kMaxSeconds = 86400;
constexpr qint64 kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kIntMax = std::numeric_limits<int>::max();
constexpr qint64 kMaxCount = 1000000; // of sets, faults, candidates, shards

bool ReadInt(const QString& text, qint64 low, qint64 high, qint64& value) {
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

// A value as the messages echo it: quoted, and cut when it is long.
std::string Quoted(const QString& text) { return QuotedWord(text.toStdString()); }

// One option being read: the arguments and where in them, the option as given and its value once read.
struct CReading {
    CReading(const QStringList& args, CRunOptions& options, std::string& error)
        : m_args(args), m_options(options), m_strError(error) {}

    const QStringList& m_args;
    CRunOptions& m_options;
    std::string& m_strError;
    int m_nAt = 0;     // the option's word; an option that reads words after it moves past them
    QString m_strName; // the option as given, without "=VALUE"
    bool m_bInline = false;
    QString m_strValue;
    qint64 m_nNumber = 0; // a whole number's value
    double m_dNumber = 0; // a number's value
    int m_nMs = 0;        // seconds' value, in milliseconds
    bool m_bHelp = false;
    bool m_bVersion = false;
};

// How an option takes its value: after it as the next word, or as --option=VALUE.
enum OptionKind : int {
    kOptionFlag,    // none
    kOptionWhole,   // a whole number from m_nLow to m_nHigh
    kOptionNumber,  // a number, fractions allowed
    kOptionSeconds, // seconds above 0, at most a day, kept in milliseconds
    kOptionText,    // a text, as given; what it takes may check its form
    kOptionPath,    // a file's or a folder's name, as given, not empty
    kOptionSpecial, // reads what follows it itself: words of its own, or an optional count
};

// What an option changes, which decides whether the record's header keeps it in its command line.
enum OptionRole : int {
    kChangesGames, // kept: another value is another match
    // Left out, so every shard, every number of tables and every resumed run of one match has the same
    // command line: where the record goes, how many tables play, what is printed, when the sequential
    // test stops the run.
    kChangesNoGame,
    kSeatOption, // the seat server's, where remote engines' clients connect: left out too
};

enum UsageGroup : int {
    kGroupEngines,
    kGroupRemote,
    kGroupDeals,
    kGroupClocks,
    kGroupTesting,
    kGroupOptions
};
const char* const kGroupHeadings[] = {
    "Engines, three or more; with more than three every three of them play:",
    "Remote engines, each run by its entrant's karvelon-seat on another machine:",
    "Deals (one of):",
    "Clocks and faults:",
    "Testing an engine:",
    "Options:",
};

struct COption {
    const char* m_szName = nullptr; // null: a line of the usage text only, no option of the run
    const char* m_szAlias = nullptr;
    OptionKind m_nKind = kOptionText;
    bool m_bRepeats = false; // may be given again, each time adding (engines); otherwise given once
    qint64 m_nLow = 0;
    qint64 m_nHigh = 0;
    OptionRole m_nRole = kChangesGames;
    // Keeps the value its kind has read and checked in the options.
    void (*m_pKeep)(CReading& reading) = nullptr;
    // Or takes what its kind cannot check alone (a text of a form of its own, words after it) and keeps
    // it; false with the reading's error.
    bool (*m_pTake)(CReading& reading) = nullptr;
    // A word of the option as the header's command line keeps it; null: as given.
    std::string (*m_pRecorded)(const QString& word, bool optionWord) = nullptr;
    UsageGroup m_nGroup = kGroupOptions;
    // The option as the usage shows it; empty: shown on the line of an option before it; null: on the
    // usage's first lines.
    const char* m_szUsage = nullptr;
    const char* m_szHelp = nullptr; // lines split by '\n'; "{}" is the default
    std::string (*m_pDefault)(const CRunOptions& defaults) = nullptr;
};

std::string WholeSeconds(int ms) { return std::to_string(ms / 1000); }

// A match value of the INFO line: any whole number an int holds, passed on as given.
template <int CTableSettings::*Field>
constexpr COption InfoOption(const char* name, const char* usage = "", const char* help = nullptr,
                             std::string (*defaults)(const CRunOptions&) = nullptr) {
    return {.m_szName = name,
            .m_nKind = kOptionWhole,
            .m_nLow = kIntMin,
            .m_nHigh = kIntMax,
            .m_pKeep = [](CReading& r) { r.m_options.m_table.*Field = static_cast<int>(r.m_nNumber); },
            .m_szUsage = usage,
            .m_szHelp = help,
            .m_pDefault = defaults};
}

// The options in the order of the usage text.
const COption kOptions[] = {
    {.m_szName = "--help",
     .m_szAlias = "-h",
     .m_nKind = kOptionSpecial,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_bHelp = true; }},
    {.m_szName = "--version",
     .m_nKind = kOptionSpecial,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_bVersion = true; }},

    {.m_nGroup = kGroupEngines,
     .m_szUsage = "NAME=PATH",
     .m_szHelp = "the program at PATH, with no arguments (PATH alone: named after the file)"},
    {.m_szName = "--engine",
     .m_nKind = kOptionSpecial,
     .m_bRepeats = true,
     .m_pTake =
         [](CReading& r) {
             if (r.m_bInline) {
                 r.m_strError =
                     "--engine takes its settings as words of their own: --engine name=NAME cmd=PROGRAM";
                 return false;
             }
             CEngineSettings settings;
             return ReadEngineWords(r.m_args, r.m_nAt, settings, r.m_strError) &&
                    AddEngine(settings, kEngineWordsTexts, "--engine", r.m_options.m_engines, r.m_strError);
         },
     .m_pRecorded = [](const QString& word, bool) { return RecordedEngineWord(word); },
     .m_nGroup = kGroupEngines,
     .m_szUsage = "--engine name=NAME cmd=PROGRAM [args=ARGS] [dir=DIR] [env=KEY=VALUE]... [files=PATH]...",
     .m_szHelp = "PROGRAM looked for on PATH when it has no \"/\"; ARGS split into words as\n"
                 "a shell splits them (quotes and backslashes, nothing expanded); DIR the\n"
                 "engine's working folder, where a relative PROGRAM is taken from; env=\n"
                 "added to its environment, as often as needed; files= a file or folder\n"
                 "it reads (weights), fingerprinted with its program and every argument\n"
                 "that names a file, as often as needed"},
    {.m_szName = "--engines",
     .m_nKind = kOptionPath,
     .m_bRepeats = true,
     .m_pTake =
         [](CReading& r) {
             return ReadEnginesFile(r.m_strValue, r.m_options.m_engines, r.m_options.m_vWarnings,
                                    r.m_strError);
         },
     .m_nGroup = kGroupEngines,
     .m_szUsage = "--engines FILE",
     .m_szHelp = "the engines of a JSON file: [{\"name\": N, \"cmd\": P, \"args\": [...],\n"
                 "\"dir\": D, \"env\": {\"KEY\": \"VALUE\"}, \"files\": [...]}, ...]"},

    {.m_nGroup = kGroupRemote,
     .m_szUsage = "--engine name=NAME remote=TOKEN",
     .m_szHelp = "or {\"name\": N, \"remote\": TOKEN} in --engines; tokens are\n"
                 "secrets, best kept in an engines file only its owner reads;\n"
                 "\"karvelon-match tokens NAME...\" prints fresh ones"},
    {.m_szName = "--listen",
     .m_nRole = kSeatOption,
     .m_pKeep = [](CReading& r) { r.m_options.m_strListen = r.m_strValue; },
     .m_nGroup = kGroupRemote,
     .m_szUsage = "--listen HOST:PORT",
     .m_szHelp = "where the seat clients connect (PORT 0: any free port, named)"},
    {.m_szName = "--tls-cert",
     .m_nKind = kOptionPath,
     .m_nRole = kSeatOption,
     .m_pKeep = [](CReading& r) { r.m_options.m_strTlsCert = r.m_strValue; },
     .m_nGroup = kGroupRemote,
     .m_szUsage = "--tls-cert FILE --tls-key FILE",
     .m_szHelp = "TLS with the organiser's certificate and key (PEM); without TLS only\n"
                 "clients of this machine are let in, unless --insecure"},
    {.m_szName = "--tls-key",
     .m_nKind = kOptionPath,
     .m_nRole = kSeatOption,
     .m_pKeep = [](CReading& r) { r.m_options.m_strTlsKey = r.m_strValue; },
     .m_nGroup = kGroupRemote,
     .m_szUsage = ""},
    {.m_szName = "--insecure",
     .m_nKind = kOptionFlag,
     .m_nRole = kSeatOption,
     .m_pKeep = [](CReading& r) { r.m_options.m_bInsecure = true; },
     .m_nGroup = kGroupRemote,
     .m_szUsage = "--insecure",
     .m_szHelp = "without TLS, listen beyond this machine: tokens and games in clear"},
    {.m_szName = "--connect-timeout",
     .m_nKind = kOptionSeconds,
     .m_nRole = kSeatOption,
     .m_pKeep = [](CReading& r) { r.m_options.m_nConnectTimeoutMs = r.m_nMs; },
     .m_nGroup = kGroupRemote,
     .m_szUsage = "--connect-timeout SECONDS",
     .m_szHelp = "how long the remote engines' clients are waited for, at the start and\n"
                 "after a dropped connection; then the engine is withdrawn ({})",
     .m_pDefault = [](const CRunOptions& d) { return WholeSeconds(d.m_nConnectTimeoutMs); }},

    {.m_szName = "--deals",
     .m_nKind = kOptionPath,
     .m_pKeep = [](CReading& r) { r.m_options.m_strDeals = r.m_strValue; },
     .m_nGroup = kGroupDeals,
     .m_szUsage = "--deals FILE",
     .m_szHelp = "plain deal sets (cards.dat format; one set or several in a row)"},
    {.m_szName = "--keys",
     .m_nKind = kOptionPath,
     .m_pKeep = [](CReading& r) { r.m_options.m_strKeys = r.m_strValue; },
     .m_nGroup = kGroupDeals,
     .m_szUsage = "--keys FILE --key K",
     .m_szHelp = "a keyed deal set and its key"},
    {.m_szName = "--key",
     .m_nKind = kOptionWhole,
     .m_nLow = kIntMin,
     .m_nHigh = kIntMax,
     .m_pKeep =
         [](CReading& r) {
             r.m_options.m_nKey = r.m_nNumber;
             r.m_options.m_bHasKey = true;
         },
     // The key opens the deals before they are played: the header says only that one was given.
     .m_pRecorded =
         [](const QString& word, bool optionWord) {
             return optionWord ? word.section(QLatin1Char('='), 0, 0).toStdString() +
                                     (word.contains(QLatin1Char('=')) ? "=*" : "")
                               : std::string("*");
         },
     .m_nGroup = kGroupDeals,
     .m_szUsage = ""},
    {.m_szName = "--seed",
     .m_nKind = kOptionWhole,
     .m_nLow = 0,
     .m_nHigh = std::numeric_limits<quint32>::max(),
     .m_pKeep =
         [](CReading& r) {
             r.m_options.m_nSeed = static_cast<quint32>(r.m_nNumber);
             r.m_options.m_bHasSeed = true;
         },
     .m_nGroup = kGroupDeals,
     .m_szUsage = "--seed S [--sets N]",
     .m_szHelp = "N generated sets of nine deals, seeded S, S+1, ... (N: 1)"},
    {.m_szName = "--sets",
     .m_nKind = kOptionWhole,
     .m_nLow = 1,
     .m_nHigh = kMaxCount,
     .m_pKeep = [](CReading& r) { r.m_options.m_nSets = static_cast<int>(r.m_nNumber); },
     .m_nGroup = kGroupDeals,
     .m_szUsage = ""},

    {.m_szName = "--timeout",
     .m_nKind = kOptionSeconds,
     .m_pKeep = [](CReading& r) { r.m_options.m_table.m_nTimeoutMs = r.m_nMs; },
     .m_nGroup = kGroupClocks,
     .m_szUsage = "--timeout SECONDS",
     .m_szHelp = "time for each answer ({})",
     .m_pDefault = [](const CRunOptions& d) { return WholeSeconds(d.m_table.m_nTimeoutMs); }},
    {.m_szName = "--game-time",
     .m_nKind = kOptionSeconds,
     .m_pKeep = [](CReading& r) { r.m_options.m_table.m_nGameTimeMs = r.m_nMs; },
     .m_nGroup = kGroupClocks,
     .m_szUsage = "--game-time SECONDS",
     .m_szHelp = "each engine's answers in one game, summed (no limit)"},
    {.m_szName = "--increment",
     .m_nKind = kOptionSeconds,
     .m_pKeep = [](CReading& r) { r.m_options.m_table.m_nIncrementMs = r.m_nMs; },
     .m_nGroup = kGroupClocks,
     .m_szUsage = "--increment SECONDS",
     .m_szHelp = "added to an engine's game time after each answer (0)"},
    {.m_szName = "--start-timeout",
     .m_nKind = kOptionSeconds,
     .m_pKeep = [](CReading& r) { r.m_options.m_table.m_nStartTimeoutMs = r.m_nMs; },
     .m_nGroup = kGroupClocks,
     .m_szUsage = "--start-timeout SECONDS",
     .m_szHelp = "the first answer of an engine just started ({})",
     .m_pDefault = [](const CRunOptions& d) { return WholeSeconds(d.m_table.m_nStartTimeoutMs); }},
    {.m_szName = "--max-faults",
     .m_nKind = kOptionWhole,
     .m_nLow = 1,
     .m_nHigh = kMaxCount,
     .m_pKeep = [](CReading& r) { r.m_options.m_nMaxFaults = static_cast<int>(r.m_nNumber); },
     .m_nGroup = kGroupClocks,
     .m_szUsage = "--max-faults N",
     .m_szHelp = "an engine with N faults is withdrawn: its games still to play are\n"
                 "charged to it without playing them (no limit)"},
    {.m_szName = "--keep-going",
     .m_nKind = kOptionFlag,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_bKeepGoing = true; },
     .m_nGroup = kGroupClocks,
     .m_szUsage = "--keep-going",
     .m_szHelp = "play on when an engine fails each of its first three games before its\n"
                 "first answer (otherwise the run stops there, exit 3)"},

    {.m_szName = "--gauntlet",
     .m_nKind = kOptionSpecial,
     .m_pTake =
         [](CReading& r) {
             // The count is optional: a number right after it is the count, and refused as one when it is
             // not a whole number of candidates; any other word is an engine.
             qint64 count = 1;
             bool number = false;
             if (!r.m_bInline && r.m_nAt + 1 < r.m_args.size()) {
                 r.m_args[r.m_nAt + 1].toDouble(&number);
                 if (number)
                     r.m_strValue = r.m_args[++r.m_nAt];
             }
             if ((r.m_bInline || number) && !ReadInt(r.m_strValue, 1, kMaxCount, count)) {
                 r.m_strError = "--gauntlet: " + Quoted(r.m_strValue) +
                                " is not a number of candidates from 1 to " + std::to_string(kMaxCount);
                 return false;
             }
             r.m_options.m_nGauntlet = static_cast<int>(count);
             return true;
         },
     .m_nGroup = kGroupTesting,
     .m_szUsage = "--gauntlet [K]",
     .m_szHelp = "the first K engines (1) are candidates: every three that play hold one\n"
                 "candidate and two of the others"},
    {.m_szName = "--sprt",
     .m_nRole = kChangesNoGame,
     .m_pTake =
         [](CReading& r) {
             CRunOptions& o = r.m_options;
             const int colon = r.m_strValue.indexOf(QLatin1Char(':'));
             o.m_strSprtA = r.m_strValue.left(colon).toStdString();
             o.m_strSprtB = r.m_strValue.mid(colon + 1).toStdString();
             if (colon <= 0 || o.m_strSprtB.empty() || o.m_strSprtA == o.m_strSprtB) {
                 r.m_strError = "--sprt: " + Quoted(r.m_strValue) + " is not A:B with two engines' names";
                 return false;
             }
             o.m_bSprt = true;
             return true;
         },
     .m_nGroup = kGroupTesting,
     .m_szUsage = "--sprt A:B --sprt-delta D [--sprt-alpha a] [--sprt-beta b]",
     .m_szHelp = "stop as soon as the sequential test decides whether engine A scores D\n"
                 "points a deal more than B on the same cards (a, b: 0.05)"},
    {.m_szName = "--sprt-delta",
     .m_nKind = kOptionNumber,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_sprt.m_dDelta = r.m_dNumber; },
     .m_nGroup = kGroupTesting,
     .m_szUsage = ""},
    {.m_szName = "--sprt-alpha",
     .m_nKind = kOptionNumber,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_sprt.m_dAlpha = r.m_dNumber; },
     .m_nGroup = kGroupTesting,
     .m_szUsage = ""},
    {.m_szName = "--sprt-beta",
     .m_nKind = kOptionNumber,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_sprt.m_dBeta = r.m_dNumber; },
     .m_nGroup = kGroupTesting,
     .m_szUsage = ""},
    {.m_szName = "--report-every",
     .m_nKind = kOptionWhole,
     .m_nLow = 1,
     .m_nHigh = 1000000000,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_nReportEvery = static_cast<int>(r.m_nNumber); },
     .m_nGroup = kGroupTesting,
     .m_szUsage = "--report-every N",
     .m_szHelp = "the standings every N games"},

    {.m_szName = "--seatings",
     .m_pTake =
         [](CReading& r) {
             if (r.m_strValue == QLatin1String("rotate"))
                 r.m_options.m_nSeatings = kSeatingsRotate;
             else if (r.m_strValue == QLatin1String("all"))
                 r.m_options.m_nSeatings = kSeatingsAll;
             else {
                 r.m_strError = "--seatings: " + Quoted(r.m_strValue) + " is neither rotate nor all";
                 return false;
             }
             return true;
         },
     .m_szUsage = "--seatings rotate|all",
     .m_szHelp = "three seatings a deal (rotate) or all six orders (all)"},
    {.m_szName = "--concurrency",
     .m_nKind = kOptionWhole,
     .m_nLow = 1,
     .m_nHigh = 256,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_nConcurrency = static_cast<int>(r.m_nNumber); },
     .m_szUsage = "--concurrency N",
     .m_szHelp = "tables playing at once (1)"},
    {.m_szName = "--max-games",
     .m_nKind = kOptionWhole,
     .m_nLow = 1,
     .m_nHigh = kMostMatchGames,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_nMaxGames = r.m_nNumber; },
     .m_szUsage = "--max-games N",
     .m_szHelp = "refuse a run of more games, saying how long it could take ({})",
     .m_pDefault = [](const CRunOptions& d) { return std::to_string(d.m_nMaxGames); }},
    {.m_szName = "--out",
     .m_nKind = kOptionPath,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_strOut = r.m_strValue; },
     .m_szUsage = "--out FILE",
     .m_szHelp = "the record, JSON Lines (match.jsonl)"},
    {.m_szName = "--events",
     .m_nKind = kOptionPath,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_strEvents = r.m_strValue; },
     .m_szUsage = "--events FILE",
     .m_szHelp = "every table's events as JSON Lines while the match runs"},
    {.m_szName = "--resume",
     .m_nKind = kOptionFlag,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_bResume = true; },
     .m_szUsage = "--resume",
     .m_szHelp = "play only the games the record does not hold yet"},
    {.m_szName = "--shard",
     .m_nRole = kChangesNoGame,
     .m_pTake =
         [](CReading& r) {
             const QStringList parts = r.m_strValue.split(QLatin1Char('/'));
             qint64 k = 0, count = 0;
             if (parts.size() != 2 || !ReadInt(parts[1], 1, kMaxCount, count) ||
                 !ReadInt(parts[0], 1, count, k)) {
                 r.m_strError = "--shard: " + Quoted(r.m_strValue) + " is not K/N with 1 <= K <= N";
                 return false;
             }
             r.m_options.m_nShard = static_cast<int>(k);
             r.m_options.m_nShards = static_cast<int>(count);
             return true;
         },
     .m_szUsage = "--shard K/N",
     .m_szHelp = "play only shard K of N (each group's deals dealt round the shards)"},
    {.m_szName = "--logs",
     .m_nKind = kOptionPath,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_table.m_strLogDir = r.m_strValue; },
     .m_szUsage = "--logs DIR",
     .m_szHelp = "each engine's conversation and standard error per table (without it,\n"
                 "only the last lines of an engine's standard error are kept, in memory)"},
    {.m_szName = "--quiet",
     .m_nKind = kOptionFlag,
     .m_nRole = kChangesNoGame,
     .m_pKeep = [](CReading& r) { r.m_options.m_bQuiet = true; },
     .m_szUsage = "--quiet",
     .m_szHelp = "no progress lines"},
    // The match values of the INFO line, on one line of the usage.
    InfoOption<&CTableSettings::m_nRound>(
        "--round", "--round N --total-rounds N --total-games N --advance N --top-score N",
        "the values of the INFO line ({})",
        [](const CRunOptions& d) {
            const CTableSettings& t = d.m_table;
            return std::to_string(t.m_nRound) + ", " + std::to_string(t.m_nTotalRounds) + ", " +
                   std::to_string(t.m_nTotalGames) + ", " + std::to_string(t.m_nAdvance) + ", " +
                   std::to_string(t.m_nTopScore);
        }),
    InfoOption<&CTableSettings::m_nTotalRounds>("--total-rounds"),
    InfoOption<&CTableSettings::m_nTotalGames>("--total-games"),
    InfoOption<&CTableSettings::m_nAdvance>("--advance"),
    InfoOption<&CTableSettings::m_nTopScore>("--top-score"),
    // Read by "karvelon-match standings" itself, not by a run.
    {.m_szUsage = "--mixed", .m_szHelp = "(standings) join records of different matches"},
    {.m_szUsage = "--format FORMAT", .m_szHelp = "(standings) text (the default), json or csv"},
};

constexpr char kUsageOpening[] =
    "usage: karvelon-match [options] ENGINE ENGINE ENGINE [ENGINE...]\n"
    "       karvelon-match standings [--mixed] [--format text|json|csv] RECORD...\n"
    "       karvelon-match tokens NAME...\n"
    "       karvelon-match --version | --help\n";
// Where help begins on a line: after an option that leaves room for it, else on lines of its own.
constexpr std::size_t kHelpColumn = 24;

const COption* FindOption(const QString& name) {
    for (const COption& option : kOptions)
        if (option.m_szName != nullptr &&
            (name == QLatin1String(option.m_szName) ||
             (option.m_szAlias != nullptr && name == QLatin1String(option.m_szAlias))))
            return &option;
    return nullptr;
}

// Reads the option's value as its kind says; false with the reading's error.
bool ReadValue(const COption& option, CReading& r) {
    const std::string name = r.m_strName.toStdString();
    if (option.m_nKind == kOptionSpecial)
        return true;
    if (option.m_nKind == kOptionFlag) {
        if (r.m_bInline)
            r.m_strError = name + " takes no value";
        return !r.m_bInline;
    }
    if (!r.m_bInline) {
        if (r.m_nAt + 1 >= r.m_args.size()) {
            r.m_strError = name + " needs a value";
            return false;
        }
        r.m_strValue = r.m_args[++r.m_nAt];
    }
    bool ok = true;
    switch (option.m_nKind) {
    case kOptionWhole:
        ok = ReadInt(r.m_strValue, option.m_nLow, option.m_nHigh, r.m_nNumber);
        if (!ok)
            r.m_strError = name + ": " + Quoted(r.m_strValue) + " is not a whole number from " +
                           std::to_string(option.m_nLow) + " to " + std::to_string(option.m_nHigh);
        return ok;
    case kOptionNumber:
        r.m_dNumber = r.m_strValue.toDouble(&ok);
        if (!ok)
            r.m_strError = name + ": " + Quoted(r.m_strValue) + " is not a number";
        return ok;
    case kOptionSeconds: {
        const double seconds = r.m_strValue.toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > kMaxSeconds) {
            r.m_strError = name + ": " + Quoted(r.m_strValue) +
                           " is not a number of seconds above 0 and at most " +
                           std::to_string(static_cast<int>(kMaxSeconds));
            return false;
        }
        r.m_nMs = std::max(1, static_cast<int>(seconds * 1000 + 0.5));
        return true;
    }
    case kOptionPath:
        if (r.m_strValue.isEmpty())
            r.m_strError = name + " needs a name, not an empty value";
        return !r.m_strValue.isEmpty();
    default:
        return true;
    }
}

// A word of the command line as the header keeps it.
std::string Recorded(const COption& option, const QString& word, bool optionWord) {
    return option.m_pRecorded != nullptr ? option.m_pRecorded(word, optionWord) : word.toStdString();
}

// The rules between options, once every option is read.
bool CheckTogether(const CRunOptions& o, std::string& error) {
    if (o.m_engines.size() < static_cast<std::size_t>(kSeats)) {
        error = "give at least three engines";
        return false;
    }
    const int sources = !o.m_strDeals.isEmpty() + !o.m_strKeys.isEmpty() + o.m_bHasSeed;
    if (sources != 1) {
        error = "name the deals once: --deals FILE, --keys FILE --key K, or --seed S --sets N";
        return false;
    }
    if (!o.m_strKeys.isEmpty() && !o.m_bHasKey) {
        error = "--keys needs --key";
        return false;
    }
    if (o.m_strKeys.isEmpty() && o.m_bHasKey) {
        error = "--key goes with --keys";
        return false;
    }
    if (!o.m_bHasSeed && o.m_nSets != 1) {
        error = "--sets goes with --seed";
        return false;
    }
    // An increment adds to a game's time; without one it would add to nothing.
    if (o.m_table.m_nIncrementMs > 0 && o.m_table.m_nGameTimeMs == 0) {
        error = "--increment goes with --game-time";
        return false;
    }
    const int engines = static_cast<int>(o.m_engines.size());
    if (o.m_nGauntlet > 0 && engines - o.m_nGauntlet < 2) {
        error = "--gauntlet " + std::to_string(o.m_nGauntlet) + ": " + std::to_string(engines) +
                " engines leave fewer than two to meet the candidates";
        return false;
    }
    if (o.m_bSprt) {
        const std::string settings = CheckSprtSettings(o.m_sprt);
        if (!settings.empty()) {
            error = settings;
            return false;
        }
        int a = -1, b = -1;
        for (int e = 0; e < engines; ++e) {
            if (o.m_engines[e].m_strName == o.m_strSprtA)
                a = e;
            if (o.m_engines[e].m_strName == o.m_strSprtB)
                b = e;
        }
        if (a < 0 || b < 0) {
            error = "--sprt: " + QuotedWord(a < 0 ? o.m_strSprtA : o.m_strSprtB) +
                    " is not an engine of the match";
            return false;
        }
        // Two candidates of a gauntlet never meet.
        if (o.m_nGauntlet > 0 && a < o.m_nGauntlet && b < o.m_nGauntlet) {
            error = "--sprt " + o.m_strSprtA + ":" + o.m_strSprtB +
                    ": two candidates of the gauntlet never play the same cards";
            return false;
        }
    } else if (o.m_sprt.m_dDelta != 0 || o.m_sprt.m_dAlpha != CSprtSettings{}.m_dAlpha ||
               o.m_sprt.m_dBeta != CSprtSettings{}.m_dBeta) {
        error = "--sprt-delta, --sprt-alpha and --sprt-beta go with --sprt A:B";
        return false;
    }
    // A folder not there yet is made when the match starts.
    const QFileInfo logs(o.m_table.m_strLogDir);
    if (!o.m_table.m_strLogDir.isEmpty() && logs.exists() && !logs.isDir()) {
        error = "--logs: " + Quoted(o.m_table.m_strLogDir) + " is not a folder";
        return false;
    }
    return true;
}

// Remote engines and the seat server's options go together; where the server listens is checked when it
// starts to listen.
bool CheckSeatOptions(CRunOptions& o, std::string& error) {
    const bool remote = std::any_of(o.m_engines.begin(), o.m_engines.end(),
                                    [](const CEngineEntry& engine) { return engine.IsRemote(); });
    if (remote && o.m_strListen.isEmpty()) {
        error = "remote engines need --listen HOST:PORT, where their seat clients connect";
        return false;
    }
    if (!remote && (!o.m_strListen.isEmpty() || !o.m_strTlsCert.isEmpty() || !o.m_strTlsKey.isEmpty() ||
                    o.m_bInsecure)) {
        error = "--listen, --tls-cert, --tls-key and --insecure are for remote engines "
                "(--engine name=NAME remote=TOKEN), and none is given";
        return false;
    }
    if (!remote)
        return true;
    if (o.m_strTlsCert.isEmpty() != o.m_strTlsKey.isEmpty()) {
        error = "TLS needs both --tls-cert FILE and --tls-key FILE";
        return false;
    }
    // Read when the server starts: a FIFO there would hold the run before it listens.
    for (const auto& [option, path] :
         {std::pair{"--tls-cert", o.m_strTlsCert}, std::pair{"--tls-key", o.m_strTlsKey}})
        if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
            error = std::string(option) + ": " + Quoted(path) + " is not a regular file";
            return false;
        }
    if (!ListenAddress(o.m_strListen, o.m_strListenHost, o.m_nListenPort)) {
        error =
            "--listen: " + Quoted(o.m_strListen) +
            " is not HOST:PORT (an address of this machine, localhost or *, and a port; 0 for any free one)";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> RunOptionNames() {
    std::vector<std::string> names;
    for (const COption& option : kOptions)
        if (option.m_szName != nullptr)
            names.push_back(option.m_szName);
    return names;
}

std::string UsageText() {
    const CRunOptions defaults;
    std::string out = kUsageOpening;
    int group = -1;
    for (const COption& option : kOptions) {
        if (option.m_szUsage == nullptr || *option.m_szUsage == 0)
            continue;
        if (option.m_nGroup != group)
            out += std::string(kGroupHeadings[group = option.m_nGroup]) + "\n";
        std::string line = "  " + std::string(option.m_szUsage);
        line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                          : "\n" + std::string(kHelpColumn, ' ');
        for (const char* help = option.m_szHelp; *help != 0; ++help)
            if (*help == '{' && help[1] == '}' && option.m_pDefault != nullptr) {
                line += option.m_pDefault(defaults);
                ++help;
            } else {
                line += *help == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, *help);
            }
        out += line + "\n";
    }
    return out + ExitCodesText({kExitDone, kExitBadUsage, kExitNoEngine, kExitNotWritten, kExitStopped});
}

bool ParseRunOptions(const QStringList& args, CRunOptions& o, bool& help, std::string& error) {
    bool version = false;
    return ParseRunOptions(args, o, help, version, error);
}

bool ParseRunOptions(const QStringList& args, CRunOptions& o, bool& help, bool& version, std::string& error) {
    help = false;
    version = false;
    CReading r(args, o, error);
    std::vector<const COption*> given;
    for (; r.m_nAt < args.size(); ++r.m_nAt) {
        const int first = r.m_nAt;
        const QString& word = args[first];
        const bool optionWord = word.startsWith(QLatin1String("--")) && word != QLatin1String("--");
        const int equals = optionWord ? word.indexOf(QLatin1Char('=')) : -1;
        r.m_bInline = equals > 0;
        r.m_strName = r.m_bInline ? word.left(equals) : word;
        r.m_strValue = r.m_bInline ? word.mid(equals + 1) : QString();
        const COption* option = FindOption(r.m_strName);
        // Any other word is an engine: NAME=PATH, or PATH.
        if (!optionWord && option == nullptr) {
            if (!AddEnginePath(word, o.m_engines, error))
                return false;
            o.m_vArguments.push_back(word.toStdString());
            continue;
        }
        if (option == nullptr) {
            error = UnknownOption(r.m_strName.toStdString(), RunOptionNames());
            return false;
        }
        // A value given twice would silently replace the first.
        if (option->m_nKind != kOptionFlag && !option->m_bRepeats) {
            if (std::find(given.begin(), given.end(), option) != given.end()) {
                error = std::string(option->m_szName) + " is given twice";
                return false;
            }
            given.push_back(option);
        }
        if (!ReadValue(*option, r) || (option->m_pTake != nullptr && !option->m_pTake(r)))
            return false;
        if (option->m_pKeep != nullptr)
            option->m_pKeep(r);
        if (r.m_bHelp || r.m_bVersion) {
            help = r.m_bHelp;
            version = r.m_bVersion;
            return true;
        }
        if (option->m_nRole == kChangesGames)
            for (int j = first; j <= r.m_nAt; ++j)
                o.m_vArguments.push_back(Recorded(*option, args[j], j == first));
    }
    return CheckTogether(o, error) && CheckSeatOptions(o, error);
}

CMatchPlan MatchPlan(const CRunOptions& o, int sets) {
    const int engines = static_cast<int>(o.m_engines.size());
    if (o.m_nGauntlet > 0)
        return CMatchPlan(CEngineGroups(engines, o.m_nGauntlet), sets, o.m_nSeatings);
    return CMatchPlan(engines, sets, o.m_nSeatings);
}

namespace {

// The answers a game can ask of its engines: the auction's bids, then every card played on its own, each
// followed by two passes.
constexpr long long kMostAnswers = kAuctionBids + static_cast<long long>(kSeats) * kPackSize;

// The longest a game can last at the clocks' limits: each answer its whole --timeout, and with
// --game-time no longer than the three engines' whole time and the increments of every answer.
double LongestGameSeconds(const CTableSettings& t) {
    double ms = static_cast<double>(kMostAnswers) * t.m_nTimeoutMs;
    if (t.m_nGameTimeMs > 0)
        ms = std::min(ms, static_cast<double>(kSeats) * t.m_nGameTimeMs +
                              static_cast<double>(kMostAnswers) * t.m_nIncrementMs);
    return ms / 1000.0;
}

// A long time in the largest unit that still counts more than one or two of it.
std::string LongTime(double seconds) {
    constexpr double kDay = 86400, kYear = 365.25 * kDay;
    return seconds < 2 * 3600    ? Printf("%.0f minutes", std::max(1.0, seconds / 60))
           : seconds < 2 * kDay  ? Printf("%.0f hours", seconds / 3600)
           : seconds < 2 * kYear ? Printf("%.0f days", seconds / kDay)
                                 : Printf("%.0f years", seconds / kYear);
}

} // namespace

std::string MatchSizeProblem(const CRunOptions& o, const CMatchPlan& plan) {
    const long long games = plan.GameCount();
    const long long deals = static_cast<long long>(plan.Sets()) * kDealsPerSet;
    auto count = [](long long n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    const std::string match = count(games, "game") + " (" +
                              count(static_cast<long long>(o.m_engines.size()), "engine") + ", " +
                              count(plan.Sets(), "deal set") + ", " + count(plan.Seatings(), "seating") + ")";
    if (games > kMostMatchGames)
        return "the match has " + match + ": a record numbers at most " + std::to_string(kMostMatchGames) +
               "; play fewer engines or deal sets";
    const std::string shard = std::to_string(o.m_nShard) + "/" + std::to_string(o.m_nShards);
    const long long run = plan.ShardGameCount(o.m_nShard, o.m_nShards);
    // Deal d's group g is in shard (d + g) mod N + 1: the sums 0 .. D + G - 2 fill the first D + G - 1.
    if (run == 0) {
        const long long filled = std::min<long long>(o.m_nShards, deals + plan.GroupCount() - 1);
        return "--shard " + shard + ": this shard holds none of the match's " + std::to_string(games) +
               " games: they fill shards 1 to " + std::to_string(filled) + " of a split in " +
               std::to_string(o.m_nShards);
    }
    if (run <= o.m_nMaxGames)
        return {};
    const int tables = std::max(1, o.m_nConcurrency);
    return (o.m_nShards > 1 ? "shard " + shard + " has " + std::to_string(run) + " of the match's " + match
                            : "the match has " + match) +
           ", more than --max-games " + std::to_string(o.m_nMaxGames) + " allows: at the clocks' limits it " +
           "could take " + LongTime(static_cast<double>(run) * LongestGameSeconds(o.m_table) / tables) +
           " on " + std::to_string(tables) + (tables == 1 ? " table" : " tables") + "; give --max-games " +
           std::to_string(run) + " to play it all the same";
}

bool ListenAddress(const QString& text, QString& host, quint16& port) {
    // Port 0 is let through as any free port, which the wire's own reading of an address refuses.
    if (text.endsWith(QLatin1String(":0")) && SplitHostPort(text.chopped(1) + QLatin1Char('1'), host, port)) {
        port = 0;
        return true;
    }
    return SplitHostPort(text, host, port);
}
