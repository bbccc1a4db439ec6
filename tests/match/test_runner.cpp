// The karvelon-match program: bad options and files, the seatings and scores of whole runs, records that
// do not depend on the number of tables, interrupted runs resumed, shards joined, and the standings.
#include "deals/dealset.h"
#include "deals/texts.h"
#include "match/plan.h"
#include "match/record.h"
#include "match/runtest.h"

#include <QThread>

#include <csignal>
#include <map>
#include <set>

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
}

TEST_P(BadRunTest, SaysWhatIsWrongAndExitsWithTwo) {
    CMatchFolder folder;
    WriteFiles(folder);
    const CRun run = RunMatch(GetParam().m_args, folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, 2) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find(GetParam().m_strSays), std::string::npos) << run.m_strErr;
    EXPECT_EQ(run.m_strOut, "");
}

std::vector<CBadCase> BadCases() {
    const QStringList three = SampleEngines({"a", "b", "c"});
    const QStringList seed = {QStringLiteral("--seed"), QStringLiteral("1")};
    auto with = [&](QStringList args) { return args + three; };
    return {
        {"TwoEngines", seed + SampleEngines({"a", "b"}), "at least three engines"},
        {"UnknownOption", with(seed + QStringList{"--fast"}), "unknown option --fast"},
        {"NoDeals", three, "name the deals once"},
        {"TwoDealSources", with(seed + QStringList{"--deals", "cards.dat"}), "name the deals once"},
        {"KeysWithoutKey", with({"--keys", "cards.keys"}), "--keys needs --key"},
        {"BadSeating", with(seed + QStringList{"--seatings", "some"}), "neither rotate nor all"},
        {"ZeroTimeout", with(seed + QStringList{"--timeout", "0"}), "--timeout"},
        {"BadShard", with(seed + QStringList{"--shard", "3/2"}), "K/N"},
        {"NoConcurrency", with(seed + QStringList{"--concurrency=0"}), "--concurrency"},
        {"MissingValue", three + QStringList{"--seed"}, "--seed needs a value"},
        {"NoSuchEngine", seed + QStringList{"a=/no/such/engine", "b=/bin/true", "c=/bin/true"},
         "is not a program"},
        {"SameNameTwice", seed + SampleEngines({"a", "a", "c"}), "two engines are named"},
        {"NoSuchDealFile", with({"--deals", "none.dat"}), "none.dat: the deal set cannot be opened"},
        {"ShortDealFile", with({"--deals", "short.dat"}), kTextBadDeal},
        {"NoSuchKeyFile", with({"--keys", "none.keys", "--key", "32"}), kTextKeysOpenFailed},
        {"ZeroKey", with({"--keys", "cards.keys", "--key", "0"}), kTextKeyZero},
        {"WrongKey", with({"--keys", "cards.keys", "--key", "64"}), kTextWrongKey},
        {"RecordAlreadyThere", with(seed + QStringList{"--out", "other.jsonl"}), "--resume"},
        {"ResumeAnotherMatch", with(seed + QStringList{"--out", "other.jsonl", "--resume"}),
         "is not a game of this match"},
        // The same engines, but the record's cards are not the deal set's.
        {"ResumeOtherCards",
         seed + QStringList{"--out", "other.jsonl", "--resume"} + SampleEngines({"x", "y", "z"}),
         "is not a game of this match"},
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
    for (const std::string& line : SortedLines(text)) {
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
    EXPECT_EQ(folder.Read(QStringLiteral("two.jsonl")), record);
    EXPECT_EQ(two.m_strOut, one.m_strOut);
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
    for (const std::string& line : SortedLines(folder.Read(QStringLiteral("match.jsonl")))) {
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
    const int kept = Count(part, "\n");
    ASSERT_LT(kept, 40 * 27) << "the run ended before it was interrupted";
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(Count(part, "\"fault\":null"), kept) << "an engine was charged for the interruption";
    EXPECT_NE(out.find("Stopped"), std::string::npos) << out;
    EXPECT_NE(out.find("Standings after " + std::to_string(kept) + " games"), std::string::npos) << out;

    const CRun rest = RunMatch(args + QStringList{"--out", "part.jsonl", "--resume"}, folder.Path(QString()));
    ASSERT_EQ(rest.m_nExit, 0) << rest.m_strErr;
    EXPECT_EQ(SortedLines(folder.Read(QStringLiteral("part.jsonl"))),
              SortedLines(folder.Read(QStringLiteral("whole.jsonl"))));
    // Resuming a finished record plays nothing more.
    const CRun again =
        RunMatch(args + QStringList{"--out", "part.jsonl", "--resume"}, folder.Path(QString()));
    EXPECT_EQ(again.m_nExit, 0);
    EXPECT_EQ(Count(folder.Read(QStringLiteral("part.jsonl")), "\n"), 40 * 27);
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
    EXPECT_EQ(folder.Read(QStringLiteral("cut.jsonl")), whole);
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
        EXPECT_EQ(Count(folder.Read(out), "\n"), 18) << shard;
        joined += folder.Read(out);
    }
    EXPECT_EQ(SortedLines(joined), SortedLines(folder.Read(QStringLiteral("whole.jsonl"))));

    const CRun whole = RunMatch({"standings", "whole.jsonl"}, folder.Path(QString()));
    const CRun shards =
        RunMatch({"standings", "shard1.jsonl", "shard2.jsonl", "shard3.jsonl"}, folder.Path(QString()));
    EXPECT_EQ(whole.m_nExit, 0);
    EXPECT_EQ(shards.m_strOut, whole.m_strOut);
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

TEST(MatchRun, AnEngineThatCannotStartStopsTheRun) {
    CMatchFolder folder;
    folder.Write(QStringLiteral("text"), "not a program\n");
    QFile::setPermissions(folder.Path(QStringLiteral("text")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const CRun run =
        RunMatch(QStringList{"--seed", "1", "--quiet", "broken=text"} + SampleEngines({"a", "b"}),
                 folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, 3);
    EXPECT_NE(run.m_strErr.find("cannot start engine broken"), std::string::npos) << run.m_strErr;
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

} // namespace
