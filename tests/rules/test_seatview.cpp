// The seat view against the whole deal: over random deals played with random legal plays, each seat's
// view, told what an engine at that seat hears, knows exactly what the deal says that seat may know.
#include "rules/seatview.h"
#include "support/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// Each seat's view after a step the table made: its own with its own step, another's relayed.
void Hear(CSeatView (&views)[kSeats], int seat, int bid, const int* row) {
    for (CSeatView& view : views) {
        if (view.Seat() != seat) {
            if (row == nullptr)
                view.HearBid(seat, bid);
            else
                view.HearPlay(seat, row);
            continue;
        }
        view.TakeTurn();
        // West's view takes its own plays as an engine that chooses among the legal plays does, unchecked.
        if (row == nullptr)
            ASSERT_NE(view.OwnBid(bid), kStepRefused);
        else if (seat == 0)
            view.PlayedOwn(row);
        else
            ASSERT_EQ(view.OwnPlay(row), kPlayAccepted);
    }
}

// What `view` knows agrees with the whole deal.
void ExpectAgrees(const CSeatView& view, const CDeal& deal) {
    const int seat = view.Seat();
    const CDeal& seen = view.Deal();
    ASSERT_TRUE(std::equal(view.Hand(), view.Hand() + kRowSlots, deal.Hand(seat)));
    ASSERT_EQ(seen.Phase(), deal.Phase());
    ASSERT_EQ(seen.Declarer(), deal.Declarer());
    ASSERT_EQ(seen.HighBid(), deal.HighBid());
    ASSERT_EQ(view.HighBidHeard(), deal.HighestBidMade());
    ASSERT_EQ(seen.ToBeat().m_nLastType, deal.ToBeat().m_nLastType);
    ASSERT_EQ(seen.ToBeat().m_nLastCount, deal.ToBeat().m_nLastCount);
    ASSERT_EQ(seen.ToBeat().m_nLastKey, deal.ToBeat().m_nLastKey);
    ASSERT_EQ(seen.ToBeat().m_nPassCount, deal.ToBeat().m_nPassCount);
    ASSERT_EQ(seen.ToBeat().m_nBombs, deal.ToBeat().m_nBombs);
    ASSERT_EQ(seen.ToBeat().m_nRockets, deal.ToBeat().m_nRockets);
    ASSERT_TRUE(std::equal(seen.ToBeatCards(), seen.ToBeatCards() + kRowSlots, deal.ToBeatCards()));
    ASSERT_EQ(seen.ToBeatSeat(), deal.ToBeatSeat());
    ASSERT_EQ(seen.DeclarerSpring(), deal.DeclarerSpring());
    ASSERT_EQ(seen.DefenderSpring(), deal.DefenderSpring());
    ASSERT_EQ(seen.OpeningFlag(), deal.OpeningFlag());
    if (!deal.IsOver())
        ASSERT_EQ(seen.Turn(), deal.Turn());
    else
        ASSERT_EQ(seen.Score(seat), deal.Score(seat));
    int unknown = 0;
    for (int s = 0; s < kSeats; ++s) {
        ASSERT_EQ(view.CardsLeft(s), CountCards(deal.Hand(s))) << "seat " << s;
        unknown += view.UnknownCards(s);
        // What the view says another seat holds, it holds.
        for (int i = 0; i < kRowSlots && seen.Hand(s)[i] >= 0; ++i)
            ASSERT_NE(std::find(deal.Hand(s), deal.Hand(s) + kRowSlots, seen.Hand(s)[i]),
                      deal.Hand(s) + kRowSlots);
    }
    // The hidden cards are the other seats' unknown cards, and, in the auction, the leftover.
    const int leftover = deal.Phase() == kPhaseAuction ? kLeftoverCards : 0;
    ASSERT_EQ(view.HiddenCount(), unknown + leftover);
    for (int card = 0; card < kPackSize; ++card) {
        const bool own = std::find(view.Hand(), view.Hand() + kRowSlots, card) != view.Hand() + kRowSlots;
        ASSERT_FALSE(own && view.IsHidden(card)) << card;
        ASSERT_FALSE(view.Played().Gone(card) && view.IsHidden(card)) << card;
    }
}

TEST(SeatView, KnowsWhatTheWholeDealLetsItsSeatKnow) {
    std::mt19937 rng(21);
    auto list = std::make_unique<CPlayList>();
    int played = 0;
    for (int round = 0; round < 80; ++round) {
        int cards[kPackSize];
        for (int i = 0; i < kPackSize; ++i)
            cards[i] = i;
        std::shuffle(cards, cards + kPackSize, rng);
        CDeal deal;
        const int first = static_cast<int>(rng() % kSeats);
        deal.Deal(cards, first);
        CSeatView views[kSeats];
        for (int s = 0; s < kSeats; ++s) {
            int hand[kRowSlots];
            ClearRow(hand);
            std::copy(cards + kHandCards * s, cards + kHandCards * (s + 1), hand);
            // A seat learns who bids first from the first bid it hears or is asked for.
            views[s].Start(s, hand);
        }
        while (deal.Phase() == kPhaseAuction) {
            int bids[kTopBid + 1];
            const int bid = bids[rng() % deal.LegalBids(bids)];
            const int seat = deal.Turn();
            deal.Bid(bid);
            Hear(views, seat, bid, nullptr);
        }
        if (deal.Phase() == kPhaseVoid)
            continue;
        for (CSeatView& view : views) {
            view.HearLeftover(deal.Declarer(), deal.Leftover());
            ExpectAgrees(view, deal);
        }
        while (deal.Phase() == kPhasePlay) {
            const int seat = deal.Turn();
            int row[kRowSlots];
            list->Row(static_cast<int>(rng() % deal.LegalPlays(*list)), row);
            ASSERT_EQ(deal.Play(row), kPlayAccepted);
            Hear(views, seat, -1, row);
            for (const CSeatView& view : views)
                ExpectAgrees(view, deal);
            ++played;
        }
        for (int s = 0; s < kSeats; ++s)
            EXPECT_EQ(views[s].FirstBidder(), first);
    }
    EXPECT_GT(played, 1000);
}

// What a table says once and no more, or says of a seat's own cards, changes nothing twice.
TEST(SeatView, TakesNoCardTwice) {
    CSeatView view;
    view.Start(1, Faces("3 4 5 6 7 8 9 T J Q K A 2 33 44").data());
    EXPECT_EQ(view.CardsLeft(1), kHandCards);
    view.HearBid(0, kTopBid);
    // A leftover card the seat holds already is no card of the declarer's.
    view.HearLeftover(0, Faces("BJ RJ 3").data());
    EXPECT_EQ(CountCards(view.Deal().Hand(0)), 2);
    EXPECT_EQ(view.CardsLeft(0), kMaxCards);
    view.HearLeftover(0, Faces("BJ RJ 2").data()); // heard once a deal
    EXPECT_EQ(CountCards(view.Deal().Hand(0)), 2);
    // A card played twice, or given twice in one play, is taken once.
    view.HearPlay(0, Faces("BJ").data());
    view.HearPlay(2, Codes({52, 40, 40}).data());
    EXPECT_EQ(view.CardsLeft(0), kMaxCards - 1);
    EXPECT_EQ(view.CardsLeft(2), kHandCards - 1);
    // A play the table says this seat made is no play it made.
    view.HearPlay(1, Faces("3").data());
    EXPECT_EQ(view.CardsLeft(1), kHandCards);
    EXPECT_EQ(view.StepCount(), 3);
}

} // namespace
