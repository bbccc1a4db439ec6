// The runner held to what it can do: matches of any size planned in no memory (under a limit on the
// program's memory) and refused past --max-games with an estimate of their time, or past what a record
// numbers; records, events and logs written only into regular files, never waited on; a record that cannot
// be written after games were played; options and engine names refused for what they are, with the value
// echoed short; and standings that fit names of any length.
#include "cli/commandline.h"
#include "match/options.h"
#include "match/runtest.h"
#include "match/standings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's address space in the memory runs: a few times what a small match takes, far below what a
// plan built whole took (a 300-engine plan: over 2 GB). The sanitizers' shadow memory cannot run under
// such a limit, so their build runs the same matches without it.
constexpr long long kMemoryLimit = 512LL << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitMemory = false;
#elif defined(__has_feature)
constexpr bool kLimitMemory = !__has_feature(address_sanitizer);
#else
constexpr bool kLimitMemory = true;
#endif

QString SamplePath() { return QStringLiteral(SAMPLE_ENGINE_PATH); }

// An engines file of `count` sample engines, e0000, e0001, ...
QStringList ManyEngines(const CMatchFolder& folder, int count) {
    QJsonArray engines;
    for (int i = 0; i < count; ++i)
        engines.append(QJsonObject{{"name", QStringLiteral("e%1").arg(i, 4, 10, QLatin1Char('0'))},
                                   {"cmd", SamplePath()}});
    folder.Write(QStringLiteral("engines.json"), QJsonDocument(engines).toJson().toStdString());
    return {QStringLiteral("--engines"), folder.Path(QStringLiteral("engines.json"))};
}

// Runs karvelon-match under the memory limit; with `stopAtFirstGame` it is stopped with TERM as soon as
// it reports its first game (--report-every 1), as an operator stops a run.
CRun RunLimited(const QStringList& args, const QString& folder, bool stopAtFirstGame) {
    QProcess process;
    process.setWorkingDirectory(folder);
    if (kLimitMemory)
        process.start(QStringLiteral("prlimit"),
                      QStringList{QStringLiteral("--as=%1").arg(kMemoryLimit), QStringLiteral("--"),
                                  QStringLiteral(MATCH_PATH)} +
                          args);
    else
        process.start(QStringLiteral(MATCH_PATH), args);
    CRun run;
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (stopAtFirstGame && !out.contains("Standings after") && clock.elapsed() < 120000 &&
           process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    if (stopAtFirstGame)
        process.terminate();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "karvelon-match did not end";
    }
    run.m_nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.m_strOut = (out + process.readAllStandardOutput()).toStdString();
    run.m_strErr = process.readAllStandardError().toStdString();
    return run;
}

struct CSizeCase {
    const char* m_szName;
    int m_nEngines; // sample engines, from an engines file when more than three
    QStringList m_args;
    int m_nExit;
    std::string m_strSays; // on standard error when refused; in the standings of a stopped run
};

class MatchSize : public ::testing::TestWithParam<CSizeCase> {};

// A field of 300 engines and a million seeded sets are planned without memory and play their first games;
// stopped, the standings count the match's games without walking them. Too large a match is refused
// before anything is made for it, with its size and what it could take.
TEST_P(MatchSize, PlannedInNoMemoryOrRefusedUpFront) {
    const CSizeCase& c = GetParam();
    CMatchFolder folder;
    const QStringList engines =
        c.m_nEngines > 3 ? ManyEngines(folder, c.m_nEngines) : SampleEngines({"a", "b", "c"});
    const bool stops = c.m_nExit == kExitStopped;
    const CRun run = RunLimited(QStringList{"--quiet", "--out", "m.jsonl"} + c.m_args +
                                    (stops ? QStringList{"--report-every", "1"} : QStringList()) + engines,
                                folder.Path(QString()), stops);
    ASSERT_EQ(run.m_nExit, c.m_nExit) << run.m_strErr;
    if (!stops) {
        EXPECT_EQ(run.m_strErr, "karvelon-match: " + c.m_strSays + "\n");
        EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("m.jsonl"))));
        return;
    }
    EXPECT_NE(run.m_strOut.find("Stopped: the record holds every game finished so far."), std::string::npos)
        << run.m_strOut;
    EXPECT_NE(run.m_strOut.find(c.m_strSays), std::string::npos) << run.m_strOut;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MatchSize,
    ::testing::Values(
        CSizeCase{"ThreeHundredEngines",
                  300,
                  {"--seed", "1", "--max-games", "200000000"},
                  kExitStopped,
                  "of the match's 120287700 games"},
        CSizeCase{"AMillionSets",
                  3,
                  {"--seed", "1", "--sets", "1000000", "--max-games", "27000000"},
                  kExitStopped,
                  "of the match's 27000000 games"},
        CSizeCase{
            "AThousandEngines",
            1000,
            {"--seed", "1"},
            kExitBadUsage,
            "the match has 4486509000 games (1000 engines, 1 deal set, 3 seatings): a record numbers at "
            "most 2147483647; play fewer engines or deal sets"},
        CSizeCase{"PastTheLimit",
                  300,
                  {"--seed", "1"},
                  kExitBadUsage,
                  "the match has 120287700 games (300 engines, 1 deal set, 3 seatings), more than "
                  "--max-games 10000000 allows: at the clocks' limits it could take 9434 years on 1 table; "
                  "give --max-games 120287700 to play it all the same"},
        // 13500000 games of at most 6 s each (three game times of 2 s) over 4 tables.
        CSizeCase{"AShardPastTheLimit",
                  3,
                  {"--seed", "1", "--sets", "1000000", "--shard", "1/2", "--timeout", "1", "--game-time", "2",
                   "--concurrency", "4"},
                  kExitBadUsage,
                  "shard 1/2 has 13500000 of the match's 27000000 games (3 engines, 1000000 deal sets, 3 "
                  "seatings), more than --max-games 10000000 allows: at the clocks' limits it could take 234 "
                  "days on 4 tables; give --max-games 13500000 to play it all the same"},
        CSizeCase{"AnEmptyShard",
                  3,
                  {"--seed", "1", "--shard", "29/30"},
                  kExitBadUsage,
                  "--shard 29/30: this shard holds none of the match's 27 games: they fill shards 1 to 9 of "
                  "a split in 30"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

struct COutputCase {
    const char* m_szName;
    const char* m_szOption; // --out or --events
    const char* m_szTarget; // made by the case; "/dev/..." as it is
    std::string m_strSays;
};

class RunOutput : public ::testing::TestWithParam<COutputCase> {};

// What is no regular file is refused at once, never opened to wait for a reader or replaced.
TEST_P(RunOutput, RefusesWhatIsNoFile) {
    const COutputCase& c = GetParam();
    CMatchFolder folder;
    const QString target = QString::fromLatin1(c.m_szTarget);
    const QString path = target.startsWith(QLatin1Char('/')) ? target : folder.Path(target);
    bool made = true;
    if (target == QLatin1String("pipe"))
        made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    else if (target == QLatin1String("folder"))
        made = QDir().mkpath(path);
    else if (target == QLatin1String("dangling"))
        made = QFile::link(QStringLiteral("gone.jsonl"), path);
    ASSERT_TRUE(made);
    struct stat before = {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
    const CRun run =
        RunMatch(QStringList{"--seed", "1", "--quiet", c.m_szOption, target} + SampleEngines({"a", "b", "c"}),
                 folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, kExitBadUsage) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find(c.m_strSays), std::string::npos) << run.m_strErr;
    struct stat after = {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "what the name held was replaced";
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl"))));
}

INSTANTIATE_TEST_SUITE_P(
    Names, RunOutput,
    ::testing::Values(
        COutputCase{"RecordOnADevice", "--out", "/dev/full", "/dev/full is a device, not a file"},
        COutputCase{"RecordOnNull", "--out", "/dev/null", "/dev/null is a device, not a file"},
        COutputCase{"RecordOnAFifo", "--out", "pipe", "pipe is a FIFO (a named pipe), not a file"},
        COutputCase{"RecordOnAFolder", "--out", "folder", "folder is a folder"},
        COutputCase{"RecordOnALinkToNothing", "--out", "dangling", "dangling is a link to nothing"},
        COutputCase{"EventsOnADevice", "--events", "/dev/full",
                    "--events: /dev/full is a device, not a file"},
        COutputCase{"EventsOnAFifo", "--events", "pipe",
                    "--events: pipe is a FIFO (a named pipe), not a file"},
        COutputCase{"EventsOnAFolder", "--events", "folder", "--events: folder is a folder"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

// A link is followed to the record it names; a name of 250 characters takes a record, which goes on; logs
// whose names hold FIFOs are not written, and the match plays on.
TEST(RunOutput, WritesThroughLinksLongNamesAndPastFifos) {
    CMatchFolder folder;
    const QStringList engines = SampleEngines({"a", "b", "c"});
    const QStringList oneDeal = {"--seed", "1", "--shard", "1/9", "--quiet"};
    folder.Write(QStringLiteral("kept.jsonl"), "");
    ASSERT_TRUE(QFile::link(QStringLiteral("kept.jsonl"), folder.Path(QStringLiteral("link.jsonl"))));
    CRun run = RunMatch(oneDeal + QStringList{"--out", "link.jsonl"} + engines, folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_TRUE(QFileInfo(folder.Path(QStringLiteral("link.jsonl"))).isSymLink());
    EXPECT_EQ(Count(folder.Read(QStringLiteral("kept.jsonl")), "\"game\":"), 3);

    const QString longName = QString(246, QLatin1Char('r')) + QStringLiteral(".rec");
    for (const QStringList& more : {QStringList(), QStringList{"--resume"}}) {
        run = RunMatch(oneDeal + QStringList{"--out", longName} + more + engines, folder.Path(QString()));
        ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    }
    EXPECT_EQ(Count(folder.Read(longName), "\"game\":"), 3);

    const QString logs = folder.Path(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(logs));
    for (const char* name : {"table1-a.log", "table1-a.stderr.log", "table1-b.log", "table1-b.stderr.log"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(logs).filePath(QLatin1String(name))).constData(), 0600), 0);
    run = RunMatch(oneDeal + QStringList{"--out", "logged.jsonl", "--logs", "logs"} + engines,
                   folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_EQ(Count(folder.Read(QStringLiteral("logged.jsonl")), "\"game\":"), 3);
    struct stat fifo = {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(QDir(logs).filePath(QStringLiteral("table1-a.log"))).constData(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
    EXPECT_FALSE(folder.Read(QStringLiteral("logs/table1-c.log")).empty()) << "the other engine's log";
}

// A record that cannot take another line once games are played (here a file size limit, as a full disk)
// ends the run with 6, the games before kept; --resume goes on from them.
TEST(RunOutput, AWriteFailureAfterGamesWerePlayed) {
    CMatchFolder folder;
    const QStringList args =
        QStringList{"--seed", "1", "--shard", "1/9", "--quiet"} + SampleEngines({"a", "b", "c"});
    ASSERT_EQ(RunMatch(args + QStringList{"--out", "whole.jsonl"}, folder.Path(QString())).m_nExit, 0);
    const std::string whole = folder.Read(QStringLiteral("whole.jsonl"));
    // The header and the first game: the second game's line no longer fits.
    const std::size_t fits = whole.find('\n', whole.find('\n') + 1) + 1;
    QProcess process;
    process.setWorkingDirectory(folder.Path(QString()));
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{"-c", "trap '' XFSZ; exec prlimit --fsize=$0 -- \"$@\"",
                              QString::number(fits + 5), QStringLiteral(MATCH_PATH), "--out", "cut.jsonl"} +
                      args);
    ASSERT_TRUE(process.waitForFinished(300000));
    const std::string said = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), kExitNotWritten) << said;
    EXPECT_EQ(said,
              "karvelon-match: cut.jsonl: the record could not be written: File too large; it holds the "
              "games written before, and --resume goes on from them\n");
    EXPECT_EQ(Count(folder.Read(QStringLiteral("cut.jsonl")), "\"game\":"), 1);
    const CRun resumed =
        RunMatch(args + QStringList{"--out", "cut.jsonl", "--resume"}, folder.Path(QString()));
    ASSERT_EQ(resumed.m_nExit, 0) << resumed.m_strErr;
    EXPECT_EQ(GameLines(WithoutTimes(folder.Read(QStringLiteral("cut.jsonl")))),
              GameLines(WithoutTimes(whole)));
}

// A file that holds something else than a record is not taken for one.
TEST(RunOutput, ARecordOnlyWhereARecordIs) {
    CMatchFolder folder;
    folder.Write(QStringLiteral("README"), "# notes\n");
    const CRun run = RunMatch(QStringList{"--seed", "1", "--out", "README"} + SampleEngines({"a", "b", "c"}),
                              folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, kExitBadUsage);
    EXPECT_EQ(
        run.m_strErr,
        "karvelon-match: README is not a match record: name another --out (the file is left as it is)\n");
    EXPECT_EQ(folder.Read(QStringLiteral("README")), "# notes\n");
}

struct COptionCase {
    const char* m_szName;
    QStringList m_args;    // after three engines and --seed 1
    std::string m_strSays; // empty: taken
};

class RunOptionRefusal : public ::testing::TestWithParam<COptionCase> {};

TEST_P(RunOptionRefusal, SaysWhatTheOptionTakes) {
    const COptionCase& c = GetParam();
    CRunOptions options;
    bool help = false;
    std::string error;
    const bool read =
        ParseRunOptions(QStringList{"--seed", "1", "a=/bin/true", "b=/bin/true", "c=/bin/true"} + c.m_args,
                        options, help, error);
    EXPECT_EQ(read, c.m_strSays.empty()) << error;
    EXPECT_EQ(error, c.m_strSays);
}

const QString kLong = QString(1 << 20, QLatin1Char('9'));
const std::string kEcho = "\"" + std::string(64, '9') + "...\"";
const QString kName64 = QString(64, QChar(0x724C)); // 64 Chinese characters, 192 bytes

INSTANTIATE_TEST_SUITE_P(
    Table, RunOptionRefusal,
    ::testing::Values(
        COptionCase{"SecondsPastADay",
                    {"--timeout", "90000"},
                    "--timeout: \"90000\" is not a number of seconds above 0 and at most 86400"},
        COptionCase{"NoCandidates",
                    {"--gauntlet", "0"},
                    "--gauntlet: \"0\" is not a number of candidates from 1 to 1000000"},
        COptionCase{"HalfACandidate",
                    {"--gauntlet", "1.5", "d=/bin/true"},
                    "--gauntlet: \"1.5\" is not a number of candidates from 1 to 1000000"},
        COptionCase{"NegativeCandidatesInline",
                    {"--gauntlet=-2"},
                    "--gauntlet: \"-2\" is not a number of candidates from 1 to 1000000"},
        COptionCase{"GauntletBeforeAnEngine", {"--gauntlet", "d=/bin/true"}, ""},
        COptionCase{
            "UnknownEngineSetting",
            {"--engine", "name=x", "cmd=/bin/true", "foo=bar"},
            "--engine: \"foo=bar\": \"foo=\" is not a setting of an engine (name, cmd, args, dir, env, "
            "remote, files), nor is it NAME=PATH with a file"},
        COptionCase{"EngineAfterEngineWords", {"--engine", "name=x", "cmd=/bin/true", "d=/bin/true"}, ""},
        COptionCase{"SeedTwice", {"--seed", "2"}, "--seed is given twice"},
        COptionCase{"TimeoutTwice", {"--timeout", "5", "--timeout=6"}, "--timeout is given twice"},
        COptionCase{"FlagTwice", {"--quiet", "--quiet"}, ""},
        COptionCase{"EmptyOut", {"--out", ""}, "--out needs a name, not an empty value"},
        COptionCase{"EmptyLogs", {"--logs="}, "--logs needs a name, not an empty value"},
        COptionCase{"HugeValue",
                    {"--timeout", kLong},
                    "--timeout: " + kEcho + " is not a number of seconds above 0 and at most 86400"},
        COptionCase{"HugeOption", {"--" + kLong}, "unknown option --" + std::string(62, '9') + "..."},
        COptionCase{
            "LineBreakInAName",
            {"x\ny=/bin/true"},
            "the engine name \"x\\ny\" holds a character that is not printable (a line break, a tab, a "
            "NUL or another control): give it a name of at most 64 printable characters"},
        COptionCase{
            "TabInAName",
            {"--engine", "name=x\ty", "cmd=/bin/true"},
            "--engine: the engine name \"x\\ty\" holds a character that is not printable (a line break, "
            "a tab, a NUL or another control): give it a name of at most 64 printable characters"},
        COptionCase{
            "LongName",
            {QString(65, QLatin1Char('n')) + "=/bin/true"},
            "the engine name \"" + std::string(64, 'n') +
                "...\" is longer than 64 characters: give it a name of at most 64 printable characters"},
        COptionCase{"LongestName", {kName64 + "=/bin/true"}, ""},
        COptionCase{
            "ControlInARemoteName",
            {"--listen", "127.0.0.1:0", "--engine", "name=a\rb", "remote=0123456789abcdef0123456789abcdef"},
            "--engine: the engine name \"a\\rb\" holds a character that is not printable (a line break, "
            "a tab, a NUL or another control): give it a name of at most 64 printable characters"},
        COptionCase{"CertificateOnADevice",
                    {"--listen", "127.0.0.1:0", "--engine", "name=r",
                     "remote=0123456789abcdef0123456789abcdef", "--tls-cert", "/dev/null", "--tls-key",
                     "/dev/null"},
                    "--tls-cert: \"/dev/null\" is not a regular file"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

// What only an engines file can hold: a NUL inside a name, and a program's path of a megabyte.
TEST(RunOptionRefusal, WhatAnEnginesFileHolds) {
    CMatchFolder folder;
    const std::string file =
        "--engines " + folder.Path(QStringLiteral("engines.json")).toStdString() + ", engine 1: ";
    const std::pair<std::string, std::string> cases[] = {
        {R"([{"name": "x\u0000y", "cmd": "/bin/true"}])",
         file + "the engine name \"x\\x00y\" holds a character that is not printable (a line break, a tab, a "
                "NUL or another control): give it a name of at most 64 printable characters"},
        {R"([{"name": "x", "cmd": "/)" + std::string(1 << 20, 'p') + R"("}])",
         "engine x: \"/" + std::string(63, 'p') + "...\" is longer than a path can be (4096 bytes)"},
    };
    for (const auto& [json, says] : cases) {
        folder.Write(QStringLiteral("engines.json"), json);
        CRunOptions options;
        bool help = false;
        std::string error;
        EXPECT_FALSE(ParseRunOptions(
            QStringList{"--seed", "1", "--engines", folder.Path(QStringLiteral("engines.json"))}, options,
            help, error));
        EXPECT_EQ(error, says);
    }
}

// Standings of engines with names far longer than a runner gives (records from elsewhere): every line
// whole, as JSON and CSV have them.
TEST(LongNames, StandingsLinesWhole) {
    const std::string names[kSeats] = {std::string(200, 'a'), std::string(150, 'b'), std::string(64, 'c')};
    CStandings standings;
    for (int seating = 0; seating < kSeats; ++seating) {
        CGameRecord game;
        game.m_nGame = seating;
        game.m_nSeating = seating;
        game.m_nDeclarer = 0;
        int order[kSeats];
        SeatingOrder(seating, order);
        for (int s = 0; s < kSeats; ++s) {
            game.m_aEngines[s] = names[order[s]];
            game.m_aScores[s] = order[s] == 0 ? 600 : -300;
        }
        standings.Add(game);
    }
    const std::string text = standings.Format();
    std::istringstream lines(text);
    int rows = 0, pairs = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with("  none"))
            ++rows;
        if (line.find(" vs ") != std::string::npos) {
            ++pairs;
            EXPECT_TRUE(line.ends_with(" beats " + names[1]) || line.ends_with(" beats " + names[2]) ||
                        line.ends_with("no clear difference"))
                << line;
        }
    }
    EXPECT_EQ(rows, 3) << text;
    EXPECT_EQ(pairs, 3) << text;
    for (const std::string& name : names)
        EXPECT_NE(text.find(name + " "), std::string::npos);
    EXPECT_NE(text.find(names[0] + " vs " + names[1]), std::string::npos) << text;
}

// Records of two splits whose common multiple no counting shard by shard can reach: their missing games
// and shards are named all the same.
TEST(Coverage, MissingGamesOfSplitsFarApart) {
    CMatchFolder folder;
    const QStringList engines = SampleEngines({"a", "b", "c"});
    for (const char* shard : {"2/999983", "3/999979"}) {
        const CRun run =
            RunMatch(QStringList{"--seed", "1", "--quiet", "--shard", shard, "--out",
                                 QStringLiteral("shard-%1.jsonl").arg(QLatin1String(shard).left(1))} +
                         engines,
                     folder.Path(QString()));
        ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    }
    const CRun run =
        RunMatch({"standings", "--format", "json", "shard-2.jsonl", "shard-3.jsonl"}, folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    const QJsonObject match =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.m_strOut)).object()["match"].toObject();
    EXPECT_EQ(match["missing"].toInt(), 21);
    // Deals 0 and 3 to 8 are missing, three games each, in shards 1 and 4 to 9 of either split.
    std::map<std::pair<int, int>, int> lacks;
    for (const QJsonValue& lack : match["missing_by_shard"].toArray()) {
        const QJsonArray shard = lack.toObject()["shard"].toArray();
        lacks[{shard[1].toInt(), shard[0].toInt()}] = lack.toObject()["lacks"].toInt();
    }
    std::map<std::pair<int, int>, int> expected;
    for (int split : {999979, 999983})
        for (int shard : {1, 4, 5, 6, 7, 8, 9})
            expected[{split, shard}] = 3;
    EXPECT_EQ(lacks, expected);
    EXPECT_EQ(match["missing_ranges"].toArray().size(), 2);
}

// A decided shard's games are not missing, though they come between missing ones: the runs walked past
// them, as far as the last missing game.
TEST(Coverage, DecidedShardsBetweenMissingGames) {
    CMatchFolder folder;
    const QStringList engines = SampleEngines({"a", "b", "c"});
    for (const char* shard : {"1/3", "3/3"}) {
        const CRun run =
            RunMatch(QStringList{"--seed", "1", "--quiet", "--shard", shard, "--out",
                                 QStringLiteral("shard-%1.jsonl").arg(QLatin1String(shard).left(1))} +
                         engines,
                     folder.Path(QString()));
        ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    }
    // Shard 1 decided before its last deal (games 18 to 20), which stays unplayed.
    std::string first = folder.Read(QStringLiteral("shard-1.jsonl"));
    for (int game = 0; game < 3; ++game)
        first.erase(first.rfind('\n', first.size() - 2) + 1);
    folder.Write(QStringLiteral("shard-1.jsonl"),
                 first +
                     R"({"verdict":{"test":"sprt","a":"a","b":"b","delta":300,"alpha":0.05,"beta":0.05,)"
                     R"("accepted":"H1","deals":2,"mean":1200,"variance":0}})" +
                     "\n");
    const CRun run = RunMatch({"standings", "shard-1.jsonl", "shard-3.jsonl"}, folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_NE(
        run.m_strOut.find("Not played: 3 of the match's 27 games, left out once the sequential test had "
                          "decided\nMissing 9 of the match's 27 games; not among the records: shard 2/3\n"
                          "Games missing: 3-5, 12-14, 21-23\n"),
        std::string::npos)
        << run.m_strOut;
}

} // namespace
