// Scoring of a played-out deal and the timeout penalties, against figures worked out by hand.
#include "support/dealsteps.h"
#include "support/scripteddlg.h"

#include <gtest/gtest.h>

#include <cassert>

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

// A deal brought through the console's steps to the counters of `c`: the auction won by the declarer at
// the bid, then the declarer's plays (the bombs and the rocket first, then single cards), as many as its
// spring counter asks; a defender's plays, as many as theirs asks; and every hand but the one that went
// out keeps a card. The deal stays in the auction when `auction` is set.
void SetUpDealEnd(CScriptedDlg& dlg, const DealEndCase& c, bool auction = false) {
    dlg.m_nEngineSeat = c.engineSeat;
    const int declarer = c.declarer;
    std::vector<Row> plays[kSeats];
    int single = 20; // codes for single cards, clear of the bombs' and the rocket's
    for (int b = 0; b < c.bombs; ++b)
        plays[declarer].push_back(Codes({4 * b, 4 * b + 1, 4 * b + 2, 4 * b + 3}));
    if (c.rockets > 0)
        plays[declarer].push_back(Codes({kBlackJoker, kRedJoker}));
    // A declarer's spring counter of 2 says it never played: its strong plays are a defender's then.
    const int defender = c.emptySeat >= 0 && c.emptySeat != declarer ? c.emptySeat : NextSeat(declarer);
    if (c.declarerSpring == 2)
        std::swap(plays[declarer], plays[defender]);
    while (c.declarerSpring == 1 && plays[declarer].size() > 1) {
        plays[defender].push_back(plays[declarer].back());
        plays[declarer].pop_back();
    }
    const std::size_t declarerPlays = c.declarerSpring == 0 ? 2 : c.declarerSpring == 1 ? 1 : 0;
    while (plays[declarer].size() < declarerPlays)
        plays[declarer].push_back(Codes({single++}));
    if (c.defenderSpring == 0 && plays[NextSeat(declarer)].empty() && plays[NextSeat(declarer + 1)].empty())
        plays[defender].push_back(Codes({single++}));
    assert(c.defenderSpring == 0 ||
           (plays[NextSeat(declarer)].empty() && plays[NextSeat(declarer + 1)].empty()));

    std::vector<Row> hands(kSeats, EmptyRow());
    for (int seat = 0; seat < kSeats; ++seat) {
        int n = 0;
        for (const Row& play : plays[seat])
            for (int i = 0; play[i] >= 0; ++i)
                hands[seat][n++] = play[i];
        if (seat != c.emptySeat)
            hands[seat][n++] = single++;
    }
    if (auction && c.emptySeat >= 0)
        hands[c.emptySeat] = EmptyRow();
    DealHands(dlg.m_deal, hands);
    if (auction)
        return;
    WinAuction(dlg.m_deal, declarer, c.highBid);
    for (int seat : {declarer, NextSeat(declarer), NextSeat(declarer + 1)})
        for (const Row& play : plays[seat])
            dlg.m_deal.RelayPlay(seat, play.data());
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
    SetUpDealEnd(dlg, c, true);
    EXPECT_EQ(dlg.CheckGameOver(), -1);
    EXPECT_EQ(dlg.m_nScore, 7);
}

TEST(DealEnd, WestIsExaminedFirst) {
    CScriptedDlg dlg;
    dlg.m_nEngineSeat = 1;
    DealHands(dlg.m_deal, {Faces("5"), Faces("4"), Faces("67")});
    WinAuction(dlg.m_deal, 2, 1);
    dlg.m_deal.RelayPlay(2, Faces("6").data());
    dlg.m_deal.RelayPlay(0, Faces("5").data());
    dlg.m_deal.RelayPlay(2, Faces("7").data()); // West and East are both empty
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
            SetUpDealEnd(dlg, {"", engine, 0, -1, 3, 2, 0, 0, 0, 0});
            dlg.m_nScore = 1000;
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
    // The bombs and the rocket are relayed by the seat after the declarer, or West during the auction;
    // the spring counters do not count here.
    const int by = c.declarer >= 0 ? NextSeat(c.declarer) : 0;
    std::vector<Row> hands(kSeats, EmptyRow());
    hands[by] = Faces("3333 4444 BJ RJ");
    DealHands(dlg.m_deal, hands);
    if (c.declarer >= 0)
        WinAuction(dlg.m_deal, c.declarer, c.highBid);
    for (int b = 0; b < c.bombs; ++b)
        dlg.m_deal.RelayPlay(by, Faces(b == 0 ? "3333" : "4444").data());
    if (c.rockets > 0)
        dlg.m_deal.RelayPlay(by, Faces("BJ RJ").data());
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
