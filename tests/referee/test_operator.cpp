// What the operator does around the rules: giving an engine up in the timeout prompt, the seat controls of
// a deal that is over, a new engine's conversation, and the reads and counters the flow relies on.
#include "engine/messages.h"
#include "referee/match.h"
#include "support/children.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <tuple>

namespace {

std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

void Click(CScriptedDlg& dlg, int id) { qobject_cast<QPushButton*>(dlg.Control(id))->click(); }

bool NoPicks(const CScriptedDlg& dlg) {
    for (const auto& picks : dlg.m_aPicked)
        for (int pick : picks)
            if (pick != 0)
                return false;
    return true;
}

// ---- Giving the engine up -------------------------------------------------------------------------------

enum Ask { kBidAsk, kPlayAsk };

// The engine is asked for a bid or a play in deal 2 (a middle deal) or deal 3 (the last) of a match of
// three, never answers, and the operator gives it up; then the options dialog is confirmed as offered, or
// cancelled.
class GiveUp : public Match, public ::testing::WithParamInterface<std::tuple<Ask, bool, int>> {};

TEST_P(GiveUp, AbandonsTheDealAndGoesOnOrEnds) {
    const auto [ask, confirmed, game] = GetParam();
    const int first = FirstBidder(game);
    const int engineSeat = NextSeat(first);
    const char engineLetter = SeatLetter(engineSeat);
    const char firstLetter = SeatLetter(first);
    Start(engineSeat, "", 3, game);
    dlg.offered.clear();
    dlg.m_nScore = 450;
    dlg.fastClock = true;
    dlg.tipAnswers = {IDOK};
    bool reapedBeforeDialog = false;
    dlg.onOptionsDialog = [&] {
        reapedBeforeDialog = dlg.m_pEngine == nullptr && ChildProcesses().empty();
        if (confirmed) {
            dlg.fastClock = false; // the new engine answers in its own time
            engine.Script("bid 0\n");
            dlg.options = {dlg.offered.back()};
        }
    };

    std::string asked = Lines({"KARVELONVER 1.0\n", "INFO 1,4," + std::to_string(game) + ",3,9,3150\n",
                               CodeLine("DEAL", engineLetter, 17 * engineSeat + 16, 17 * engineSeat)});
    if (ask == kBidAsk) {
        Bid(first, 1);
        asked += std::string("BID ") + firstLetter + "1\n" + "BID WHAT\n";
    } else {
        Bid(first, 3);
        dlg.m_aPicked[engineSeat][0] = 1;
        Play(first, {17 * first});
        asked += std::string("BID ") + firstLetter + "3\nLEFTOVER " + firstLetter + "51,52,53\nPLAY " +
                 firstLetter + std::to_string(17 * first) + "\nPLAY WHAT\n";
    }

    EXPECT_EQ(dlg.tipDialogs, 1);
    EXPECT_TRUE(reapedBeforeDialog);
    ASSERT_EQ(dlg.offered.size(), 1u);
    const CMatchOptions& offered = dlg.offered[0];
    EXPECT_EQ(offered.strEnginePath, CTestEngine::Path());
    EXPECT_EQ((std::vector<int>{offered.nEngineSeat, offered.nTotalRounds, offered.nTotalGames,
                                offered.nAdvance, offered.nTopScore, offered.nGame, offered.nRound}),
              (std::vector<int>{engineSeat, 4, 3, 9, 3150, game + 1, 1}));
    // The abandoned deal is not scored, no box comes, and nothing more of it reaches the old engine, which
    // may not even have read the question before it was ended.
    EXPECT_TRUE(dlg.messages.isEmpty());
    EXPECT_EQ(dlg.m_nScore, 450);
    const std::string received = engine.Received();
    const size_t second = received.find("KARVELONVER", 1);
    const std::string old = received.substr(0, second);
    EXPECT_TRUE(old == asked || old + (ask == kBidAsk ? "BID WHAT\n" : "PLAY WHAT\n") == asked) << old;

    if (confirmed && game == 2) {
        // The match goes on at deal 3 with a new engine, which East plays and which bids first.
        EXPECT_EQ(received.substr(old.size()), Lines({"KARVELONVER 1.0\n", "INFO 1,4,3,3,9,3150\n",
                                                      CodeLine("DEAL", 'C', 50, 34), "BID WHAT\n"}));
        ASSERT_NE(dlg.m_pEngine, nullptr);
        EXPECT_EQ(ChildProcesses().size(), 1u);
        EXPECT_EQ(dlg.m_nGame, 3);
        EXPECT_EQ(dlg.m_bPlayPhase, 0);
        EXPECT_EQ(Shown(), Range(1010, 1013));
        return;
    }
    // The match is over as after its last deal: no engine, nothing offered, nothing waits.
    EXPECT_EQ(second, std::string::npos);
    EXPECT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_TRUE(ChildProcesses().empty());
    EXPECT_EQ(dlg.m_nGame, game + 1);
    EXPECT_EQ(dlg.m_bPlayPhase, 0);
    EXPECT_TRUE(NoPicks(dlg));
    EXPECT_EQ(Shown(), std::vector<int>{});
    dlg.OnPlayButton(IDC_PLAY_FIRST + first);
    dlg.OnPassButton(IDC_PASS_FIRST + first);
    dlg.OnBidButton(IDC_BID_FIRST + 4 * first);
    dlg.OnNextDeal();
    EXPECT_EQ(dlg.messages,
              Texts({"游戏已经结束了", "局数：" + std::to_string(game + 1) + " \nSCORE： 450"}));
    EXPECT_EQ(dlg.tipDialogs, 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, GiveUp,
                         ::testing::Combine(::testing::Values(kBidAsk, kPlayAsk), ::testing::Bool(),
                                            ::testing::Values(2, 3)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == kBidAsk ? "Bid" : "Play") +
                                    (std::get<1>(info.param) ? "Confirmed" : "Cancelled") +
                                    (std::get<2>(info.param) == 2 ? "MiddleDeal" : "LastDeal");
                         });

// Deal numbers the deal set cannot hold are refused, and the dialog offers what was entered again.
TEST_F(Match, GiveUpRefusesDealNumbersOutsideTheSet) {
    Start(1, "", 9, 4);
    dlg.offered.clear();
    dlg.fastClock = true;
    dlg.tipAnswers = {IDOK};
    CMatchOptions wrong;
    wrong.strEnginePath = CTestEngine::Path();
    wrong.nGame = 0;
    dlg.options = {wrong};
    Bid(0, 1);
    EXPECT_EQ(dlg.messages, Texts({kTextBadDealNumbers}));
    ASSERT_EQ(dlg.offered.size(), 2u);
    EXPECT_EQ(dlg.offered[0].nGame, 5);
    EXPECT_EQ(dlg.offered[1].nGame, 0);
    EXPECT_EQ(dlg.m_pEngine, nullptr); // the second offer was cancelled
}

// ---- No control acts on a deal that is over ---------------------------------------------------------------

// Deal 2 is not one whole pack. The auction of deal 1 has offered East its bid buttons when the operator
// moves on: every seat control is hidden before the box and the refusal, and East's buttons act no more.
TEST_F(Match, RefusedDealLeavesNoControlOfTheDealBefore) {
    deals[1][5] = deals[1][6];
    Start(1, "bid 1\n", 2);
    Bid(0, 1);
    ASSERT_EQ(Shown(), Range(1018, 1021));
    std::vector<std::vector<int>> shownAtMessages;
    dlg.onMessage = [&](const QString&) { shownAtMessages.push_back(Shown()); };
    dlg.OnNextDeal();
    EXPECT_EQ(dlg.messages, Texts({"局数：1 \nSCORE： 0", kTextBadDeal}));
    EXPECT_EQ(shownAtMessages, (std::vector<std::vector<int>>{{}, {}}));

    const std::string received = engine.Received();
    for (int id : Range(1018, 1021))
        Click(dlg, id);
    EXPECT_EQ(engine.Received(), received);
    EXPECT_EQ(dlg.m_nBids, 0);
    EXPECT_EQ(dlg.m_nHighBid, -1);
    EXPECT_EQ(dlg.messages.size(), 2);
    EXPECT_EQ(Shown(), std::vector<int>{});
}

class Setup : public Match {
public:
    // Sets up a new training match of one deal on a silent engine; returns how much the engines had
    // received before.
    size_t NewMatch() {
        const size_t before = engine.Received().size();
        engine.Script("");
        CMatchOptions options;
        options.strEnginePath = CTestEngine::Path();
        options.nTotalGames = 1;
        dlg.options = {options};
        dlg.OnTrainingMode();
        return before;
    }
};

// A setup in the middle of a deal ends it on the table: nothing offered, no play phase, no picks, and the
// old deal's buttons send nothing to the new engine, whose conversation begins with the version line.
TEST_F(Setup, DuringAMatch) {
    Start(1, "", 2);
    Bid(0, 3);
    dlg.m_aPicked[0][0] = 1;
    ASSERT_EQ(Shown(), (std::vector<int>{1022, 1025}));
    const size_t before = NewMatch();
    ASSERT_NE(dlg.m_pEngine, nullptr);
    EXPECT_EQ(Shown(), std::vector<int>{});
    EXPECT_EQ(dlg.m_bPlayPhase, 0);
    EXPECT_TRUE(NoPicks(dlg));
    Click(dlg, IDC_PLAY_FIRST + 0);
    Click(dlg, IDC_PASS_FIRST + 0);
    dlg.OnStartDeal();
    EXPECT_EQ(engine.Received().substr(before),
              Lines({"Exit\n", "KARVELONVER 1.0\n", "INFO 1,4,1,1,9,3150\n", CodeLine("DEAL", 'B', 33, 17)}));
    EXPECT_TRUE(dlg.messages.isEmpty());
}

// Either setup command asks before it drops a running match: 取消 leaves the match as it was, engine and
// deal and all; 确定 goes on to the options dialog. With no match running nothing is asked.
TEST_F(Setup, DropsARunningMatchOnlyWhenConfirmed) {
    dlg.OnTrainingMode();
    EXPECT_TRUE(dlg.questions.isEmpty());
    EXPECT_EQ(dlg.offered.size(), 1u);
    dlg.offered.clear();

    Start(1, "bid 0\n", 2);
    Bid(0, 1);
    dlg.offered.clear();
    const int engine = dlg.m_pEngine->ProcessId();
    const std::string received = this->engine.Received();
    for (auto handler : {&CKarvelonDlg::OnTrainingMode, &CKarvelonDlg::OnCompetitionMode}) {
        dlg.answers = {IDCANCEL};
        (dlg.*handler)();
        EXPECT_TRUE(dlg.offered.empty());
        ASSERT_NE(dlg.m_pEngine, nullptr);
        EXPECT_EQ(dlg.m_pEngine->ProcessId(), engine);
        EXPECT_EQ(Shown(), Range(1018, 1021));
    }
    EXPECT_EQ(this->engine.Received(), received);
    EXPECT_EQ(dlg.questions, Texts({"放弃正在进行的比赛？", "放弃正在进行的比赛？"}));

    dlg.answers = {IDOK};
    NewMatch();
    EXPECT_EQ(dlg.questions.size(), 3);
    EXPECT_EQ(dlg.offered.size(), 1u);
    ASSERT_NE(dlg.m_pEngine, nullptr);
    EXPECT_NE(dlg.m_pEngine->ProcessId(), engine);
}

// An engine that could not be started runs no match: choosing either setup from the menu then asks
// nothing and goes straight to the options dialog. Once an engine has started, the question is back.
TEST_F(Setup, AnEngineThatNeverStartedRunsNoMatch) {
    auto menuItem = [&](const char* text) -> QAction* {
        for (QAction* popup : dlg.findChild<QMenuBar*>()->actions())
            for (QAction* action : popup->menu()->actions())
                if (action->text() == QString::fromUtf8(text))
                    return action;
        ADD_FAILURE() << "no menu item " << text;
        return nullptr;
    };
    WriteDealSet((dir.Path() + "/cards.dat").toStdString(), deals);
    CMatchOptions missing;
    missing.strEnginePath = dir.Path() + "/no-such-engine";
    dlg.options = {missing};
    menuItem("训练模式")->trigger();
    ASSERT_EQ(dlg.messages, Texts({kTextStartFailed}));
    ASSERT_NE(dlg.m_pEngine, nullptr);

    for (const char* item : {"训练模式", "比赛模式", "训练模式"}) {
        SCOPED_TRACE(item);
        dlg.offered.clear();
        menuItem(item)->trigger(); // the options dialog is closed: the failed engine's link stays
        EXPECT_TRUE(dlg.questions.isEmpty());
        EXPECT_EQ(dlg.offered.size(), 1u);
    }

    NewMatch();
    ASSERT_EQ(dlg.m_pEngine->StartResult(), kEngineStarted);
    dlg.answers = {IDCANCEL};
    menuItem("训练模式")->trigger();
    EXPECT_EQ(dlg.questions, Texts({"放弃正在进行的比赛？"}));
}

// East's last play ends the match; its 出牌 is gone with it, and pressed after a new setup it books nothing
// again and sends nothing to the new engine.
TEST_F(Setup, AfterTheMatch) {
    Start(1, "bid 2\nplay 17\n");
    Bid(0, 1);
    Bid(2, 0);
    PlayAll(2);
    ASSERT_EQ(dlg.m_pEngine, nullptr);
    EXPECT_EQ(Shown(), std::vector<int>{});
    EXPECT_EQ(dlg.m_bPlayPhase, 0);
    const size_t before = NewMatch();
    Click(dlg, IDC_PLAY_FIRST + 2);
    Click(dlg, IDC_PASS_FIRST + 2);
    EXPECT_EQ(dlg.m_nScore, -800);
    EXPECT_EQ(engine.Received().substr(before), "");
    dlg.OnStartDeal();
    EXPECT_EQ(engine.Received().substr(before),
              Lines({"KARVELONVER 1.0\n", "INFO 1,4,1,1,9,3150\n", CodeLine("DEAL", 'B', 33, 17)}));
    EXPECT_EQ(dlg.messages, Texts({"局数：1 \nSCORE： -800"}));
}

// An engine slow to acknowledge a line shows the countdown a question shows: the seconds it has left, down
// to 0 when the link gives up on it with its message. The countdown goes when the wait is over.
TEST_F(Match, AcknowledgementWaitShowsTheCountdown) {
    dlg.ackTimeoutMs = 1500;
    QString atMessage;
    dlg.onMessage = [&](const QString&) {
        const auto* label = qobject_cast<QLabel*>(dlg.Control(IDC_COUNTDOWN));
        atMessage = label->isHidden() ? QString() : label->text();
    };
    Start(1, "on INFO silent\n");
    EXPECT_EQ(dlg.messages, Texts({"CHAR2读取数据失败!"}));
    EXPECT_EQ(atMessage, "0");
    ASSERT_FALSE(dlg.countdowns.empty());
    EXPECT_TRUE(std::is_sorted(dlg.countdowns.rbegin(), dlg.countdowns.rend()));
    EXPECT_LE(dlg.countdowns.front(), "1");
    EXPECT_EQ(dlg.countdowns.back(), "0");
    EXPECT_TRUE(dlg.Control(IDC_COUNTDOWN)->isHidden());
}

// ---- Reads and counters ----------------------------------------------------------------------------------

// Each read takes at most its own number of bytes: 20 for an acknowledgement, 10 for a bid, 128 for a
// play; the rest waits for the next read. The engine plays South: West bids 1, the engine 2, East 0, and
// the engine leads.
struct ReadCase {
    const char* name;
    std::string script;
    std::string after; // the logged line the read answered
    std::string taken; // what the read took
};

class Reads : public Match, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reads, TakeAtMostTheirSize) {
    const ReadCase& c = GetParam();
    Start(1, c.script);
    Bid(0, 1);
    Bid(2, 0);
    const std::vector<std::string> log = dlg.LogEntries();
    const auto at = std::find(log.begin(), log.end(), c.after);
    ASSERT_TRUE(at != log.end() && at + 1 != log.end());
    EXPECT_EQ(at[1], c.taken);
}

const std::string kForty = "0123456789ABCDEFGHIJabcdefghijKLMNOPQRST";
const std::string kLongPlay = "PLAY B17" + std::string(130, ' ') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Sizes, Reads,
    ::testing::Values(
        ReadCase{"Acknowledgement", "on KARVELONVER say " + kForty + "\nbid 2\nplay 17\n",
                 "KARVELONVER 1.0\n", kForty.substr(0, 20)},
        ReadCase{"AcknowledgementRest", "on KARVELONVER say " + kForty + "\nbid 2\nplay 17\n",
                 "INFO 1,4,1,1,9,3150\n", kForty.substr(20)},
        ReadCase{"Bid", "bid say BID B2XXXXXXXXXXXXXXXXX\\n\nplay 17\n", "BID WHAT\n", "BID B2XXXX"},
        ReadCase{"Play", "bid 2\nplay say " + kLongPlay.substr(0, kLongPlay.size() - 1) + "\\n\n",
                 "PLAY WHAT\n", kLongPlay.substr(0, 128)}),
    [](const auto& info) { return std::string(info.param.name); });

// "Pass Error" comes with the third pass in a row and with no other. West declares at 3 and leads a 3;
// the engine (South) answers from its script; each step is a remote pass and the engine's turn after it.
struct PassCase {
    const char* name;
    std::string script;
    std::vector<std::pair<int, std::vector<std::string>>> steps; // the passing seat, the boxes it brings
};

class ThirdPass : public Match, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ThirdPass, AloneBringsPassError) {
    const PassCase& c = GetParam();
    Start(1, c.script);
    Bid(0, 3);
    Play(0, {0});
    ASSERT_TRUE(dlg.messages.isEmpty());
    for (const auto& [seat, boxes] : c.steps) {
        dlg.messages.clear();
        Pass(seat);
        QStringList expected;
        for (const std::string& box : boxes)
            expected << QString::fromStdString(box);
        EXPECT_EQ(dlg.messages, expected) << "pass count " << dlg.m_nPassCount;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ThirdPass,
                         ::testing::Values(
                             // engine 1; East 2; West 3, engine 4; East 5; West 6, engine 7
                             PassCase{"ThirdByARemoteSeat",
                                      "play -1\nplay -1\nplay -1\n",
                                      {{2, {}}, {0, {"Pass Error"}}, {2, {}}, {0, {}}}},
                             // engine plays; East 1; West 2, engine 3; East 4; West 5, engine 6
                             PassCase{"ThirdByTheEngine",
                                      "play 17\nplay -1\nplay -1\n",
                                      {{2, {}}, {0, {"Error 6", "Pass Error"}}, {2, {}}, {0, {}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The spring counters after moving on with 下一牌局: the next deal starts them afresh; after the last deal,
// and with no match at all, the declarer's stands at 0.
struct SpringCase {
    const char* name;
    int totalGames; // 0: no match
    int declarerSpring;
    int defenderSpring;
};

class NextDealSprings : public Match, public ::testing::WithParamInterface<SpringCase> {};

TEST_P(NextDealSprings, AsTheNextStepLeavesThem) {
    const SpringCase& c = GetParam();
    if (c.totalGames > 0) {
        Start(1, "play -1\nbid 1\n", c.totalGames);
        Bid(0, 3);
        Play(0, {0}); // West declares and leads; the engine passes
        ASSERT_EQ(dlg.m_nDeclarerSpring, 1);
    }
    dlg.OnNextDeal();
    EXPECT_EQ(dlg.m_nDeclarerSpring, c.declarerSpring);
    EXPECT_EQ(dlg.m_nDefenderSpring, c.defenderSpring);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextDealSprings,
                         ::testing::Values(SpringCase{"MiddleOfTheMatch", 2, 2, 1},
                                           SpringCase{"AfterTheLastDeal", 1, 0, 1},
                                           SpringCase{"NoMatch", 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
