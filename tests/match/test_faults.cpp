// Faults at the unattended table: each kind ends the game at once with the penalty for the faulty engine,
// is named in the record, and the faulty engine is started afresh for the next game while the others
// carry on in step.
#include "match/matchtest.h"
#include "record/record.h"

#include <QRegularExpression>
#include <QThread>

#include <numeric>
#include <sstream>
#include <vector>

namespace {

struct CFaultCase {
    const char* m_szName;
    std::string m_aScripts[kSeats]; // a script for each seat; empty: no scripted answers
    int m_nSeat;                    // the faulty seat
    int m_nKind;
    std::string m_strDetail;
    std::string m_strReply; // empty: no reply in the record
    std::vector<int> m_aCards;
    std::vector<std::pair<int, int>> m_aBids;
    std::vector<std::pair<int, std::vector<int>>> m_aPlays;
};

// In the ordered deal West holds ranks 0..3 whole and one card of rank 4; South ranks 4..8 but the
// first card of rank 4; East the rest. West bids 3 and leads; South's answer is refused.
std::vector<CFaultCase> FaultCases() {
    const std::vector<std::pair<int, int>> westThree = {{0, 3}};
    return {
        {"NotAHand",
         {"bid 3\nplay 0\n", "play 17,21\n", ""},
         1,
         kPlayFault,
         "Error 1",
         "PLAY B17,21\n",
         {17, 21},
         westThree,
         {{0, {0}}}},
        {"NotInHand",
         {"bid 3\nplay 0\n", "play 1\n", ""},
         1,
         kPlayFault,
         "Error 2",
         "PLAY B1\n",
         {1},
         westThree,
         {{0, {0}}}},
        {"WrongType",
         {"bid 3\nplay 0\n", "play 20,21\n", ""},
         1,
         kPlayFault,
         "Error 3",
         "PLAY B20,21\n",
         {20, 21},
         westThree,
         {{0, {0}}}},
        {"WrongCount",
         {"bid 3\nplay 0,1,4,5,8,9\n", "play 17,18,20,21,24,25,28,29\n", ""},
         1,
         kPlayFault,
         "Error 4",
         "PLAY B17,18,20,21,24,25,28,29\n",
         {17, 18, 20, 21, 24, 25, 28, 29},
         westThree,
         {{0, {0, 1, 4, 5, 8, 9}}}},
        // The opening lead is the play to beat: a single of the same rank does not beat it.
        {"TooLowAfterOpeningLead",
         {"bid 3\nplay 16\n", "play 17\n", ""},
         1,
         kPlayFault,
         "Error 5",
         "PLAY B17\n",
         {17},
         westThree,
         {{0, {16}}}},
        {"PassOnOpeningLead",
         {"bid 3\nplay -1\n", "", ""},
         0,
         kPlayFault,
         "Error 6",
         "PLAY A-1\n",
         {},
         westThree,
         {}},
        // West leads, both others pass, and West passes its free lead.
        {"ThirdPass",
         {"bid 3\nplay 0\nplay -1\n", "play -1\n", "play -1\n"},
         0,
         kPlayFault,
         "Error 6",
         "PLAY A-1\n",
         {},
         westThree,
         {{0, {0}}, {1, {}}, {2, {}}}},
        {"BidOutOfRange", {"bid 7\n", "", ""}, 0, kBidFault, "叫分错误，没有叫分", "BID A7\n", {}, {}, {}},
        {"SilentOnBid",
         {"bid 1\n", "bid silent\n", ""},
         1,
         kTimeoutFault,
         "no answer to BID WHAT within 0.5 s",
         "",
         {},
         {{0, 1}},
         {}},
        {"SilentOnAcknowledgement",
         {"bid 3\n", "", "on LEFTOVER silent\n"},
         2,
         kTimeoutFault,
         "no answer to LEFTOVER A51,52,53 within 0.5 s",
         "",
         {},
         westThree,
         {}},
        {"CrashAtInformationalLine",
         {"bid 3\n", "", "on LEFTOVER crash\n"},
         2,
         kCrashFault,
         "exited with code 3 at LEFTOVER A51,52,53",
         "",
         {},
         westThree,
         {}},
        {"CrashAtQuestion",
         {"bid 3\nplay 0\n", "play crash\n", ""},
         1,
         kCrashFault,
         "exited with code 3 at PLAY WHAT",
         "",
         {},
         westThree,
         {{0, {0}}}},
    };
}

class FaultTest : public ::testing::TestWithParam<CFaultCase> {};

TEST_P(FaultTest, EndsTheGameWithThePenaltyAndRestartsTheEngine) {
    const CFaultCase& c = GetParam();
    CMatchFolder folder;
    const QString names[kSeats] = {QStringLiteral("west"), QStringLiteral("south"), QStringLiteral("east")};
    QString paths[kSeats];
    // Every seat bids 0 in the next game; the faulty engine, started afresh, reads its script anew.
    for (int s = 0; s < kSeats; ++s)
        paths[s] = folder.ScriptedEngine(names[s], c.m_aScripts[s] + "bid 0\n");
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_nTimeoutMs = 500;
    CMatchTable table(settings);

    CGameRecord record;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
    ASSERT_TRUE(record.HasFault());
    EXPECT_EQ(record.m_fault.m_nSeat, c.m_nSeat);
    EXPECT_EQ(record.m_fault.m_strEngine, names[c.m_nSeat].toStdString());
    EXPECT_EQ(record.m_fault.m_nKind, c.m_nKind);
    EXPECT_EQ(record.m_fault.m_strDetail, c.m_strDetail);
    EXPECT_EQ(record.m_fault.m_bReply, !c.m_strReply.empty());
    EXPECT_EQ(record.m_fault.m_strReply, c.m_strReply);
    EXPECT_EQ(record.m_fault.m_vCards, c.m_aCards);
    EXPECT_EQ(Bids(record), c.m_aBids);
    ASSERT_EQ(record.m_vPlays.size(), c.m_aPlays.size());
    for (std::size_t i = 0; i < c.m_aPlays.size(); ++i) {
        EXPECT_EQ(record.m_vPlays[i].m_nSeat, c.m_aPlays[i].first);
        EXPECT_EQ(PlayedCards(record.m_vPlays[i]), c.m_aPlays[i].second);
    }
    for (int s = 0; s < kSeats; ++s)
        EXPECT_EQ(record.m_aScores[s], s == c.m_nSeat ? -700 : 350) << "seat " << s;

    // The next game: every seat bids 0, so it is void. The faulty engine is a new process that hears the
    // version line again; the others go on with INFO, nothing of the faulty game left to answer.
    folder.Write(names[c.m_nSeat] + QStringLiteral(".script"), "bid 0\n");
    CGameRecord next;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), next), kGamePlayed);
    EXPECT_FALSE(next.HasFault()) << next.m_fault.m_strDetail;
    EXPECT_EQ(Bids(next), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
    for (int s = 0; s < kSeats; ++s) {
        const std::string heard = folder.Read(names[s] + QStringLiteral(".heard"));
        EXPECT_EQ(Count(heard, "KARVELONVER 1.0\n"), s == c.m_nSeat ? 2 : 1) << "seat " << s;
        EXPECT_EQ(Count(heard, "INFO "), 2) << "seat " << s;
        EXPECT_EQ(Count(heard, "GAME OVER\n"), 0) << "seat " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.m_szName); });

// Nothing behind a negative number in a reply is a card played, as at the console: South's single is
// recorded and relayed alone, and the card named after the -1 stays in its hand.
TEST(MatchPlays, NothingBehindANegativeNumberIsPlayed) {
    CMatchFolder folder;
    QString paths[kSeats] = {folder.ScriptedEngine(QStringLiteral("west"), "bid 3\nplay 0\n"),
                             folder.ScriptedEngine(QStringLiteral("south"), "play say PLAY B17,-1,18\\n\n"),
                             folder.ScriptedEngine(QStringLiteral("east"), "")};
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_nTimeoutMs = 300;
    CMatchTable table(settings);
    CGameRecord record;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
    ASSERT_EQ(record.m_vPlays.size(), 2u);
    EXPECT_EQ(PlayedCards(record.m_vPlays[1]), std::vector<int>{17});
    const std::string heard = folder.Read(QStringLiteral("east.heard"));
    EXPECT_NE(heard.find("PLAY B17\n"), std::string::npos) << heard;
    // East never answers: the game ends there, with South's play stood.
    EXPECT_EQ(record.m_fault.m_nSeat, 2);
}

// An engine whose output is gone is a crash, whether it closed its output or ended.
TEST(MatchFaults, ClosedOutputIsACrashAtTheVersionLine) {
    CMatchFolder folder;
    QString paths[kSeats] = {folder.ScriptedEngine(QStringLiteral("west"), ""),
                             folder.Launcher(QStringLiteral("south"), "exec 1>&-\nexec sleep 2\n"),
                             folder.ScriptedEngine(QStringLiteral("east"), "")};
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_nTimeoutMs = 60000;
    CMatchTable table(settings);
    CGameRecord record;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
    ASSERT_TRUE(record.HasFault());
    EXPECT_EQ(record.m_fault.m_nSeat, 1);
    EXPECT_EQ(record.m_fault.m_nKind, kCrashFault);
    EXPECT_TRUE(record.m_fault.m_strDetail.ends_with(" at KARVELONVER 1.0")) << record.m_fault.m_strDetail;
    EXPECT_EQ(std::accumulate(record.m_aScores, record.m_aScores + kSeats, 0), 0);
}

// Both engines that stay silent at the same line are charged, each as if alone, and both are started
// afresh; the record names both and reads back.
TEST(MatchFaults, TwoSeatsFailingOneExchangeAreBothCharged) {
    CMatchFolder folder;
    const QString names[kSeats] = {QStringLiteral("west"), QStringLiteral("south"), QStringLiteral("east")};
    QString paths[kSeats] = {folder.ScriptedEngine(names[0], "bid 3\nbid 0\n"),
                             folder.ScriptedEngine(names[1], "on LEFTOVER silent\nbid 0\n"),
                             folder.ScriptedEngine(names[2], "on LEFTOVER crash\nbid 0\n")};
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_nTimeoutMs = 300;
    CMatchTable table(settings);
    CGameRecord record;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
    ASSERT_EQ(record.FaultCount(), 2);
    EXPECT_EQ(record.FaultAt(0).m_nSeat, 1);
    EXPECT_EQ(record.FaultAt(0).m_nKind, kTimeoutFault);
    EXPECT_EQ(record.FaultAt(1).m_nSeat, 2);
    EXPECT_EQ(record.FaultAt(1).m_nKind, kCrashFault);
    EXPECT_EQ(std::vector<int>(record.m_aScores, record.m_aScores + kSeats),
              (std::vector<int>{700, -350, -350}));
    const std::string line = FormatRecordLine(record);
    EXPECT_NE(line.find("\"faults\":[{\"seat\":1,"), std::string::npos) << line;
    CGameRecord back;
    ASSERT_TRUE(ParseRecordLine(line, back));
    EXPECT_EQ(FormatRecordLine(back), line);

    CGameRecord next;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), next), kGamePlayed);
    EXPECT_FALSE(next.HasFault()) << next.m_fault.m_strDetail;
    for (int s = 0; s < kSeats; ++s)
        EXPECT_EQ(Count(folder.Read(names[s] + QStringLiteral(".heard")), "KARVELONVER 1.0\n"),
                  s == 0 ? 1 : 2)
            << "seat " << s;
}

// Each answer takes 700 ms against 2 s of game time and 5 s an answer: West's bid and opening lead are
// taken and timed, and its third answer, which would cross the game time, is a timeout when the game
// time runs out.
TEST(MatchClocks, GameTimeIsChargedOnTheCrossingAnswer) {
    CMatchFolder folder;
    QString paths[kSeats] = {folder.ScriptedEngine(QStringLiteral("west"), "bid late 700 1\nplay late 700 0\n"
                                                                           "play late 700 1\n"),
                             folder.ScriptedEngine(QStringLiteral("south"), "bid 0\nplay -1\n"),
                             folder.ScriptedEngine(QStringLiteral("east"), "bid 0\nplay -1\n")};
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_nTimeoutMs = 5000;
    settings.m_nGameTimeMs = 2000;
    CMatchTable table(settings);
    CGameRecord record;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
    ASSERT_EQ(record.FaultCount(), 1);
    EXPECT_EQ(record.m_fault.m_nSeat, 0);
    EXPECT_EQ(record.m_fault.m_nKind, kTimeoutFault);
    EXPECT_TRUE(record.m_fault.m_strDetail.starts_with("no answer to PLAY WHAT within "))
        << record.m_fault.m_strDetail;
    EXPECT_TRUE(record.m_fault.m_strDetail.ends_with("game time of 2 s")) << record.m_fault.m_strDetail;
    EXPECT_EQ(Bids(record), (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}}));
    ASSERT_EQ(record.m_vPlays.size(), 3u);
    ASSERT_EQ(record.m_vBidMs.size(), 3u);
    ASSERT_EQ(record.m_vPlayMs.size(), 3u);
    EXPECT_GE(record.m_vBidMs[0], 700);
    EXPECT_GE(record.m_vPlayMs[0], 700);
}

// The same engine against 1.5 s an answer: without an increment its third answer crosses its game time;
// with 400 ms added after each answer it stays inside, all three are taken, and only the question it
// leaves unanswered is a timeout, of the answer time.
TEST(MatchClocks, AnIncrementKeepsASeatInsideItsGameTime) {
    for (const int increment : {0, 400}) {
        CMatchFolder folder;
        QString paths[kSeats] = {folder.ScriptedEngine(QStringLiteral("west"),
                                                       "bid late 700 1\nplay late 700 0\nplay late 700 1\n"),
                                 folder.ScriptedEngine(QStringLiteral("south"), "bid 0\nplay -1\nplay -1\n"),
                                 folder.ScriptedEngine(QStringLiteral("east"), "bid 0\nplay -1\nplay -1\n")};
        COrderedDeal deal;
        CTableSettings settings;
        settings.m_nTimeoutMs = 1500;
        settings.m_nGameTimeMs = 2000;
        settings.m_nIncrementMs = increment;
        CMatchTable table(settings);
        CGameRecord record;
        ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
        ASSERT_EQ(record.FaultCount(), 1) << increment;
        EXPECT_EQ(record.m_fault.m_nSeat, 0);
        EXPECT_EQ(record.m_fault.m_nKind, kTimeoutFault);
        if (increment == 0) {
            EXPECT_EQ(record.m_vPlays.size(), 3u);
            EXPECT_TRUE(record.m_fault.m_strDetail.ends_with("game time of 2 s"))
                << record.m_fault.m_strDetail;
        } else {
            EXPECT_EQ(record.m_vPlays.size(), 6u);
            EXPECT_EQ(record.m_fault.m_strDetail, "no answer to PLAY WHAT within 1.5 s");
        }
    }
}

// An engine that needs a second to start is not charged for it within the start time, and is once the
// start time is shorter.
struct CStartCase {
    const char* m_szName;
    int m_nStartTimeoutMs;
    bool m_bFault;
};

class StartClock : public ::testing::TestWithParam<CStartCase> {};

TEST_P(StartClock, HoldsOnlyTheFirstAnswer) {
    CMatchFolder folder;
    folder.ScriptedEngine(QStringLiteral("slow"), "bid 0\n");
    QString paths[kSeats] = {folder.ScriptedEngine(QStringLiteral("west"), "bid 0\n"),
                             folder.Launcher(QStringLiteral("south"),
                                             "sleep 1\nKARVELON_TEST_SCRIPT='" +
                                                 folder.Path(QStringLiteral("slow.script")).toStdString() +
                                                 "' exec '" SCRIPT_ENGINE_PATH "'\n"),
                             folder.ScriptedEngine(QStringLiteral("east"), "bid 0\n")};
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_nTimeoutMs = 300;
    settings.m_nStartTimeoutMs = GetParam().m_nStartTimeoutMs;
    CMatchTable table(settings);
    CGameRecord record;
    ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
    EXPECT_EQ(record.HasFault(), GetParam().m_bFault) << record.m_fault.m_strDetail;
    if (GetParam().m_bFault)
        EXPECT_EQ(record.m_fault.m_strDetail, "no answer to KARVELONVER 1.0 within 0.3 s of its start");
    else
        EXPECT_EQ(record.m_vBids.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Engines, StartClock,
                         ::testing::Values(CStartCase{"WithinTheStartTime", 10000, false},
                                           CStartCase{"PastTheStartTime", 300, true}),
                         [](const auto& info) { return std::string(info.param.m_szName); });

// An engine's standard error goes to its log, each line with its time and each game marked; past the
// limit it is dropped, and the log says how much.
TEST(MatchLogs, StandardErrorIsKeptAndBounded) {
    CMatchFolder folder;
    QString paths[kSeats] = {
        folder.ScriptedEngine(QStringLiteral("west"), "bid 0\n"),
        folder.ScriptedEngine(QStringLiteral("south"),
                              "on INFO stderr thinking hard\\n\non DEAL stderr-flood 50000\n"
                              "bid 0\n"),
        folder.ScriptedEngine(QStringLiteral("east"), "bid 0\n")};
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_strLogDir = folder.Path(QString());
    settings.m_nErrorLogBytes = 4000;
    {
        CMatchTable table(settings);
        CGameRecord record;
        CGameSetup setup = GameOn(deal.m_aCodes, 2, paths);
        setup.m_nGame = 7;
        ASSERT_EQ(table.PlayGame(setup, record), kGamePlayed);
        EXPECT_FALSE(record.HasFault()) << record.m_fault.m_strDetail;
    }
    CEnginePipe::WaitForEnginesToEnd();
    // The log closes once the engine's standard error has ended and been read.
    const QString name = QStringLiteral("table1-south.stderr.log");
    std::string log;
    for (int tries = 0; tries < 500 && log.find("dropped") == std::string::npos; ++tries) {
        QThread::msleep(20);
        log = folder.Read(name);
    }
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    std::istringstream lines(log);
    std::vector<std::string> read;
    for (std::string line; std::getline(lines, line);)
        read.push_back(line);
    ASSERT_GE(read.size(), 3u) << log;
    EXPECT_TRUE(read[0].ends_with("game 7 begins: set 1, deal 2, seating 0; south plays South")) << read[0];
    EXPECT_TRUE(read[1].ends_with(" thinking hard")) << read[1];
    for (const std::string& line : {read[0], read[1], read.back()})
        EXPECT_TRUE(stamp.match(QString::fromStdString(line)).hasMatch()) << line;
    EXPECT_NE(read.back().find("bytes of standard error dropped after the first 4000 bytes"),
              std::string::npos)
        << read.back();
    EXPECT_LE(log.size() - read.back().size() - 1, 4000u + 1);
    // The others wrote nothing but the marks.
    EXPECT_EQ(Count(folder.Read(QStringLiteral("table1-west.stderr.log")), "\n"), 1);
}

// The game's end names the seats whose engines failed before their first answer, with the last lines their
// program wrote on standard error, kept without logs: at most five, blank lines left out, long ones cut,
// control characters shown as '?', none of an earlier program of the same engine. An engine that failed
// after its first answer is not among them.
struct CStartFailureCase {
    const char* m_szName;
    std::string m_strEnd; // how South's launch script ends, once it has written its standard error
    bool m_bFailed;
};

class StartFailure : public ::testing::TestWithParam<CStartFailureCase> {};

TEST_P(StartFailure, TheGameEndNamesTheSeatAndItsLastErrorLines) {
    struct CEnds final : public CTableEvents {
        void OnEvent(const CTableEvent& event) override {
            if (event.m_nKind != kEventGameEnd)
                return;
            m_nFailures = event.m_nStartFailures;
            m_lines = m_nFailures & 2u ? event.m_pErrorLines[1] : std::vector<std::string>();
        }
        unsigned m_nFailures = 0;
        std::vector<std::string> m_lines;
    } ends;
    CMatchFolder folder;
    // The first program writes much, the next one line.
    const QString south =
        folder.Launcher(QStringLiteral("south"),
                        "if [ -e \"$0.once\" ]; then echo again >&2; else touch \"$0.once\"\n"
                        "for i in $(seq 1 19); do echo \"line $i\" >&2; done\n"
                        "printf '%300s\\n\\n' '' | tr ' ' x >&2\nprintf 'bell \\a tab\\tend\\n' >&2\nfi\n" +
                            GetParam().m_strEnd);
    folder.Write(QStringLiteral("south.sh.script"), "on INFO crash\n");
    QString paths[kSeats] = {folder.ScriptedEngine(QStringLiteral("west"), "bid 0\n"), south,
                             folder.ScriptedEngine(QStringLiteral("east"), "bid 0\n")};
    COrderedDeal deal;
    CTableSettings settings;
    settings.m_nStartTimeoutMs = 300;
    settings.m_pEvents = &ends;
    CMatchTable table(settings);
    const std::vector<std::vector<std::string>> lines = {
        {"line 17", "line 18", "line 19", std::string(240, 'x'), "bell ? tab\tend"}, {"again"}};
    for (const std::vector<std::string>& expected : lines) {
        CGameRecord record;
        ASSERT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGamePlayed);
        EXPECT_EQ(record.m_fault.m_nSeat, 1);
        EXPECT_EQ(ends.m_nFailures, GetParam().m_bFailed ? 2u : 0u);
        if (GetParam().m_bFailed) {
            EXPECT_EQ(ends.m_lines, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, StartFailure,
    ::testing::Values(CStartFailureCase{"Ended", "exit 1\n", true},
                      CStartFailureCase{"SilentAtItsStart", "exec sleep 30\n", true},
                      CStartFailureCase{"EndedAfterItsFirstAnswer",
                                        "KARVELON_TEST_SCRIPT=\"$0.script\" exec '" SCRIPT_ENGINE_PATH "'\n",
                                        false}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST(MatchFaults, AnEngineThatCannotStartIsNamed) {
    CMatchFolder folder;
    folder.Write(QStringLiteral("not-a-program"), "just text\n");
    QString paths[kSeats] = {folder.ScriptedEngine(QStringLiteral("west"), ""),
                             folder.Path(QStringLiteral("not-a-program")),
                             folder.ScriptedEngine(QStringLiteral("east"), "")};
    COrderedDeal deal;
    CMatchTable table(CTableSettings{});
    CGameRecord record;
    EXPECT_EQ(table.PlayGame(GameOn(deal.m_aCodes, 1, paths), record), kGameNoEngine);
    EXPECT_NE(table.StartError().find("south"), std::string::npos) << table.StartError();
}

} // namespace
