// The karvelon-match program: bad options and files, the seatings and scores of whole runs, records that
// do not depend on the number of tables, interrupted runs resumed, shards joined, and the standings.
#include "cli/commandline.h"
#include "deals/dealset.h"
#include "deals/texts.h"
#include "match/plan.h"
#include "match/runtest.h"
#include "match/sprt.h"
#include "record/header.h"
#include "record/record.h"
#include "support/children.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <csignal>
#include <map>
#include <set>
#include <sstream>

namespace {

struct CBadCase {
    const char* m_szName;
    QStringList m_args;
    std::string m_strSays;
};

class BadRunTest : public ::testing::TestWithParam<CBadCase> {};

// Files the cases name, in the folder the program runs in.
void WriteFiles(const CMatchFolder& folder) {
    int deals[kDealsPerSet][kPackSize];
    CDealRandom random(5);
    ShuffleDealSet(random, deals);
    WriteDealSet(folder.Path(QStringLiteral("cards.dat")).toStdString(), deals);
    folder.Write(QStringLiteral("short.dat"), "0 1 2 3\n");
    // Each card code times 32 plus 1000 times 32: the key 32 (shift 0, divisor 1) gives back code + 1000.
    folder.Write(QStringLiteral("cards.keys"), [&] {
        std::string text;
        for (int d = 0; d < kDealsPerSet; ++d)
            for (int c = 0; c < kPackSize; ++c)
                text += std::to_string(deals[d][c] + 1000) + ' ';
        return text;
    }());
    folder.Write(
        QStringLiteral("other.jsonl"),
        R"({"game":0,"group":0,"set":1,"deal":1,"seating":0,"engines":["x","y","z"],)"
        R"("hands":[[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16],[17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33],)"
        R"([34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50],[51,52,53]],"bids":[[0,0],[1,0],[2,0]],)"
        R"("declarer":-1,"bid":-1,"plays":[],"bombs":0,"rocket":0,"springs":[2,1],"scores":[0,0,0],"fault":null})"
        "\n");
    // Programs that cannot be run, each in its own way.
    QDir(folder.Path(QString())).mkdir(QStringLiteral("folder"));
    folder.Write(QStringLiteral("no-run-bit"), "#!/bin/sh\n");
    folder.Launcher(QStringLiteral("text"), "");
    folder.Write(QStringLiteral("text.sh"), "just some text\n");
    folder.Launcher(QStringLiteral("interpreter"), "");
    folder.Write(QStringLiteral("interpreter.sh"), "#!/no/such/interpreter\n");
    folder.Write(QStringLiteral("engines.json"), R"([{"name": "x", "cmd": "/bin/true", "arg": ["-v"]}])");
}

TEST_P(BadRunTest, SaysWhatIsWrongAndExitsWithTwo) {
    CMatchFolder folder;
    WriteFiles(folder);
    const CRun run = RunMatch(GetParam().m_args, folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, 2) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find(GetParam().m_strSays), std::string::npos) << run.m_strErr;
    EXPECT_EQ(run.m_strOut, "");
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl")))) << "a record was left";
}

std::vector<CBadCase> BadCases() {
    const QStringList three = SampleEngines({"a", "b", "c"});
    const QStringList seed = {QStringLiteral("--seed"), QStringLiteral("1")};
    auto with = [&](QStringList args) { return args + three; };
    return {
        {"TwoEngines", seed + SampleEngines({"a", "b"}), "at least three engines"},
        {"UnknownOption", with(seed + QStringList{"--fast"}), "unknown option --fast (see --help)"},
        {"NearOption", with(seed + QStringList{"--set", "2"}), "unknown option --set, did you mean --sets?"},
        {"NoDeals", three, "name the deals once"},
        {"TwoDealSources", with(seed + QStringList{"--deals", "cards.dat"}), "name the deals once"},
        {"KeysWithoutKey", with({"--keys", "cards.keys"}), "--keys needs --key"},
        {"BadSeating", with(seed + QStringList{"--seatings", "some"}), "neither rotate nor all"},
        {"ZeroTimeout", with(seed + QStringList{"--timeout", "0"}), "--timeout"},
        {"IncrementWithoutGameTime", with(seed + QStringList{"--increment", "2"}),
         "--increment goes with --game-time"},
        {"BadShard", with(seed + QStringList{"--shard", "3/2"}), "K/N"},
        {"NoConcurrency", with(seed + QStringList{"--concurrency=0"}), "--concurrency"},
        {"MissingValue", three + QStringList{"--seed"}, "--seed needs a value"},
        {"NoSuchEngine", seed + QStringList{"a=/no/such/engine", "b=/bin/true", "c=/bin/true"},
         "engine a: \"/no/such/engine\" does not exist"},
        {"NotOnPath", with(seed + QStringList{"--engine", "name=x", "cmd=no-such-karvelon-engine"}),
         "engine x: \"no-such-karvelon-engine\" is in no folder of PATH"},
        {"AFolder", with(seed + QStringList{"x=folder"}), "is a folder, not a program"},
        {"NoRunBit", with(seed + QStringList{"x=no-run-bit"}),
         "may not be run: make it runnable with chmod +x"},
        {"NotAProgram", with(seed + QStringList{"x=text.sh"}), "is not a program this system can run"},
        {"NoInterpreter", with(seed + QStringList{"x=interpreter.sh"}), "an interpreter that cannot be run"},
        {"NoWorkingFolder", with(seed + QStringList{"--engine", "name=x", "cmd=/bin/true", "dir=gone"}),
         "engine x: its folder \"gone\" does not exist"},
        {"UnclosedQuote", with(seed + QStringList{"--engine", "name=x", "cmd=/bin/true", "args=a 'b"}),
         "a ' is not closed"},
        {"EngineWithoutProgram", with(seed + QStringList{"--engine", "name=x"}), "needs cmd=PROGRAM"},
        {"EnginesFileNotAnArray", with(seed + QStringList{"--engines", "other.jsonl"}), "not a JSON array"},
        {"EnginesFileUnknownKey", with(seed + QStringList{"--engines", "engines.json"}),
         "engines.json, engine 1: \"arg\" is not a key of an engine"},
        {"OutIsAFolder", with(seed + QStringList{"--out", "folder"}), "folder is a folder"},
        {"OutIsADevice", with(seed + QStringList{"--out", "/dev/full"}), "/dev/full is a device, not a file"},
        {"LogsIsAFile", with(seed + QStringList{"--logs", "cards.dat"}),
         "--logs: \"cards.dat\" is not a folder"},
        {"LogsUnderAFile", with(seed + QStringList{"--logs", "cards.dat/logs"}),
         "--logs: the folder cards.dat/logs cannot be made"},
        {"SameNameTwice", seed + SampleEngines({"a", "a", "c"}), "two engines are named"},
        {"NoSuchDealFile", with({"--deals", "none.dat"}), "none.dat: the deal set cannot be opened"},
        {"ShortDealFile", with({"--deals", "short.dat"}), "short.dat: set 1 is cut short"},
        {"GauntletWithoutAPool", with(seed + QStringList{"--gauntlet", "2"}), "fewer than two"},
        {"TestOfAnUnknownEngine", with(seed + QStringList{"--sprt", "a:x", "--sprt-delta", "100"}),
         "--sprt: \"x\" is not an engine"},
        {"TestWithoutADifference", with(seed + QStringList{"--sprt", "a:b"}), "--sprt-delta"},
        {"DifferenceWithoutATest", with(seed + QStringList{"--sprt-delta", "100"}), "go with --sprt A:B"},
        {"CandidatesNeverMeet",
         seed + QStringList{"--gauntlet", "2", "--sprt", "a:b", "--sprt-delta", "100"} +
             SampleEngines({"a", "b", "c", "d"}),
         "never play the same cards"},
        {"NoSuchKeyFile", with({"--keys", "none.keys", "--key", "32"}), kTextKeysOpenFailed},
        {"ZeroKey", with({"--keys", "cards.keys", "--key", "0"}), kTextKeyZero},
        {"WrongKey", with({"--keys", "cards.keys", "--key", "64"}), kTextWrongKey},
        {"RecordAlreadyThere", with(seed + QStringList{"--out", "other.jsonl"}), "--resume"},
        // A record without a header was begun by a runner that numbered its games group by group.
        {"ResumeAnOlderRecord", with(seed + QStringList{"--out", "other.jsonl", "--resume"}),
         "other.jsonl, line 1: the record's games are numbered group by group"},
        {"StandingsOfNothing", {"standings", "none.jsonl"}, "none.jsonl: the record cannot be opened"},
    };
}

INSTANTIATE_TEST_SUITE_P(Runs, BadRunTest, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.m_szName); });

// Every line of a record is a whole game that sums to zero, and over a deal's seatings each engine of
// the group held each hand once.
void CheckRecord(const std::string& text, int games) {
    std::map<std::tuple<int, int, int>, std::map<std::string, std::set<int>>> held;
    std::set<int> indices;
    int lines = 0;
    for (const std::string& line : SortedLines(GameLines(text))) {
        CGameRecord record;
        ASSERT_TRUE(ParseRecordLine(line, record)) << line;
        ++lines;
        indices.insert(record.m_nGame);
        EXPECT_FALSE(record.HasFault()) << record.m_fault.m_strDetail;
        EXPECT_EQ(record.m_aScores[0] + record.m_aScores[1] + record.m_aScores[2], 0) << line;
        auto& deal = held[std::make_tuple(record.m_nGroup, record.m_nSet, record.m_nDeal)];
        for (int s = 0; s < kSeats; ++s)
            EXPECT_TRUE(deal[record.m_aEngines[s]].insert(s).second)
                << record.m_aEngines[s] << " held seat " << s << " twice in game " << record.m_nGame;
    }
    EXPECT_EQ(lines, games);
    EXPECT_EQ(static_cast<int>(indices.size()), games);
    for (const auto& [deal, engines] : held) {
        EXPECT_EQ(engines.size(), 3u);
        for (const auto& [name, seats] : engines)
            EXPECT_EQ(seats.size(), 3u) << name;
    }
}

// Every line of a record with faults is a whole game that sums to zero, and the record holds `games`.
void CheckFaultyRecord(const std::string& text, int games) {
    std::set<int> indices;
    for (const std::string& line : SortedLines(GameLines(text))) {
        CGameRecord record;
        ASSERT_TRUE(ParseRecordLine(line, record)) << line;
        indices.insert(record.m_nGame);
        EXPECT_EQ(record.m_aScores[0] + record.m_aScores[1] + record.m_aScores[2], 0) << line;
    }
    EXPECT_EQ(static_cast<int>(indices.size()), games);
    EXPECT_EQ(Count(GameLines(text), "\n"), games);
}

// Four engines: every three of them meet, the record is the same with one table or two.
TEST(MatchRun, RecordsDoNotDependOnTheNumberOfTables) {
    CMatchFolder folder;
    const QStringList args = QStringList{"--seed", "3", "--quiet"} + SampleEngines({"a", "b", "c", "d"});
    const CRun one = RunMatch(args + QStringList{"--out", "one.jsonl"}, folder.Path(QString()));
    const CRun two =
        RunMatch(args + QStringList{"--out", "two.jsonl", "--concurrency", "2"}, folder.Path(QString()));
    ASSERT_EQ(one.m_nExit, 0) << one.m_strErr;
    ASSERT_EQ(two.m_nExit, 0) << two.m_strErr;
    EXPECT_EQ(one.m_strErr, "");
    const std::string record = folder.Read(QStringLiteral("one.jsonl"));
    CheckRecord(record, 4 * kDealsPerSet * 3);
    EXPECT_TRUE(record.starts_with("{\"match\":")) << record.substr(0, 80);
    EXPECT_EQ(WithoutTimes(folder.Read(QStringLiteral("two.jsonl"))), WithoutTimes(record));
    EXPECT_EQ(WithoutThinkTimes(two.m_strOut), WithoutThinkTimes(one.m_strOut));
    EXPECT_NE(one.m_strOut.find("Standings after 108 games"), std::string::npos) << one.m_strOut;
    EXPECT_NE(one.m_strOut.find("Pairwise"), std::string::npos) << one.m_strOut;
}

TEST(MatchRun, AllSeatingsPlaySixOrders) {
    CMatchFolder folder;
    const CRun run = RunMatch(QStringList{"--deals", "cards.dat", "--seatings", "all", "--quiet", "--logs",
                                          ".", "--round", "3", "--top-score", "99"} +
                                  SampleEngines({"a", "b", "c"}),
                              [&] {
                                  WriteFiles(folder);
                                  return folder.Path(QString());
                              }());
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    std::set<std::vector<std::string>> orders;
    for (const std::string& line : SortedLines(GameLines(folder.Read(QStringLiteral("match.jsonl"))))) {
        CGameRecord record;
        ASSERT_TRUE(ParseRecordLine(line, record));
        EXPECT_EQ(record.m_aScores[0] + record.m_aScores[1] + record.m_aScores[2], 0);
        if (record.m_nDeal == 1)
            orders.insert({record.m_aEngines[0], record.m_aEngines[1], record.m_aEngines[2]});
    }
    EXPECT_EQ(orders.size(), 6u);
    // The INFO values the options set, in every engine's conversation.
    const std::string log = folder.Read(QStringLiteral("table1-b.log"));
    EXPECT_TRUE(log.starts_with("KARVELONVER 1.0\n\nOK\n\nINFO 3,4,1,9,9,99\n")) << log.substr(0, 60);
}

// A log folder that is not there yet is made with its parents, as a job script's first shard needs it.
TEST(MatchRun, LogsIntoAFolderNotMadeYet) {
    CMatchFolder folder;
    const CRun run = RunMatch(QStringList{"--seed", "2", "--quiet", "--logs", "logs/shard-1"} +
                                  SampleEngines({"a", "b", "c"}),
                              folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_TRUE(folder.Read(QStringLiteral("logs/shard-1/table1-a.log")).starts_with("KARVELONVER 1.0\n"));
}

TEST(MatchRun, InterruptedAndResumedEqualsUninterrupted) {
    CMatchFolder folder;
    const QStringList args =
        QStringList{"--seed", "11", "--sets", "40", "--quiet"} + SampleEngines({"a", "b", "c"});
    const CRun whole = RunMatch(args + QStringList{"--out", "whole.jsonl"}, folder.Path(QString()));
    ASSERT_EQ(whole.m_nExit, 0) << whole.m_strErr;

    // Ctrl-C on a terminal reaches the runner's whole process group: the runner leads a group of its own
    // here, and the group is interrupted. The engines run in groups of their own, so the runner ends them.
    // The run is long enough (about a thousand games) that it cannot finish before the interruption.
    QProcess process;
    process.setWorkingDirectory(folder.Path(QString()));
    process.start(QStringLiteral("setsid"), QStringList{QStringLiteral(MATCH_PATH)} + args +
                                                QStringList{"--out", "part.jsonl", "--concurrency", "2"});
    ASSERT_TRUE(process.waitForStarted());
    while (process.state() == QProcess::Running &&
           Count(folder.Read(QStringLiteral("part.jsonl")), "\n") < 20)
        QThread::msleep(5);
    ::kill(-static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string part = folder.Read(QStringLiteral("part.jsonl"));
    const int kept = Count(part, "\n") - 1;
    ASSERT_LT(kept, 40 * 27) << "the run ended before it was interrupted";
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(Count(part, "\"fault\":null"), kept) << "an engine was charged for the interruption";
    EXPECT_NE(out.find("Stopped"), std::string::npos) << out;
    EXPECT_NE(out.find("Standings after " + std::to_string(kept) + " games"), std::string::npos) << out;

    const CRun rest = RunMatch(args + QStringList{"--out", "part.jsonl", "--resume"}, folder.Path(QString()));
    ASSERT_EQ(rest.m_nExit, 0) << rest.m_strErr;
    // In game order, as the uninterrupted record, whatever the tables had finished when they stopped.
    EXPECT_EQ(WithoutTimes(folder.Read(QStringLiteral("part.jsonl"))),
              WithoutTimes(folder.Read(QStringLiteral("whole.jsonl"))));
    // Resuming a finished record plays nothing more.
    const CRun again =
        RunMatch(args + QStringList{"--out", "part.jsonl", "--resume"}, folder.Path(QString()));
    EXPECT_EQ(again.m_nExit, 0);
    EXPECT_EQ(Count(folder.Read(QStringLiteral("part.jsonl")), "\n"), 1 + 40 * 27);
}

// Ctrl-C while one table is in a slow game: the other table's later games are kept, after the earlier ones
// it finished, so the stopped record leaves game order; once resumed to its end it is in game order again,
// the uninterrupted record apart from times. The first process of engine "slow" takes long to start.
TEST(MatchRun, AStoppedSlowGameIsReplayedInGameOrder) {
    CMatchFolder folder;
    const std::string marker = folder.Path(QStringLiteral("started-once")).toStdString();
    const std::string sleeping = folder.Path(QStringLiteral("sleeping")).toStdString();
    const QString slow = folder.Launcher(QStringLiteral("slow"),
                                         "if mkdir '" + marker + "' 2>/dev/null; then touch '" + sleeping +
                                             "'; sleep 20; fi\nexec '" SAMPLE_ENGINE_PATH "'\n");
    const QStringList args =
        QStringList{"--seed", "5", "--sets", "2", "--quiet", "slow=" + slow} + SampleEngines({"a", "b"});
    QProcess process;
    process.setWorkingDirectory(folder.Path(QString()));
    process.start(QStringLiteral(MATCH_PATH),
                  args + QStringList{"--out", "part.jsonl", "--concurrency", "2"});
    ASSERT_TRUE(process.waitForStarted());
    // The other table plays on meanwhile; a few of its games are enough.
    while (process.state() == QProcess::Running && !QFile::exists(QString::fromStdString(sleeping)))
        QThread::msleep(5);
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 130);
    const std::string part = GameLines(folder.Read(QStringLiteral("part.jsonl")));
    EXPECT_NE(SortedLines(part), [&] {
        std::vector<std::string> lines;
        std::istringstream in(part);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }()) << "the stopped record is in game order: nothing was kept past the slow game";

    const CRun rest = RunMatch(args + QStringList{"--out", "part.jsonl", "--resume"}, folder.Path(QString()));
    ASSERT_EQ(rest.m_nExit, 0) << rest.m_strErr;
    const CRun whole = RunMatch(args + QStringList{"--out", "whole.jsonl"}, folder.Path(QString()));
    ASSERT_EQ(whole.m_nExit, 0) << whole.m_strErr;
    EXPECT_EQ(WithoutTimes(folder.Read(QStringLiteral("part.jsonl"))),
              WithoutTimes(folder.Read(QStringLiteral("whole.jsonl"))));
}

TEST(MatchRun, ResumeDropsALineCutShort) {
    CMatchFolder folder;
    const QStringList args = QStringList{"--seed", "2", "--quiet"} + SampleEngines({"a", "b", "c"});
    ASSERT_EQ(RunMatch(args + QStringList{"--out", "whole.jsonl"}, folder.Path(QString())).m_nExit, 0);
    const std::string whole = folder.Read(QStringLiteral("whole.jsonl"));
    const std::size_t cut = whole.find('\n', whole.size() / 2);
    folder.Write(QStringLiteral("cut.jsonl"), whole.substr(0, cut + 30));
    ASSERT_EQ(RunMatch(args + QStringList{"--out", "cut.jsonl", "--resume"}, folder.Path(QString())).m_nExit,
              0);
    EXPECT_EQ(WithoutTimes(folder.Read(QStringLiteral("cut.jsonl"))), WithoutTimes(whole));
}

TEST(MatchRun, ShardsJoinedEqualTheWhole) {
    CMatchFolder folder;
    const QStringList args =
        QStringList{"--seed", "4", "--sets", "2", "--quiet"} + SampleEngines({"a", "b", "c"});
    ASSERT_EQ(RunMatch(args + QStringList{"--out", "whole.jsonl"}, folder.Path(QString())).m_nExit, 0);
    std::string joined;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        const QString out = QStringLiteral("shard%1.jsonl").arg(QLatin1Char(shard[0]));
        const CRun run = RunMatch(args + QStringList{"--shard", shard, "--out", out}, folder.Path(QString()));
        ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
        EXPECT_EQ(Count(GameLines(folder.Read(out)), "\n"), 18) << shard;
        joined += folder.Read(out);
    }
    EXPECT_EQ(SortedLines(WithoutTimes(GameLines(joined))),
              SortedLines(WithoutTimes(GameLines(folder.Read(QStringLiteral("whole.jsonl"))))));

    const CRun whole = RunMatch({"standings", "whole.jsonl"}, folder.Path(QString()));
    const CRun shards =
        RunMatch({"standings", "shard1.jsonl", "shard2.jsonl", "shard3.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(whole.m_nExit, 0);
    EXPECT_EQ(WithoutThinkTimes(shards.m_strOut), WithoutThinkTimes(whole.m_strOut));
    // Joined by concatenation, headers and all, they read the same.
    folder.Write(QStringLiteral("joined.jsonl"), joined);
    const CRun cat = RunMatch({"standings", "joined.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(WithoutThinkTimes(cat.m_strOut), WithoutThinkTimes(whole.m_strOut)) << cat.m_strErr;
    // One shard alone lacks the others' games and says so.
    const CRun one = RunMatch({"standings", "shard2.jsonl"}, folder.Path(QString()));
    EXPECT_NE(one.m_strOut.find("Missing 36 of the match's 54 games; not among the records: shards 1/3, 3/3"),
              std::string::npos)
        << one.m_strOut;
}

// An engine that always ends at its first INFO is charged every game and started afresh each time; the
// standings count its faults.
TEST(MatchRun, StandingsCountFaultsByKind) {
    CMatchFolder folder;
    const QString bad = folder.ScriptedEngine(QStringLiteral("bad"), "on INFO crash\n");
    const CRun run = RunMatch(QStringList{"--seed", "1", "--quiet", QStringLiteral("bad=") + bad} +
                                  SampleEngines({"a", "b"}),
                              folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_EQ(Count(folder.Read(QStringLiteral("bad.heard")), "KARVELONVER 1.0\n"), 27);
    std::istringstream lines(run.m_strOut);
    std::map<std::string, std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.emplace(line.substr(0, line.find(' ')), line);
    EXPECT_NE(rows["bad"].find("-18900"), std::string::npos) << rows["bad"];
    EXPECT_NE(rows["bad"].find("crash 27"), std::string::npos) << rows["bad"];
    EXPECT_NE(rows["a"].find(" 9450 "), std::string::npos) << rows["a"];
    EXPECT_NE(rows["a"].find("none"), std::string::npos) << rows["a"];
}

// A compiled program for another machine passes every look before the start, and the system refuses to
// start it: the run stops with 3 and leaves no record.
TEST(MatchRun, AnEngineThatCannotStartStopsTheRun) {
    CMatchFolder folder;
    QFile sample(QStringLiteral(SAMPLE_ENGINE_PATH));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray program = sample.readAll();
    ASSERT_GT(program.size(), 20);
    // The machine field of the program's header: x86-64 becomes AArch64, anything else x86-64.
    const bool x86 = static_cast<unsigned char>(program[18]) == 0x3E && program[19] == 0;
    program[18] = static_cast<char>(x86 ? 0xB7 : 0x3E);
    program[19] = 0;
    folder.Write(QStringLiteral("foreign"), program.toStdString());
    QFile::setPermissions(folder.Path(QStringLiteral("foreign")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const CRun run =
        RunMatch(QStringList{"--seed", "1", "--quiet", "broken=foreign"} + SampleEngines({"a", "b"}),
                 folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, 3);
    EXPECT_NE(run.m_strErr.find("cannot start engine broken"), std::string::npos) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find("is not a program this system can run"), std::string::npos) << run.m_strErr;
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl"))));
}

// A gauntlet: every game holds the candidate once, and the groups are the candidate with each pair of
// the others.
TEST(MatchRun, AGauntletMeasuresTheCandidateInEveryGame) {
    CMatchFolder folder;
    const CRun run = RunMatch(QStringList{"--seed", "1", "--quiet", "--gauntlet"} +
                                  SampleEngines({"new", "old1", "old2", "old3"}),
                              folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    const std::string games = GameLines(folder.Read(QStringLiteral("match.jsonl")));
    std::istringstream in(games);
    int count = 0;
    std::set<std::vector<std::string>> groups;
    for (std::string line; std::getline(in, line); ++count) {
        CGameRecord record;
        ASSERT_TRUE(ParseRecordLine(line, record));
        std::vector<std::string> engines(record.m_aEngines, record.m_aEngines + kSeats);
        EXPECT_EQ(std::count(engines.begin(), engines.end(), "new"), 1) << line;
        std::sort(engines.begin(), engines.end());
        groups.insert(engines);
    }
    EXPECT_EQ(count, 3 * kDealsPerSet * 3); // three groups, nine deals, three seatings
    EXPECT_EQ(groups.size(), 3u);
}

// A stronger engine against a weaker one: the sequential test decides for the stronger long before the
// match's games are played, the run stops there, and the standings say so.
TEST(MatchRun, TheSequentialTestStopsTheRunOnceItDecides) {
    CMatchFolder folder;
    const QString weak = QStringLiteral(INSTANT_ENGINE_PATH);
    const CRun run = RunMatch(QStringList{"--seed", "1", "--sets", "20", "--quiet", "--sprt", "strong:weak",
                                          "--sprt-delta", "300", "--report-every", "12",
                                          "strong=" SAMPLE_ENGINE_PATH, "weak=" + weak, "other=" + weak},
                              folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_NE(run.m_strOut.find("H1 accepted after"), std::string::npos) << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("strong scores 300 a deal more than weak"), std::string::npos)
        << run.m_strOut;
    EXPECT_NE(run.m_strErr.find("the sequential test has decided"), std::string::npos) << run.m_strErr;
    // The games left unplayed were left on purpose: nothing asks to resume the run.
    EXPECT_EQ(run.m_strOut.find("resume"), std::string::npos) << run.m_strOut;
    // The standings came every 12 games while it ran.
    EXPECT_NE(run.m_strOut.find("Standings after 12 games"), std::string::npos) << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("Standings after 24 games"), std::string::npos) << run.m_strOut;
    const std::string games = GameLines(folder.Read(QStringLiteral("match.jsonl")));
    const long long played = std::count(games.begin(), games.end(), '\n');
    EXPECT_GE(played, 3 * kSprtMinimumPairs);
    EXPECT_LT(played, 20 * kDealsPerSet * 3 / 2);
}

// A deal file of several sets plays every set, as --seed S --sets N plays the same sets generated.
TEST(MatchRun, ADealFileOfSeveralSetsPlaysThemAll) {
    CMatchFolder folder;
    std::string text;
    for (quint32 seed : {7u, 8u}) {
        int deals[kDealsPerSet][kPackSize];
        CDealRandom random(seed);
        ShuffleDealSet(random, deals);
        text += FormatDealSet(deals);
    }
    folder.Write(QStringLiteral("two.dat"), text);
    const QStringList engines = SampleEngines({"a", "b", "c"});
    const CRun file = RunMatch(QStringList{"--deals", "two.dat", "--quiet", "--out", "file.jsonl"} + engines,
                               folder.Path(QString()));
    const CRun seed =
        RunMatch(QStringList{"--seed", "7", "--sets", "2", "--quiet", "--out", "seed.jsonl"} + engines,
                 folder.Path(QString()));
    ASSERT_EQ(file.m_nExit, 0) << file.m_strErr;
    ASSERT_EQ(seed.m_nExit, 0) << seed.m_strErr;
    const std::string games = GameLines(folder.Read(QStringLiteral("file.jsonl")));
    EXPECT_EQ(std::count(games.begin(), games.end(), '\n'), 2 * kDealsPerSet * 3);
    EXPECT_EQ(WithoutTimes(games), WithoutTimes(GameLines(folder.Read(QStringLiteral("seed.jsonl")))));
}

TEST(MatchRecord, StringsAreEscapedAndReadBack) {
    // The ordered deal: West bids 0, South 3 and leads a card it does not hold.
    CGameRecord record;
    for (int i = 0; i < kPackSize; ++i)
        record.m_aDeal[i] = i;
    record.m_vBids = {{0, 0}, {1, 3}};
    record.m_nDeclarer = 1;
    record.m_nBid = 3;
    record.m_nDeclarerSpring = kDeclarerSpringStart;
    record.m_nDefenderSpring = kDefenderSpringStart;
    record.m_aEngines[0] = "west \"1\"\\";
    record.m_aEngines[1] = "南家";
    record.m_aEngines[2] = "e";
    record.m_fault = {kPlayFault, 1, "南家", "Error 2", true, "PLAY B1\r\n\x01", {1}, 2};
    record.m_aScores[0] = record.m_aScores[2] = 350;
    record.m_aScores[1] = -700;
    const std::string line = FormatRecordLine(record);
    EXPECT_NE(line.find(R"("reply":"PLAY B1\u000d\u000a\u0001","cards":[1]})"), std::string::npos) << line;
    CGameRecord back;
    ASSERT_TRUE(ParseRecordLine(line, back));
    EXPECT_EQ(FormatRecordLine(back), line);
    // A byte that is not UTF-8 still makes valid JSON.
    record.m_fault.m_strReply = "PLAY B\xff\n";
    EXPECT_TRUE(ParseRecordLine(FormatRecordLine(record), back));
    EXPECT_EQ(back.m_fault.m_strReply, "PLAY B\xc3\xbf\n");
}

TEST(MatchRun, VersionAndHelp) {
    CMatchFolder folder;
    const CRun version = RunMatch({"--version"}, folder.Path(QString()));
    EXPECT_EQ(version.m_nExit, 0);
    EXPECT_EQ(version.m_strOut, std::string("karvelon-match ") + "1.0\n");
    const CRun help = RunMatch({"-h"}, folder.Path(QString()));
    EXPECT_EQ(help.m_nExit, 0);
    EXPECT_TRUE(help.m_strOut.ends_with(
        ExitCodesText({kExitDone, kExitBadUsage, kExitNoEngine, kExitNotWritten, kExitStopped})))
        << help.m_strOut;
}

// An engine given as a command line: found on PATH, started in its folder with its arguments split as a
// shell splits them and its environment; it notes what it got. Its standard error reaches neither the
// terminal nor the record, and the record's header names it without the environment's values.
TEST(MatchEngines, ACommandLineWithArgumentsFolderAndEnvironment) {
    CMatchFolder folder;
    const QString home = folder.Path(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // A shard of one deal is its three seatings: each engine bids once in each.
    folder.Write(QStringLiteral("b.script"), "note-start\non INFO stderr secret-stderr\\n\nbid 0\nbid 0\nbid 0\n");
    const QString a = folder.ScriptedEngine(QStringLiteral("a"), "bid 0\nbid 0\nbid 0\n");
    const QString c = folder.ScriptedEngine(QStringLiteral("c"), "bid 0\nbid 0\nbid 0\n");
    const QString notes = folder.Path(QStringLiteral("b.notes"));
    const QString script = folder.Path(QStringLiteral("b.script"));
    const QString engineFolder = QFileInfo(QStringLiteral(SCRIPT_ENGINE_PATH)).absolutePath();
    const QString engineName = QFileInfo(QStringLiteral(SCRIPT_ENGINE_PATH)).fileName();
    const CRun run = RunMatch(QStringList{"--seed", "1", "--shard", "1/27", "--quiet", "a=" + a, "--engine",
                                          "name=b", "cmd=" + engineName, R"(args=one 'two three' four\ five)",
                                          "dir=home", "env=KARVELON_TEST_SCRIPT=" + script,
                                          "env=KARVELON_TEST_NOTES=" + notes, "c=" + c},
                              folder.Path(QString()), engineFolder);
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_EQ(folder.Read(QStringLiteral("b.notes")), "arg one\narg two three\narg four five\ncwd " +
                                                          QDir(home).canonicalPath().toStdString() + "\n");
    EXPECT_EQ(run.m_strErr.find("secret-stderr"), std::string::npos) << run.m_strErr;
    const std::string record = folder.Read(QStringLiteral("match.jsonl"));
    EXPECT_NE(record.find(R"({"name":"b","cmd":")" + engineName.toStdString() +
                          R"(","args":["one","two three","four five"],"dir":"home",)"
                          R"("env":["KARVELON_TEST_SCRIPT","KARVELON_TEST_NOTES"],"sha256":")"),
              std::string::npos)
        << record.substr(0, 1500);
    EXPECT_EQ(record.find(notes.toStdString()), std::string::npos) << "an environment value is in the record";
    EXPECT_EQ(record.find("secret-stderr"), std::string::npos);
}

// A helper that leaves its engine's session survives the engine, but not the run: the runner adopts it
// when the engine ends and ends it. The engine ends at every deal, so every game leaves one.
TEST(MatchEngines, NothingTheEnginesStartOutlivesTheRun) {
    CMatchFolder folder;
    const QString bad = folder.Launcher(
        QStringLiteral("bad"),
        "KARVELON_TEST_SCRIPT='" + folder.Path(QStringLiteral("bad.script")).toStdString() +
            "' KARVELON_TEST_NOTES='" + folder.Path(QStringLiteral("bad.notes")).toStdString() +
            "' exec '" SCRIPT_ENGINE_PATH "'\n");
    folder.Write(QStringLiteral("bad.script"), "on INFO setsid-helper\non DEAL crash\n");
    const CRun run = RunMatch(QStringList{"--seed", "1", "--quiet", "bad=" + bad} + SampleEngines({"a", "b"}),
                              folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    std::istringstream notes(folder.Read(QStringLiteral("bad.notes")));
    int helpers = 0;
    for (std::string word, pid; notes >> word >> pid; ++helpers) {
        ASSERT_EQ(word, "helper");
        EXPECT_TRUE(ProcessEnded(std::stoi(pid))) << "helper " << pid << " outlived the run";
        if (!ProcessEnded(std::stoi(pid)))
            ::kill(std::stoi(pid), SIGKILL);
    }
    EXPECT_EQ(helpers, 27);
}

// Engines that ignore "Exit" and the end of their input end with a runner killed outright.
TEST(MatchEngines, NoEngineOutlivesARunnerKilledOutright) {
    CMatchFolder folder;
    std::string bids;
    for (int k = 0; k < 400; ++k)
        bids += "bid 0\n";
    folder.Write(QStringLiteral("stubborn.script"), "keep-running\n" + bids);
    QStringList engines;
    for (const char* name : {"a", "b", "c"})
        engines << QStringLiteral("%1=%2").arg(
            QLatin1String(name),
            folder.Launcher(QLatin1String(name),
                            "echo $$ >> '" + folder.Path(QStringLiteral("pids")).toStdString() +
                                "'\nKARVELON_TEST_SCRIPT='" +
                                folder.Path(QStringLiteral("stubborn.script")).toStdString() +
                                "' exec '" SCRIPT_ENGINE_PATH "'\n"));
    QProcess runner;
    runner.setWorkingDirectory(folder.Path(QString()));
    runner.start(QStringLiteral(MATCH_PATH), QStringList{"--seed", "1", "--sets", "40", "--quiet"} + engines);
    ASSERT_TRUE(runner.waitForStarted());
    while (runner.state() == QProcess::Running &&
           Count(folder.Read(QStringLiteral("match.jsonl")), "\n") < 10)
        QThread::msleep(5);
    ASSERT_EQ(runner.state(), QProcess::Running) << "the run ended before it was killed";
    ::kill(static_cast<pid_t>(runner.processId()), SIGKILL);
    ASSERT_TRUE(runner.waitForFinished(60000));
    std::istringstream pids(folder.Read(QStringLiteral("pids")));
    int engineCount = 0;
    for (int pid; pids >> pid; ++engineCount) {
        // Only a deadline against an engine left running; nothing here is timed.
        QElapsedTimer waited;
        waited.start();
        while (!ProcessEnded(pid) && waited.elapsed() < 10000)
            QThread::msleep(10);
        EXPECT_TRUE(ProcessEnded(pid)) << "engine " << pid << " outlived the runner";
        if (!ProcessEnded(pid))
            ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(engineCount, 3);
}

// An engine that never answers is withdrawn after two faults: its other games are charged to it unplayed
// and the run ends at once, every game in the record and each summing to zero; the record is the same
// with two tables.
TEST(MatchPolicy, MaxFaultsWithdrawsASilentEngine) {
    CMatchFolder folder;
    const QString silent = folder.ScriptedEngine(QStringLiteral("silent"), "on KARVELONVER silent\n");
    const QStringList args =
        QStringList{"--seed",          "1",   "--quiet",      "--timeout", "0.2",
                    "--start-timeout", "0.2", "--max-faults", "2",         "silent=" + silent} +
        SampleEngines({"a", "b"});
    const CRun one = RunMatch(args + QStringList{"--out", "one.jsonl"}, folder.Path(QString()));
    const CRun two =
        RunMatch(args + QStringList{"--out", "two.jsonl", "--concurrency", "2"}, folder.Path(QString()));
    ASSERT_EQ(one.m_nExit, 0) << one.m_strErr;
    ASSERT_EQ(two.m_nExit, 0) << two.m_strErr;
    const std::string record = folder.Read(QStringLiteral("one.jsonl"));
    CheckFaultyRecord(record, 27);
    EXPECT_EQ(WithoutTimes(folder.Read(QStringLiteral("two.jsonl"))), WithoutTimes(record));
    EXPECT_EQ(Count(record, R"("kind":"timeout")"), 2);
    EXPECT_EQ(Count(record, R"("kind":"withdrawn","detail":"withdrawn after 2 faults")"), 25);
    EXPECT_NE(one.m_strOut.find("timeout 2, withdrawn 25"), std::string::npos) << one.m_strOut;
    EXPECT_NE(one.m_strErr.find("engine silent is withdrawn after 2 faults"), std::string::npos)
        << one.m_strErr;
    EXPECT_NE(
        one.m_strErr.find("fault in game 0 (set 1, deal 1, seating 0): engine silent at West, timeout: no "
                          "answer to KARVELONVER 1.0 within 0.2 s of its start"),
        std::string::npos)
        << one.m_strErr;
}

// An engine that cannot be started again after it ended is withdrawn from the games left, and the run
// goes on: its program takes its own run permission away once started.
TEST(MatchPolicy, AnEngineThatCannotBeStartedAgainIsWithdrawn) {
    CMatchFolder folder;
    folder.Write(QStringLiteral("once.script"), "on INFO crash\n");
    const QString once =
        folder.Launcher(QStringLiteral("once"), "chmod -x \"$0\"\nKARVELON_TEST_SCRIPT='" +
                                                    folder.Path(QStringLiteral("once.script")).toStdString() +
                                                    "' exec '" SCRIPT_ENGINE_PATH "'\n");
    const CRun run =
        RunMatch(QStringList{"--seed", "1", "--quiet", "once=" + once} + SampleEngines({"a", "b"}),
                 folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    const std::string record = folder.Read(QStringLiteral("match.jsonl"));
    CheckFaultyRecord(record, 27);
    EXPECT_EQ(Count(record, R"("kind":"crash")"), 1);
    EXPECT_EQ(Count(record,
                    R"("kind":"withdrawn","detail":"withdrawn: it could not be started again: cannot )"
                    R"(start engine once)"),
              26);
    EXPECT_NE(run.m_strErr.find("chmod +x"), std::string::npos) << run.m_strErr;
}

// The header names the match; a resume with other settings is refused, naming what differs.
TEST(MatchRun, ResumeNamesWhatDiffers) {
    CMatchFolder folder;
    const QString b = folder.Launcher(QStringLiteral("b"), "exec '" SAMPLE_ENGINE_PATH "'\n");
    const QStringList engines = SampleEngines({"a"}) + QStringList{"b=" + b} + SampleEngines({"c"});
    const QStringList args = QStringList{"--quiet", "--shard", "1/9", "--out", "r.jsonl"} + engines;
    ASSERT_EQ(RunMatch(QStringList{"--seed", "1"} + args, folder.Path(QString())).m_nExit, 0);
    CMatchHeader header;
    std::string why;
    const std::string record = folder.Read(QStringLiteral("r.jsonl"));
    ASSERT_TRUE(ParseHeaderLine(record.substr(0, record.find('\n') + 1), header, why)) << why;
    EXPECT_EQ(header.m_nGames, 27);
    EXPECT_EQ(header.m_nSeed, 1);
    EXPECT_EQ(header.m_vEngines.size(), 3u);

    const CRun seed = RunMatch(QStringList{"--seed", "2", "--resume"} + args, folder.Path(QString()));
    EXPECT_EQ(seed.m_nExit, 2);
    EXPECT_NE(seed.m_strErr.find("r.jsonl, line 1: the record is of another match: --seed was 1, now 2"),
              std::string::npos)
        << seed.m_strErr;
    folder.Launcher(QStringLiteral("b"), "exec '" SAMPLE_ENGINE_PATH "' # a new version\n");
    const CRun program =
        RunMatch(QStringList{"--seed", "1", "--resume", "--timeout", "9"} + args, folder.Path(QString()));
    EXPECT_EQ(program.m_nExit, 2);
    EXPECT_NE(program.m_strErr.find("engine b's program has changed; --timeout was 15, now 9"),
              std::string::npos)
        << program.m_strErr;
}

// The increment is in the header: a resume with another is refused, naming it; a header written before
// there was an increment reads as none.
TEST(MatchRun, ResumeNamesAnotherIncrement) {
    CMatchFolder folder;
    const QStringList args =
        QStringList{"--seed", "1", "--game-time", "60", "--quiet", "--shard", "1/9", "--out", "r.jsonl"} +
        SampleEngines({"a", "b", "c"});
    const CRun first = RunMatch(args + QStringList{"--increment", "0.5"}, folder.Path(QString()));
    ASSERT_EQ(first.m_nExit, 0) << first.m_strErr;
    const std::string record = folder.Read(QStringLiteral("r.jsonl"));
    const std::string line = record.substr(0, record.find('\n') + 1);
    CMatchHeader header;
    std::string why;
    ASSERT_TRUE(ParseHeaderLine(line, header, why)) << why;
    EXPECT_EQ(header.m_nIncrementMs, 500);
    EXPECT_NE(line.find(R"("game_time_ms":60000,"increment_ms":500,)"), std::string::npos) << line;
    EXPECT_EQ(std::count(header.m_vArguments.begin(), header.m_vArguments.end(), "--increment"), 1);

    for (const auto& [increment, says] :
         {std::pair{QStringList{"--increment", "2"}, "--increment was 0.5, now 2"},
          std::pair{QStringList{}, "--increment was 0.5, now none"}}) {
        const CRun resume = RunMatch(args + increment + QStringList{"--resume"}, folder.Path(QString()));
        EXPECT_EQ(resume.m_nExit, 2);
        EXPECT_NE(
            resume.m_strErr.find(std::string("r.jsonl, line 1: the record is of another match: ") + says),
            std::string::npos)
            << resume.m_strErr;
    }

    std::string old = line;
    old.erase(old.find(R"("increment_ms":500,)"), 19);
    ASSERT_TRUE(ParseHeaderLine(old, header, why)) << why;
    EXPECT_EQ(header.m_nIncrementMs, 0);
}

// A record whose lines were edited or copied is refused by standings and by --resume, naming the file, the
// line and why; records of two matches are joined only when asked.
TEST(MatchRun, BentRecordsAndMixedMatchesAreRefused) {
    CMatchFolder folder;
    const QStringList engines = SampleEngines({"a", "b", "c"});
    const QStringList args = QStringList{"--seed", "1", "--quiet", "--shard", "1/3"} + engines;
    ASSERT_EQ(RunMatch(args + QStringList{"--out", "good.jsonl"}, folder.Path(QString())).m_nExit, 0);
    ASSERT_EQ(
        RunMatch(QStringList{"--seed", "2", "--quiet", "--shard", "1/3", "--out", "other.jsonl"} + engines,
                 folder.Path(QString()))
            .m_nExit,
        0);
    const std::string good = folder.Read(QStringLiteral("good.jsonl"));
    std::vector<std::string> lines;
    std::istringstream in(good);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    ASSERT_EQ(lines.size(), 10u);
    auto joined = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts)
            text += part;
        return text;
    };

    struct CBent {
        const char* m_szName;
        std::string m_strText;
        std::string m_strSays;
    };
    // West's score raised by 50, East's lowered by as much: still zero in sum, but not what was played.
    std::vector<std::string> scored = lines;
    const std::size_t at = scored[3].find("\"scores\":[") + 10;
    const std::size_t comma = scored[3].find(',', at);
    const std::size_t east = scored[3].find(',', comma + 1) + 1;
    const std::size_t end = scored[3].find(']', east);
    const std::string eastScore = std::to_string(std::stoi(scored[3].substr(east, end - east)) - 50);
    scored[3].replace(east, end - east, eastScore);
    scored[3].replace(at, comma - at, std::to_string(std::stoi(scored[3].substr(at, comma - at)) + 50));
    std::vector<std::string> twice = lines;
    twice.insert(twice.begin() + 5, lines[2]);
    for (const CBent& bent : {CBent{"EditedScore", joined(scored),
                                    "bent.jsonl, line 4: not a game record: the "
                                    "scores are not what the deal makes"},
                              CBent{"CopiedLine", joined(twice), "bent.jsonl, line 6: game "}}) {
        SCOPED_TRACE(bent.m_szName);
        folder.Write(QStringLiteral("bent.jsonl"), bent.m_strText);
        const CRun standings = RunMatch({"standings", "bent.jsonl"}, folder.Path(QString()));
        EXPECT_EQ(standings.m_nExit, 2);
        EXPECT_NE(standings.m_strErr.find(bent.m_strSays), std::string::npos) << standings.m_strErr;
        const CRun resume =
            RunMatch(args + QStringList{"--out", "bent.jsonl", "--resume"}, folder.Path(QString()));
        EXPECT_EQ(resume.m_nExit, 2);
        EXPECT_NE(resume.m_strErr.find(bent.m_strSays), std::string::npos) << resume.m_strErr;
    }
    EXPECT_NE(
        RunMatch({"standings", "bent.jsonl"}, folder.Path(QString())).m_strErr.find("at bent.jsonl, line 3"),
        std::string::npos);
    // The same record twice is every game twice.
    const CRun same = RunMatch({"standings", "good.jsonl", "good.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(same.m_nExit, 2);
    EXPECT_NE(same.m_strErr.find("good.jsonl, line 2: game 0 is there already, at good.jsonl, line 2"),
              std::string::npos)
        << same.m_strErr;

    const CRun mixed = RunMatch({"standings", "good.jsonl", "other.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(mixed.m_nExit, 2);
    EXPECT_NE(
        mixed.m_strErr.find("other.jsonl, line 1: a record of another match than the first (--seed was 1, "
                            "now 2): give standings --mixed"),
        std::string::npos)
        << mixed.m_strErr;
    const CRun allowed =
        RunMatch({"standings", "--mixed", "good.jsonl", "other.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(allowed.m_nExit, 0) << allowed.m_strErr;
    EXPECT_NE(allowed.m_strOut.find("Standings after 18 games"), std::string::npos) << allowed.m_strOut;
}

} // namespace

namespace {

// The games the events of a match tell, rebuilt as records: each game's start, bids, plays, faults and end.
std::map<int, CGameRecord> GamesOfEvents(const std::string& events) {
    std::map<int, CGameRecord> open, ended;
    std::istringstream in(events);
    for (std::string text; std::getline(in, text);) {
        const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        EXPECT_FALSE(e.isEmpty()) << text;
        const std::string kind = e.value("event").toString().toStdString();
        const int game = e.value("game").toInt();
        CGameRecord& r = open[game];
        auto ints = [&](const char* key) {
            std::vector<int> values;
            for (const QJsonValue& v : e.value(key).toArray())
                values.push_back(v.toInt());
            return values;
        };
        if (kind == "game_start") {
            r = CGameRecord{};
            r.m_nGame = game;
            r.m_nGroup = e.value("group").toInt();
            r.m_nSet = e.value("set").toInt();
            r.m_nDeal = e.value("deal").toInt();
            r.m_nSeating = e.value("seating").toInt();
            for (int s = 0; s < kSeats; ++s)
                r.m_aEngines[s] = e.value("engines").toArray()[s].toString().toStdString();
            const std::vector<int> cards = ints("cards");
            EXPECT_EQ(cards.size(), std::size_t(kPackSize));
            std::copy(cards.begin(), cards.end(), r.m_aDeal);
            r.m_bThinkTimes = true;
        } else if (kind == "bid") {
            r.m_vBids.push_back({e.value("seat").toInt(), e.value("bid").toInt()});
            r.m_vBidMs.push_back(e.value("ms").toInt());
        } else if (kind == "play") {
            CRecordPlay play{e.value("seat").toInt(), {}};
            ClearRow(play.m_aCards);
            const std::vector<int> cards = ints("cards");
            std::copy(cards.begin(), cards.end(), play.m_aCards);
            r.m_vPlays.push_back(play);
            r.m_vPlayMs.push_back(e.value("ms").toInt());
        } else if (kind == "fault") {
            CRecordFault fault;
            fault.m_nSeat = e.value("seat").toInt();
            fault.m_strEngine = e.value("engine").toString().toStdString();
            fault.m_nKind = FaultKindNamed(e.value("kind").toString().toStdString());
            fault.m_strDetail = e.value("detail").toString().toStdString();
            fault.m_bReply = e.contains("reply");
            fault.m_strReply = e.value("reply").toString().toStdString();
            fault.m_vCards = ints("cards");
            fault.m_nCode = e.value("code").toInt();
            (r.HasFault() ? r.m_vMoreFaults.emplace_back() : r.m_fault) = fault;
        } else if (kind == "game_end" && !e.value("stopped").toBool()) {
            r.m_nDeclarer = e.value("declarer").toInt();
            r.m_nBid = e.value("bid").toInt();
            r.m_nBombs = e.value("bombs").toInt();
            r.m_nRocket = e.value("rocket").toInt();
            r.m_nDeclarerSpring = ints("springs").at(0);
            r.m_nDefenderSpring = ints("springs").at(1);
            const std::vector<int> scores = ints("scores");
            std::copy(scores.begin(), scores.end(), r.m_aScores);
            ended[game] = r;
            open.erase(game);
        }
    }
    return ended;
}

} // namespace

// The events file of a match, on two tables with an engine whose bids are faults until it is withdrawn,
// tells every game of the record: rebuilt from its events, each is its record line to the byte, think
// times included.
TEST(MatchEvents, ReplayGameByGameToTheRecordsGames) {
    CMatchFolder folder;
    const QString odd =
        folder.ScriptedEngine(QStringLiteral("odd"), "bid say BID A7\\n\nbid 0\nbid say BID A7\\n\n");
    const CRun run = RunMatch(QStringList{"--seed", "1", "--quiet", "--max-faults", "3", "--concurrency", "2",
                                          "--events", "events.jsonl", "--out", "match.jsonl", "odd=" + odd} +
                                  SampleEngines({"a", "b"}),
                              folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    const std::map<int, CGameRecord> games = GamesOfEvents(folder.Read(QStringLiteral("events.jsonl")));
    std::istringstream record(GameLines(folder.Read(QStringLiteral("match.jsonl"))));
    int lines = 0;
    std::set<std::string> kinds;
    for (std::string line; std::getline(record, line); ++lines) {
        CGameRecord game;
        ASSERT_TRUE(ParseRecordLine(line, game));
        const auto told = games.find(game.m_nGame);
        ASSERT_NE(told, games.end()) << "game " << game.m_nGame << " is in no event";
        EXPECT_EQ(FormatRecordLine(told->second), line + "\n");
        for (int i = 0; i < game.FaultCount(); ++i)
            kinds.insert(FaultKindName(game.FaultAt(i).m_nKind));
    }
    EXPECT_EQ(lines, 27);
    EXPECT_EQ(games.size(), 27u);
    EXPECT_EQ(kinds, (std::set<std::string>{"bid", "withdrawn"}));
    // Every line an engine was sent is an event of its own, and its answer another: no line goes unanswered
    // here, where every fault is an answer the rules refuse.
    const std::string events = folder.Read(QStringLiteral("events.jsonl"));
    EXPECT_GT(Count(events, R"("event":"line")"), 27 * 10);
    EXPECT_EQ(Count(events, R"("event":"line")"), Count(events, R"("event":"answer")"));
}
