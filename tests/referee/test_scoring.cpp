// Scoring of a played-out deal and the timeout penalties, against figures worked out by hand.
#include "support/scripteddlg.h"

#include <gtest/gtest.h>

namespace {

struct DealEndCase {
    const char* name;
    int engineSeat;
    int declarer;
    int emptySeat;
    int highBid;
    int bombs;
    int rockets;
    int declarerSpring;
    int defenderSpring;
    int scoreChange;
};

// Every hand holds a card except the one that went out.
void SetUpDealEnd(CScriptedDlg& dlg, const DealEndCase& c) {
    dlg.m_nEngineSeat = c.engineSeat;
    dlg.m_nDeclarer = c.declarer;
    dlg.m_nHighBid = c.highBid;
    dlg.m_nBombs = c.bombs;
    dlg.m_nRockets = c.rockets;
    dlg.m_nDeclarerSpring = c.declarerSpring;
    dlg.m_nDefenderSpring = c.defenderSpring;
    dlg.m_bPlayPhase = 1;
    for (int seat = 0; seat < kSeats; ++seat)
        dlg.m_aHand[seat][5] = seat == c.emptySeat ? kEmpty : 10 + seat; // a card after a hole still counts
}

class DealEnd : public ::testing::TestWithParam<DealEndCase> {};

TEST_P(DealEnd, BooksTheDealOnce) {
    const DealEndCase& c = GetParam();
    CScriptedDlg dlg;
    SetUpDealEnd(dlg, c);
    dlg.m_nScore = 50;
    EXPECT_EQ(dlg.CheckGameOver(), c.emptySeat);
    EXPECT_EQ(dlg.m_nScore, 50 + c.scoreChange);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DealEnd,
    ::testing::Values(
        //           name                       eng decl out bid bomb rock dSpr fSpr change
        DealEndCase{"EngineDeclarerWinsAtThree", 1, 1, 1, 3, 0, 0, 0, 0, 600},
        DealEndCase{"BombAndDefendersNeverPlayed", 0, 0, 0, 2, 1, 0, 0, 1, 1600},
        DealEndCase{"EngineDefenderDeclarerWins", 1, 0, 0, 1, 0, 0, 0, 0, -100},
        DealEndCase{"OtherDefenderOutWithRocket", 1, 2, 0, 3, 0, 1, 0, 0, 600},
        DealEndCase{"EngineDefenderGoesOut", 2, 0, 2, 2, 0, 0, 0, 0, 200},
        DealEndCase{"DeclarerLedOnlyOnce", 1, 1, 0, 2, 0, 0, 1, 0, -800},
        DealEndCase{"EngineDeclarerLoses", 2, 2, 1, 1, 0, 0, 0, 0, -200},
        DealEndCase{"BothSpringTerms", 0, 0, 0, 1, 0, 0, 1, 1, 600},
        DealEndCase{"TwoBombsAndRocket", 0, 1, 1, 2, 2, 1, 0, 0, -1200},
        DealEndCase{"EngineDeclarerWinsAtOneWithSpring", 2, 2, 2, 1, 0, 0, 0, 1, 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DealEnd, NoEmptyHandOrNoPlayPhase) {
    CScriptedDlg dlg;
    dlg.m_nScore = 7;
    DealEndCase c{"", 1, 1, -1, 3, 0, 0, 0, 0, 0};
    SetUpDealEnd(dlg, c);
    EXPECT_EQ(dlg.CheckGameOver(), -1);

    // During the auction nothing is booked, even with an empty hand.
    c.emptySeat = 2;
    SetUpDealEnd(dlg, c);
    dlg.m_bPlayPhase = 0;
    EXPECT_EQ(dlg.CheckGameOver(), -1);
    EXPECT_EQ(dlg.m_nScore, 7);
}

TEST(DealEnd, WestIsExaminedFirst) {
    CScriptedDlg dlg;
    dlg.m_bPlayPhase = 1;
    dlg.m_nEngineSeat = 1;
    dlg.m_nDeclarer = 2;
    dlg.m_nHighBid = 1;
    dlg.m_nDeclarerSpring = dlg.m_nDefenderSpring = 0;
    dlg.m_aHand[1][0] = 4; // West and East are both empty
    EXPECT_EQ(dlg.CheckGameOver(), 0);
    EXPECT_EQ(dlg.m_nScore, 100);
}

// Bid timeouts of every seat and play timeouts of South and East: -700 for the engine's own seat,
// +350 otherwise, whatever the deal.
TEST(Timeouts, SeatPenalties) {
    using Handler = void (CKarvelonDlg::*)();
    const Handler handlers[kSeats] = {&CKarvelonDlg::OnWestBidTimeout, &CKarvelonDlg::OnSouthTimeout,
                                      &CKarvelonDlg::OnEastTimeout};
    for (int timedOut = 0; timedOut < kSeats; ++timedOut)
        for (int engine = 0; engine < kSeats; ++engine) {
            CScriptedDlg dlg;
            dlg.m_nEngineSeat = engine;
            dlg.m_nScore = 1000;
            dlg.m_nHighBid = 3;
            dlg.m_nBombs = 2;
            (dlg.*handlers[timedOut])();
            EXPECT_EQ(dlg.m_nScore, 1000 + (engine == timedOut ? -700 : 350)) << timedOut << engine;
            EXPECT_TRUE(dlg.messages.isEmpty());
        }
}

struct WestPlayCase {
    const char* name;
    int engineSeat;
    int declarer;
    int highBid;
    int bombs;
    int rockets;
    int scoreChange;
};

class WestPlayTimeout : public ::testing::TestWithParam<WestPlayCase> {};

TEST_P(WestPlayTimeout, WeighedByTheDeal) {
    const WestPlayCase& c = GetParam();
    CScriptedDlg dlg;
    dlg.m_nEngineSeat = c.engineSeat;
    dlg.m_nDeclarer = c.declarer;
    dlg.m_nHighBid = c.highBid;
    dlg.m_nBombs = c.bombs;
    dlg.m_nRockets = c.rockets;
    dlg.m_nDeclarerSpring = dlg.m_nDefenderSpring = 1; // the spring term does not count here
    dlg.OnWestPlayTimeout();
    EXPECT_EQ(dlg.m_nScore, c.scoreChange);
    EXPECT_EQ(dlg.messages, QStringList{QString::fromUtf8("玩家西超时错误")});
}

INSTANTIATE_TEST_SUITE_P(Cases, WestPlayTimeout,
                         ::testing::Values(
                             //          name                  eng decl bid bomb rock change
                             WestPlayCase{"EngineWestDeclarer", 0, 0, 2, 1, 0, -800},
                             WestPlayCase{"EngineWestDefender", 0, 2, 3, 0, 1, -1800},
                             WestPlayCase{"EngineDeclarer", 1, 1, 1, 2, 0, 600},
                             WestPlayCase{"EngineDefender", 2, 0, 2, 0, 0, 200},
                             WestPlayCase{"DuringTheAuction", 1, -1, -1, 0, 0, -100},
                             WestPlayCase{"DuringTheAuctionAfterBombs", 2, -1, -1, 1, 1, -400}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
