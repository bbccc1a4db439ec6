// The referee flow through its edge cases: the auction's endings, the engine's unusable answers, the
// four forms of its opening lead, passes, refused plays, and moving between deals and matches.
#include "referee/match.h"
#include "ui/cardfaces.h"
#include "ui/tablepicture.h"

#include <functional>

namespace {

const std::string kHead1South =
    Lines({"KARVELONVER 1.0\n", "INFO 1,4,1,1,9,3150\n", CodeLine("DEAL", 'B', 33, 17)});

std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// ---- The auction ------------------------------------------------------------------------------------

struct Auction {
    const char* name;
    int engineSeat;
    std::string script;                    // the engine's bids (and lead, where it declares)
    std::vector<std::pair<int, int>> bids; // the remote seats' bids in the order pressed
    int declarer;
    int highBid;
    std::vector<std::string> messages;
    std::string received; // everything after the DEAL line
    std::vector<int> shown;
};

class Auctions : public Match, public ::testing::WithParamInterface<Auction> {};

TEST_P(Auctions, EndAsTheyShould) {
    const Auction& a = GetParam();
    Start(a.engineSeat, a.script);
    for (auto [seat, bid] : a.bids)
        Bid(seat, bid);
    EXPECT_EQ(dlg.m_nDeclarer, a.declarer);
    EXPECT_EQ(dlg.m_nHighBid, a.highBid);
    QStringList messages;
    for (const std::string& m : a.messages)
        messages << QString::fromStdString(m);
    EXPECT_EQ(dlg.messages, messages);
    const std::string received = engine.Received();
    const std::string head = Lines(
        {"KARVELONVER 1.0\n", "INFO 1,4,1,1,9,3150\n",
         CodeLine("DEAL", static_cast<char>('A' + a.engineSeat), 16 + 17 * a.engineSeat, 17 * a.engineSeat)});
    ASSERT_EQ(received.substr(0, head.size()), head);
    EXPECT_EQ(received.substr(head.size()), a.received);
    EXPECT_EQ(Shown(), a.shown);
}

const char* const kVoid = "三方都叫零分";
const char* const kVoidBox = "局数：1 \nSCORE： 0";

INSTANTIATE_TEST_SUITE_P(
    Cases, Auctions,
    ::testing::Values(
        // Three zeros in any mix of seats void the deal: no LEFTOVER, no GAME OVER; the one-deal match ends.
        // A zero counts as a bid (above none), except the engine's at the deal start.
        Auction{"ZerosEngineSecond",
                1,
                "bid 0\n",
                {{0, 0}, {2, 0}},
                0,
                0,
                {kVoid, kVoidBox},
                "BID A0\nBID WHAT\nBID C0\nExit\n",
                {}},
        Auction{"ZerosEngineFirst",
                0,
                "bid 0\n",
                {{1, 0}, {2, 0}},
                1,
                0,
                {kVoid, kVoidBox},
                "BID WHAT\nBID B0\nBID C0\nExit\n",
                {}},
        Auction{"ZerosEngineLast",
                2,
                "bid 0\n",
                {{0, 0}, {1, 0}},
                0,
                0,
                {kVoid, kVoidBox},
                "BID A0\nBID B0\nBID WHAT\nExit\n",
                {}},
        // A 3 ends the auction at once: East is never asked.
        Auction{"ThreeEndsAtOnce",
                2,
                "",
                {{0, 2}, {1, 3}},
                1,
                3,
                {},
                "BID A2\nBID B3\nLEFTOVER B51,52,53\n",
                {1023, 1026}},
        // On equal bids the first bidder keeps the lead.
        Auction{"EqualBidsKeepTheFirst",
                1,
                "bid 1\n",
                {{0, 1}, {2, 1}},
                0,
                1,
                {},
                "BID A1\nBID WHAT\nBID C1\nLEFTOVER A51,52,53\n",
                {1022, 1025}},
        Auction{"ThirdBidDecides",
                0,
                "bid 0\n",
                {{1, 2}, {2, 0}},
                1,
                2,
                {},
                "BID WHAT\nBID B2\nBID C0\nLEFTOVER B51,52,53\n",
                {1023, 1026}},
        // A lower bid is relayed and counted and changes nothing; the engine then leads as declarer.
        Auction{"LowerBidRelayed",
                0,
                "bid 2\nplay 0\n",
                {{1, 1}, {2, 0}},
                0,
                2,
                {},
                "BID WHAT\nBID B1\nBID C0\nLEFTOVER A51,52,53\nPLAY WHAT\n",
                {1023, 1026}},
        // Unusable engine bids: at the deal start it is not counted and the next seat bids, so the
        // engine is asked again as the third bidder; after a remote bid it is counted and the auction
        // waits on the engine's seat with no bid button offered.
        Auction{"UnusableFirstBid",
                0,
                "bid say BID A7\\n\nbid 0\n",
                {{1, 1}, {2, 1}},
                1,
                1,
                {"叫分错误，没有叫分"},
                "BID WHAT\nBID B1\nBID C1\nBID WHAT\nLEFTOVER B51,52,53\n",
                {1023, 1026}},
        Auction{"UnusableLaterBid",
                1,
                "bid say BID BX\\n\n",
                {{0, 1}},
                0,
                1,
                {"叫分错误，没有叫分"},
                "BID A1\nBID WHAT\n",
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Match, UnusableFirstBidIsNotCounted) {
    Start(0, "bid say 3\\n\n");
    EXPECT_EQ(dlg.m_nBids, 0);
    EXPECT_EQ(dlg.m_nBidder, 1);
    EXPECT_EQ(Shown(), Range(1014, 1017));
}

TEST_F(Match, UnusableLaterBidIsCounted) {
    Start(1, "bid say BID BX\\n\n");
    Bid(0, 1);
    EXPECT_EQ(dlg.m_nBids, 2);
    EXPECT_EQ(dlg.m_nTurn, 1);
    EXPECT_EQ(dlg.m_nBidder, 1);
}

// ---- The engine's opening lead, unplayable ------------------------------------------------------------

struct Lead {
    const char* name;
    int engineSeat;
    std::string script;
    std::vector<std::pair<int, int>> bids;
    int turn;
    int handCards; // the engine's hand afterwards
    int declarerSpring;
    int playPhase;
    std::vector<std::string> messages;
    std::vector<int> shown;
};

class UnplayableLeads : public Match, public ::testing::WithParamInterface<Lead> {};

TEST_P(UnplayableLeads, GoOnAsTheirFormSays) {
    const Lead& l = GetParam();
    Start(l.engineSeat, l.script, 2);
    for (auto [seat, bid] : l.bids)
        Bid(seat, bid);
    EXPECT_EQ(dlg.m_nTurn, l.turn);
    EXPECT_EQ(static_cast<int>(Hand(l.engineSeat).size()), l.handCards);
    EXPECT_EQ(dlg.m_nDeclarerSpring, l.declarerSpring);
    EXPECT_EQ(dlg.m_bPlayPhase, l.playPhase);
    QStringList messages;
    for (const std::string& m : l.messages)
        messages << QString::fromStdString(m);
    EXPECT_EQ(dlg.messages, messages);
    EXPECT_EQ(dlg.m_nBombs + dlg.m_nRockets + dlg.m_nPassCount, 0);
    EXPECT_EQ(Shown(), l.shown);
    EXPECT_EQ(engine.Received().find("GAME OVER"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UnplayableLeads,
    ::testing::Values(
        // It bid 3 first: the deal is dropped unscored and deal 2 starts, South bidding first.
        Lead{"OwnThreeAtStart",
             0,
             "bid 3\nplay 0,16\n",
             {},
             1,
             17,
             2,
             0,
             {"局数：1 \nSCORE： 0"},
             Range(1014, 1017)},
        // A remote bid ended the auction: the turn passes, nothing else happens.
        Lead{"AfterRemoteBid", 1, "bid 2\nplay 17,33\n", {{0, 0}, {2, 0}}, 2, 20, 2, 1, {}, {1024, 1027}},
        // It bid 3 after a remote bid: not validated, but played as far as it holds the cards.
        Lead{"OwnThreeAfterRemoteBid", 1, "bid 3\nplay 17,0\n", {{0, 1}}, 2, 19, 1, 1, {}, {1024, 1027}},
        // Its own bid ended the auction: the turn passes, nothing else happens.
        Lead{"OwnBidEnded", 2, "bid 2\nplay 34,50\n", {{0, 1}, {1, 0}}, 0, 20, 2, 1, {}, {1022, 1025}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Card play ------------------------------------------------------------------------------------------

// South (engine) declares at 2 after West 0 and East 0 and leads a 7.
class SouthDeclares : public Match {
public:
    void StartPlay(const std::string& plays) {
        Start(1, "bid 2\nplay 17\n" + plays, 2);
        Bid(0, 0);
        Bid(2, 0);
        ASSERT_EQ(dlg.m_nTurn, 2);
    }
};

TEST_F(SouthDeclares, EnginePassingAsFreeLeaderIsRefused) {
    StartPlay("play -1\n");
    Pass(2);
    EXPECT_EQ(Shown(), (std::vector<int>{1022, 1025}));
    Pass(0);
    EXPECT_EQ(dlg.messages, Texts({"Error 6", "Pass Error"}));
    EXPECT_EQ(dlg.m_nPassCount, 3);
    EXPECT_EQ(dlg.m_nTurn, 2);
    // The engine's "AI PASS" stands until a remote seat's button is pressed.
    EXPECT_EQ(Shown(), (std::vector<int>{1024, 1027, 1035}));
    Pass(2);
    EXPECT_EQ(Shown(), (std::vector<int>{1022, 1025}));
}

TEST_F(SouthDeclares, CardNotHeldIsReportedAndPlayedAsFarAsHeld) {
    StartPlay("play 20,21,22,3\n");
    Play(2, {34});
    Pass(0);
    EXPECT_EQ(dlg.messages, Texts({"Error 2"}));
    EXPECT_EQ(dlg.m_nEngineError, 2);
    // It still becomes the play to beat; the cards before the missing one have left the hand.
    EXPECT_EQ(dlg.m_nLastType, kTripleWithOne);
    EXPECT_EQ(dlg.m_nLastCount, 4);
    EXPECT_EQ(dlg.m_nLastKey, 5);
    const std::vector<int> hand = Hand(1);
    EXPECT_EQ(hand.size(), 16u);
    EXPECT_EQ(std::count(hand.begin(), hand.end(), 20), 0);
    EXPECT_EQ(std::count(hand.begin(), hand.end(), 23), 1);
    EXPECT_EQ(dlg.m_nTurn, 2);
    const std::string tail =
        Lines({"LEFTOVER B51,52,53\n", "PLAY WHAT\n", "PLAY C34\n", "PLAY A-1\n", "PLAY WHAT\n"});
    const std::string received = engine.Received();
    EXPECT_EQ(received.substr(received.size() - tail.size()), tail);
}

// A pass written with any negative first number is a pass and nothing more: no card of the reply stays in
// the engine's play row or on the table.
TEST_F(SouthDeclares, PassWithANegativeFirstNumberLeavesNoCards) {
    StartPlay("play say PLAY B-5,7,8\\n\n");
    Play(2, {34});
    Pass(0);
    EXPECT_EQ(std::vector<int>(dlg.m_aPlay[1], dlg.m_aPlay[1] + kRowSlots), std::vector<int>(kRowSlots, -1));
    EXPECT_EQ(Shown(), (std::vector<int>{1024, 1027, 1035}));
    EXPECT_EQ(dlg.m_nPassCount, 2);
    EXPECT_EQ(Hand(1).size(), 19u);
    const QImage background = Faces().Background().convertToFormat(dlg.m_imgTable.format());
    EXPECT_EQ(dlg.m_imgTable.copy(200, 450, 600, 96), background.copy(200, 450, 600, 96));
    EXPECT_TRUE(dlg.messages.isEmpty());
}

// Nothing behind a negative number is a card the engine played: the single 2 is the play, on the table
// and as the play to beat, and the card named after the -1 stays in the hand.
TEST_F(SouthDeclares, NothingBehindANegativeNumberIsPlayed) {
    StartPlay("play say PLAY B51,-1,33\\n\n");
    Play(2, {34});
    Pass(0);
    std::vector<int> single(kRowSlots, -1);
    single[0] = 51;
    EXPECT_EQ(std::vector<int>(dlg.m_aPlay[1], dlg.m_aPlay[1] + kRowSlots), single);
    EXPECT_EQ(dlg.m_nLastType, kSingle);
    EXPECT_EQ(dlg.m_nLastCount, 1);
    const std::vector<int> hand = Hand(1);
    EXPECT_EQ(std::count(hand.begin(), hand.end(), 51), 0);
    EXPECT_EQ(std::count(hand.begin(), hand.end(), 33), 1);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

// 出牌 with nothing picked relays nothing and changes nothing: the operator is told to pick cards or press
// PASS, and the seat may still play or pass. (Relayed as a pass but recorded as a play, it would part the
// console's deal from the engine's.)
TEST_F(SouthDeclares, NothingPickedChangesNothing) {
    StartPlay("play 18\n");
    Play(2, {34});
    const std::string received = engine.Received();
    const int springs[2] = {dlg.m_nDeclarerSpring, dlg.m_nDefenderSpring};
    const int toBeat[4] = {dlg.m_nLastType, dlg.m_nLastCount, dlg.m_nLastKey, dlg.m_nPassCount};
    const std::vector<int> hand = Hand(0);
    dlg.OnPlayButton(IDC_PLAY_FIRST + 0); // West presses 出牌 with nothing picked
    EXPECT_EQ(dlg.messages, Texts({kTextPickCards}));
    EXPECT_TRUE(dlg.questions.isEmpty());
    EXPECT_EQ(engine.Received(), received);
    EXPECT_EQ(dlg.m_nTurn, 0);
    EXPECT_EQ(Hand(0), hand);
    EXPECT_EQ(dlg.m_nDeclarerSpring, springs[0]);
    EXPECT_EQ(dlg.m_nDefenderSpring, springs[1]);
    EXPECT_EQ((std::vector<int>{dlg.m_nLastType, dlg.m_nLastCount, dlg.m_nLastKey, dlg.m_nPassCount}),
              std::vector<int>(toBeat, toBeat + 4));
    EXPECT_EQ(Shown(), (std::vector<int>{1022, 1025}));

    // West then passes, and the engine's 7 is held against East's jack: too low, and played all the same.
    Pass(0);
    EXPECT_EQ(dlg.messages, Texts({kTextPickCards, "Error 5"}));
    EXPECT_NE(engine.Received().find("PLAY C34\nPLAY A-1\nPLAY WHAT\n"), std::string::npos);
}

// A remote seat's picked cards are checked before they are relayed: cards that form no hand type or do not
// beat the play to beat bring a question; what the rules accept goes through without one. The engine's
// opening lead is to be beaten although the console does not record it as the play to beat.
struct Pick {
    const char* name;
    std::string script;                    // the engine plays South
    std::vector<std::pair<int, int>> bids; // the remote seats' bids
    std::function<void(Match&)> before;    // the plays before the pick
    int seat;
    std::vector<int> cards;
    int code; // in the question; 0: no question
};

class RemotePicks : public Match, public ::testing::WithParamInterface<Pick> {};

TEST_P(RemotePicks, AskedOnlyWhenTheRulesRefuseThem) {
    const Pick& p = GetParam();
    Start(1, p.script);
    for (auto [seat, bid] : p.bids)
        Bid(seat, bid);
    if (p.before)
        p.before(*this);
    ASSERT_EQ(dlg.m_nTurn, p.seat);
    for (int card : p.cards) {
        const int* hand = dlg.m_aHand[p.seat];
        dlg.m_aPicked[p.seat][std::find(hand, hand + kMaxCards, card) - hand] = 1;
    }
    dlg.OnPlayButton(IDC_PLAY_FIRST + p.seat);
    if (p.code == 0)
        EXPECT_TRUE(dlg.questions.isEmpty());
    else
        EXPECT_EQ(dlg.questions,
                  Texts({"这手牌不合规则（Error " + std::to_string(p.code) + "）。仍然出牌？"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemotePicks,
    ::testing::Values(
        // West bids 3 and leads: anything that is a hand type, but a hand type.
        Pick{"FreeLead", "play -1\n", {{0, 3}}, nullptr, 0, {4, 5, 6}, 0},
        Pick{"FreeLeadOfNoHandType", "play -1\n", {{0, 3}}, nullptr, 0, {0, 4}, 1},
        // West leads a 3, the engine and East pass: West leads freely again.
        Pick{"FreeAfterTwoPasses",
             "play -1\nplay -1\n",
             {{0, 3}},
             [](Match& m) {
                 m.Play(0, {0});
                 m.Pass(2);
             },
             0,
             {4, 5},
             0},
        Pick{"OtherTypeThanARemotePlay",
             "play -1\n",
             {{0, 3}},
             [](Match& m) { m.Play(0, {0}); },
             2,
             {34, 35},
             3},
        // The engine declares and leads a 7 (code 17).
        Pick{"BeatsTheEngineLead", "bid 2\nplay 17\n", {{0, 0}, {2, 0}}, nullptr, 2, {34}, 0},
        Pick{"OtherTypeThanTheEngineLead", "bid 2\nplay 17\n", {{0, 0}, {2, 0}}, nullptr, 2, {34, 35}, 3},
        Pick{"BelowTheEngineLeadAfterAPass",
             "bid 2\nplay 17\nplay -1\n",
             {{0, 0}, {2, 0}},
             [](Match& m) { m.Pass(2); },
             0,
             {0},
             5},
        // East beats the lead, the engine passes: West has East's queen to beat.
        Pick{"BelowAPlayAfterTheLead",
             "bid 2\nplay 17\nplay -1\n",
             {{0, 0}, {2, 0}},
             [](Match& m) { m.Play(2, {36}); },
             0,
             {16},
             5},
        Pick{"BombOverAPlay",
             "bid 2\nplay 17\nplay -1\n",
             {{0, 0}, {2, 0}},
             [](Match& m) { m.Play(2, {36}); },
             0,
             {0, 1, 2, 3},
             0}),
    [](const auto& info) { return std::string(info.param.name); });

// 取消 keeps everything as it was, the picks included, so the operator can mend them; 确定 relays the
// cards and applies them unchecked, as the console always did.
TEST_F(SouthDeclares, RefusedPickRelayedOnlyWhenConfirmed) {
    StartPlay("play 18\n");
    dlg.answers = {IDCANCEL, IDOK};
    const std::string received = engine.Received();
    const std::vector<int> hand = Hand(2);
    Play(2, {34, 38}); // a jack and a queen: no hand type
    EXPECT_EQ(dlg.questions, Texts({"这手牌不合规则（Error 1）。仍然出牌？"}));
    EXPECT_EQ(engine.Received(), received);
    EXPECT_EQ(Hand(2), hand);
    EXPECT_EQ(dlg.m_nTurn, 2);
    EXPECT_EQ(dlg.m_nDefenderSpring, 1);
    EXPECT_EQ(dlg.m_nLastType, -1);
    const int* row = dlg.m_aHand[2];
    const int picked[2] = {dlg.m_aPicked[2][std::find(row, row + kMaxCards, 34) - row],
                           dlg.m_aPicked[2][std::find(row, row + kMaxCards, 38) - row]};
    EXPECT_EQ(picked[0] + picked[1], 2);
    EXPECT_EQ(Shown(), (std::vector<int>{1024, 1027}));

    dlg.OnPlayButton(IDC_PLAY_FIRST + 2);
    EXPECT_EQ(dlg.questions.size(), 2);
    EXPECT_EQ(engine.Received().substr(received.size()), "PLAY C38,34\n");
    EXPECT_EQ(dlg.m_nLastType, kIllegal);
    EXPECT_EQ(dlg.m_nLastCount, 2);
    EXPECT_EQ(Hand(2).size(), hand.size() - 2);
    EXPECT_EQ(dlg.m_nTurn, 0);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(SouthDeclares, RemoteBombsCountWhetherOrNotTheyBeat) {
    StartPlay("play -1\n");
    Play(2, {36, 37, 38, 39});
    Play(0, {0, 1, 2, 3}); // lower than the queens
    EXPECT_EQ(dlg.m_nBombs, 2);
    EXPECT_EQ(dlg.m_nLastType, kBomb);
    EXPECT_EQ(dlg.m_nLastKey, 0);
    EXPECT_TRUE(dlg.messages.isEmpty()); // the engine's pass is fine
}

TEST_F(SouthDeclares, UnplayableAnswerAfterARemotePlayIsReported) {
    StartPlay("play 18,33\nplay -1\n");
    Play(2, {34});
    Play(0, {4});
    EXPECT_EQ(dlg.messages, Texts({"Error -1,牌型错误"}));
    EXPECT_EQ(dlg.m_nTurn, 1); // the turn stays with the engine
    EXPECT_EQ(Shown(), std::vector<int>{});
    EXPECT_EQ(Hand(1).size(), 19u);
}

TEST_F(SouthDeclares, UnplayableAnswerAfterAPassIsSilent) {
    StartPlay("play 18,33\n");
    Play(2, {34});
    Pass(0);
    EXPECT_TRUE(dlg.messages.isEmpty());
    EXPECT_EQ(dlg.m_nTurn, 1);
}

// Remote West leads, the engine and East pass: West leads freely; if West passes too, "Pass Error" is
// shown and the turn goes on to the engine.
TEST_F(Match, RemoteFreeLeaderPassing) {
    Start(1, "play -1\nplay 17\n");
    Bid(0, 3);
    Play(0, {0});
    EXPECT_EQ(dlg.m_nPassCount, 1);
    Pass(2);
    EXPECT_EQ(dlg.m_nLastType, -1);
    EXPECT_EQ(dlg.m_nTurn, 0);
    Pass(0);
    // After the third pass the engine's lead is held against no play to beat with three passes counted,
    // so it is refused as of another type; it is played all the same.
    EXPECT_EQ(dlg.messages, Texts({"Pass Error", "Error 3"}));
    EXPECT_EQ(dlg.m_nLastType, kSingle);
    EXPECT_EQ(dlg.m_nTurn, 2);
}

// ---- Between deals ---------------------------------------------------------------------------------------

TEST_F(Match, NextDealMidDealBooksNothing) {
    Start(1, "bid 1\nbid 0\n", 2);
    Bid(0, 1);
    dlg.m_nScore = 350;
    dlg.OnNextDeal();
    EXPECT_EQ(dlg.messages, Texts({"局数：1 \nSCORE： 350"}));
    EXPECT_EQ(dlg.m_nScore, 350);
    EXPECT_EQ(dlg.m_nGame, 2);
    // Deal 2: South (the engine) bids first; no GAME OVER for the abandoned deal, no second handshake.
    EXPECT_EQ(
        engine.Received(),
        Lines({kHead1South.substr(0, 16), "INFO 1,4,1,2,9,3150\n", CodeLine("DEAL", 'B', 33, 17), "BID A1\n",
               "BID WHAT\n", "INFO 1,4,2,2,9,3150\n", CodeLine("DEAL", 'B', 33, 17), "BID WHAT\n"}));
}

TEST_F(Match, StartDealRestartsTheDeal) {
    Start(2, "", 2);
    Bid(0, 2);
    dlg.m_aPicked[1][3] = 1;
    dlg.OnSouthTimeout();
    dlg.OnStartDeal();
    EXPECT_EQ(dlg.m_nScore, 0);
    EXPECT_EQ(dlg.m_nBids, 0);
    EXPECT_EQ(dlg.m_nHighBid, -1);
    EXPECT_EQ(dlg.m_aPicked[1][3], 0);
    EXPECT_EQ(Hand(0).size(), 17u);
    EXPECT_EQ(Shown(), Range(1010, 1013));
    EXPECT_EQ(engine.Received(),
              Lines({"KARVELONVER 1.0\n", "INFO 1,4,1,2,9,3150\n", CodeLine("DEAL", 'C', 50, 34), "BID A2\n",
                     "INFO 1,4,1,2,9,3150\n", CodeLine("DEAL", 'C', 50, 34)}));
}

TEST_F(Match, DealsAfterTheFirstStartWithTheNextSeat) {
    Start(0, "", 9, 2);
    EXPECT_EQ(dlg.m_nBidder, 1);
    EXPECT_EQ(Shown(), Range(1014, 1017));
    dlg.OnNextDeal();
    EXPECT_EQ(dlg.m_nBidder, 2);
    EXPECT_EQ(Shown(), Range(1018, 1021));
}

TEST_F(Match, AfterTheMatchNothingButTheBoxes) {
    Start(1, "bid 2\nplay 17\n");
    Bid(0, 1);
    Bid(2, 0);
    PlayAll(2); // the deal and the match are over
    ASSERT_EQ(dlg.m_pEngine, nullptr);
    dlg.messages.clear();
    dlg.OnPlayButton(IDC_PLAY_FIRST + 0);
    dlg.OnPassButton(IDC_PASS_FIRST + 0);
    dlg.OnBidButton(IDC_BID_FIRST);
    dlg.OnStartDeal();
    dlg.OnNextDeal();
    EXPECT_EQ(dlg.messages, Texts({"游戏已经结束了", "局数：2 \nSCORE： 0"}));
    EXPECT_EQ(dlg.m_nGame, 2);
    EXPECT_EQ(dlg.m_nScore, 0);
}

// A later match's engine is a new process and hears the version line first too; 轮数 counts from its
// first deal on.
TEST_F(Match, SecondEngineHearsTheVersionLineFirst) {
    Start(1, "bid 0\n");
    Bid(0, 0);
    Bid(2, 0); // void, and the one-deal match is over
    engine.Script("");
    CMatchOptions options;
    options.strEnginePath = CTestEngine::Path();
    options.nRound = 3;
    options.nTotalGames = 1;
    dlg.options = {options};
    dlg.OnTrainingMode();
    dlg.OnStartDeal();
    const std::string received = engine.Received();
    EXPECT_NE(received.find("Exit\nKARVELONVER 1.0\nINFO 3,4,1,1,9,3150\nDEAL B"), std::string::npos);
}

TEST_F(Match, FirstInfoReportsRoundOne) {
    CMatchOptions options;
    engine.Script("");
    WriteDealSet((dir.Path() + "/cards.dat").toStdString(), deals);
    options.strEnginePath = CTestEngine::Path();
    options.nRound = 3;
    dlg.options = {options};
    dlg.OnTrainingMode();
    dlg.OnStartDeal();
    const std::string head = "KARVELONVER 1.0\nINFO 1,4,1,9,9,3150\n";
    EXPECT_EQ(engine.Received().substr(0, head.size()), head);
}

TEST_F(Match, DealThatIsNotAWholePackIsRefused) {
    deals[0][5] = deals[0][6];
    Start(1, "");
    EXPECT_EQ(dlg.messages, Texts({kTextBadDeal}));
    EXPECT_EQ(engine.Received(), "");
    EXPECT_EQ(Shown(), std::vector<int>{});
    EXPECT_TRUE(Hand(0).empty());
}

// The first 21 exchanges of one deal's conversation, as Gamelog.log keeps them: the engine plays South
// in deal 1 of 9 with the options at their defaults, in the first deal since the console started.
TEST_F(Match, OneDealsConversationInTheLog) {
    const int south[17] = {53, 51, 46, 42, 39, 35, 30, 27, 24, 20, 17, 13, 11, 8, 5, 2, 0};
    const int leftover[3] = {7, 33, 52};
    bool used[kPackSize] = {};
    for (int c : south)
        used[c] = true;
    for (int c : leftover)
        used[c] = true;
    int west = 0, east = 34;
    deals[0][east++] = 9; // East holds the 9 it plays
    used[9] = true;
    for (int c = 0; c < kPackSize; ++c)
        if (!used[c])
            deals[0][west < 17 ? west++ : east++] = c;
    for (int i = 0; i < 17; ++i)
        deals[0][17 + i] = south[i];
    for (int i = 0; i < 3; ++i)
        deals[0][51 + i] = leftover[i];
    ASSERT_TRUE(IsDealValid(deals[0]));

    Start(1, "bid 2\nplay 0\nplay 46\n", 9);
    Bid(0, 1);
    Bid(2, 0);
    Play(2, {9});
    Pass(0);

    const std::string expected = "KARVELONVER 1.0\n\nOK\n\n"
                                 "INFO 1,4,1,9,9,3150\n\nOK\n\n"
                                 "DEAL B53,51,46,42,39,35,30,27,24,20,17,13,11,8,5,2,0\n\nOK\n\n"
                                 "BID A1\n\nOK\n\n"
                                 "BID WHAT\n\nBID B2\n\n"
                                 "BID C0\n\nOK\n\n"
                                 "LEFTOVER B7,33,52\n\nOK\n\n"
                                 "PLAY WHAT\n\nPLAY B0\n\n"
                                 "PLAY C9\n\nOK\n\n"
                                 "PLAY A-1\n\nOK\n\n"
                                 "PLAY WHAT\n\n";
    EXPECT_EQ(dir.ReadFile("Gamelog.log").substr(0, expected.size()), expected);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

} // namespace
