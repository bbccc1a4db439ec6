// The match runner's command line: its options, read from one table that also makes the usage text.
#pragma once

#include "cli/commandline.h"
#include "match/plan.h"
#include "match/sprt.h"
#include "match/table.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// How long remote engines' seat clients are waited for: at the start, and after a dropped connection.
inline constexpr int kConnectTimeoutMs = 300000;
// The most games a run plays unless --max-games allows more: at a second a game, four months on one
// table, so a field or a set count mistyped is caught before it is begun.
inline constexpr long long kDefaultMaxGames = 10000000;
// A record numbers a match's games with an int.
inline constexpr long long kMostMatchGames = 2147483647;

struct CRunOptions {
    std::vector<CEngineEntry> m_engines;
    SeatingMode m_nSeatings = kSeatingsRotate;
    QString m_strDeals; // --deals: a plain deal set
    QString m_strKeys;  // --keys with --key: a keyed deal set
    qint64 m_nKey = 0;
    bool m_bHasKey = false;
    bool m_bHasSeed = false; // --seed S --sets N: N generated sets, seeded S, S+1, ...
    quint32 m_nSeed = 1;
    int m_nSets = 1;
    int m_nConcurrency = 1;
    long long m_nMaxGames = kDefaultMaxGames; // --max-games: a run of more games is refused
    QString m_strOut = QStringLiteral("match.jsonl");
    QString m_strEvents; // --events: every table's events as JSON Lines while the match runs; empty: none
    bool m_bResume = false;
    int m_nShard = 1; // --shard K/N
    int m_nShards = 1;
    int m_nMaxFaults = 0; // --max-faults: faults that withdraw an engine; 0: none do
    // --keep-going: an engine that fails each of its first games before its first answer does not stop
    // the run.
    bool m_bKeepGoing = false;
    int m_nGauntlet = 0;  // --gauntlet K: the first K engines are candidates; 0: a round robin of triples
    bool m_bSprt = false; // --sprt A:B: stop once the sequential test decides whether A beats B
    std::string m_strSprtA;
    std::string m_strSprtB;
    CSprtSettings m_sprt;
    int m_nReportEvery = 0; // --report-every N: the standings every N games; 0: only at the end
    bool m_bQuiet = false;
    CTableSettings m_table; // clocks, INFO values, log folder
    // The seat server, for remote engines: --listen HOST:PORT (read into host and port), TLS, and how
    // long clients are waited for.
    QString m_strListen;
    QString m_strListenHost;
    quint16 m_nListenPort = 0;
    QString m_strTlsCert;
    QString m_strTlsKey;
    bool m_bInsecure = false;
    int m_nConnectTimeoutMs = kConnectTimeoutMs;
    // What is worth saying before the match begins (an engines file with tokens others may read).
    std::vector<std::string> m_vWarnings;
    // The command line as the record's header keeps it: without the options that change no game, and
    // with the deal key and the engines' environment values hidden.
    std::vector<std::string> m_vArguments;
};

// The usage text, for --help and after a bad option.
std::string UsageText();
// The name of every option a run takes, in the order of the usage text.
std::vector<std::string> RunOptionNames();

// Reads the arguments after the program name. False with `error` set for anything it cannot take,
// engines that cannot be run included; `help` is set for --help and -h, `version` for --version.
bool ParseRunOptions(const QStringList& args, CRunOptions& options, bool& help, bool& version,
                     std::string& error);
bool ParseRunOptions(const QStringList& args, CRunOptions& options, bool& help, std::string& error);

// The plan of the match the options name: a gauntlet or a round robin of triples.
CMatchPlan MatchPlan(const CRunOptions& options, int sets);
// Why the run of `plan` the options ask for is not begun: a match of more games than a record numbers,
// a shard that holds none of its games, or more games than --max-games with an estimate of their time at
// the clocks' limits; empty when it can be played.
std::string MatchSizeProblem(const CRunOptions& options, const CMatchPlan& plan);

// --listen's HOST:PORT, with port 0 for any free port; false when it is not of that form.
bool ListenAddress(const QString& text, QString& host, quint16& port);
