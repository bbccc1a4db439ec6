// The deal model: its steps through a deal (auction, hand-over, plays and passes, springs, score), and its
// listing of legal plays, pinned by a table of cases and cross-checked against the validation over many
// random deals.
#include "rules/deal.h"
#include "support/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A play by its ranks: suits never decide one.
using Signature = std::array<int, kRanks>;

Signature SignatureOf(const int* row) {
    Signature s{};
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        ++s[CardRank(row[i])];
    return s;
}

std::set<Signature> Listed(const CPlayList& list) {
    std::set<Signature> plays;
    for (int i = 0; i < list.Count(); ++i) {
        Row row;
        list.Row(i, row.data());
        plays.insert(SignatureOf(row.data()));
    }
    return plays;
}

// A hand row from faces, in hand order.
Row Hand(const std::string& faces) {
    Row row = Faces(faces);
    SortHandOrder(row.data());
    return row;
}

CPlayToBeat ToBeat(const std::string& faces, int passCount = 0) {
    CPlayToBeat state;
    const Row play = Faces(faces);
    if (play[0] >= 0)
        RecordPlayToBeat(play.data(), state);
    state.m_nPassCount = passCount;
    if (passCount == 2)
        ResetPlayToBeat(state);
    return state;
}

// ---- Legal plays: a table of cases -----------------------------------------------------------------

struct ListCase {
    const char* name;
    const char* hand;
    const char* toBeat; // "" for none
    int passCount;
    int openingFlag;
    std::vector<const char*> plays; // "" is the pass
};

class LegalPlays : public ::testing::TestWithParam<ListCase> {};

TEST_P(LegalPlays, ListsExactlyTheseByRank) {
    const ListCase& c = GetParam();
    auto list = std::make_unique<CPlayList>();
    const Row hand = Hand(c.hand);
    ListLegalPlays(hand.data(), ToBeat(c.toBeat, c.passCount), c.openingFlag, *list);
    std::set<Signature> expected;
    for (const char* play : c.plays)
        expected.insert(SignatureOf(Faces(play).data()));
    EXPECT_EQ(Listed(*list), expected);
    EXPECT_EQ(list->Count(), static_cast<int>(c.plays.size())) << "a play is listed twice";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegalPlays,
    ::testing::Values(
        ListCase{"HigherSingles", "3 5 8 K BJ", "5", 0, 1, {"", "8", "K", "BJ"}},
        ListCase{"RocketAndBombBeatAPair", "33 55 7777 BJ RJ", "44", 0, 1, {"", "BJ RJ", "7777", "55", "77"}},
        ListCase{"NothingButAPassAfterTheRocket", "7777 BJ RJ 3", "BJ RJ", 0, 1, {""}},
        ListCase{"OnlyAHigherBombAfterABomb", "5555 8888 9", "6666", 1, 1, {"", "8888"}},
        ListCase{
            "StraightOfTheSameLength", "4 5 6 7 8 9 J", "3 4 5 6 7", 0, 1, {"", "4 5 6 7 8", "5 6 7 8 9"}},
        ListCase{"TripleWithOne", "555 66 7", "333 4", 0, 1, {"", "555 6", "555 7"}},
        ListCase{"TripleRunWithPairWings",
                 "666 777 88 99 TT",
                 "333 444 55 66",
                 0,
                 1,
                 {"", "666 777 88 99", "666 777 88 TT", "666 777 99 TT"}},
        ListCase{"FourWithTwoPairs",
                 "9999 44 55 JJ",
                 "3333 55 66",
                 0,
                 1,
                 {"", "9999", "9999 44 55", "9999 44 JJ", "9999 55 JJ"}},
        ListCase{"FreeLeadAfterTwoPasses",
                 "3333 5555",
                 "9",
                 2,
                 1,
                 {"3333", "5555", "3", "5", "33", "55", "333", "555", "333 5", "555 3", "333 55", "555 33",
                  "3333 55", "5555 33", "3333 5555"}},
        ListCase{"OpeningLeadMayNotPass",
                 "3 4 5 6 7 BJ RJ",
                 "",
                 0,
                 0,
                 {"BJ RJ", "3", "4", "5", "6", "7", "BJ", "3 4 5 6 7"}},
        ListCase{"ThirdPassIsNoPass", "Q", "", 2, 1, {"Q"}},
        ListCase{"JokersAsThePairOfATriple", "222 BJ RJ", "333 44", 0, 1, {"", "BJ RJ", "222 BJ RJ"}},
        ListCase{"TwosEndATripleRun",
                 "AAA 222",
                 "",
                 0,
                 0,
                 {"A", "2", "AA", "22", "AAA", "222", "AAA 2", "222 A", "AAA 22", "222 AA", "AAA 222"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A bomb and the rocket against every type: the rocket beats all but the rocket, the bomb all but the
// rocket and a higher bomb.
TEST(LegalPlays, BombAndRocketAgainstEveryType) {
    const char* const plays[] = {"BJ RJ",       "KKKK",          "3",         "33",         "333",
                                 "333 4",       "333 44",        "3 4 5 6 7", "33 44 55",   "333 444",
                                 "333 444 5 6", "333 444 55 66", "3333 5 6",  "3333 55 66", "2222"};
    const Row hand = Hand("4444 BJ RJ");
    const Signature rocket = SignatureOf(Faces("BJ RJ").data());
    const Signature bomb = SignatureOf(Faces("4444").data());
    auto list = std::make_unique<CPlayList>();
    for (const char* play : plays) {
        ListLegalPlays(hand.data(), ToBeat(play), 1, *list);
        const std::set<Signature> listed = Listed(*list);
        const int type = ClassifyHand(Faces(play).data());
        EXPECT_EQ(listed.count(rocket), type == kRocket ? 0u : 1u) << play;
        EXPECT_EQ(listed.count(bomb),
                  type == kRocket || (type == kBomb && KeyRank(Faces(play).data()) >= 1) ? 0u : 1u)
            << play;
        EXPECT_EQ(listed.count(SignatureOf(EmptyRow().data())), 1u) << play;
    }
}

// ---- Steps through a deal --------------------------------------------------------------------------

// A deal from West's 17 codes and the 3 leftover codes; the other codes go to South, then East, in order.
std::array<int, kPackSize> DealOf(const std::vector<int>& west, const std::vector<int>& leftover,
                                  const std::vector<int>& south = {}) {
    std::array<int, kPackSize> deal;
    std::vector<int> rest;
    for (int c = 0; c < kPackSize; ++c)
        if (std::count(west.begin(), west.end(), c) + std::count(leftover.begin(), leftover.end(), c) +
                std::count(south.begin(), south.end(), c) ==
            0)
            rest.push_back(c);
    std::vector<int> all = west;
    all.insert(all.end(), south.begin(), south.end());
    all.insert(all.end(), rest.begin(), rest.end());
    all.insert(all.end(), leftover.begin(), leftover.end());
    std::copy(all.begin(), all.end(), deal.begin());
    return deal;
}

std::vector<int> Suit(int suit, int lowRank, int highRank) {
    std::vector<int> codes;
    for (int r = lowRank; r <= highRank; ++r)
        codes.push_back(4 * r + suit);
    return codes;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// West holds 0..16, South 17..33, East 34..50, the leftover cards are 51, 52 and 53.
std::array<int, kPackSize> Identity() {
    std::array<int, kPackSize> cards;
    for (int i = 0; i < kPackSize; ++i)
        cards[i] = i;
    return cards;
}

Row Cards(const std::vector<int>& codes) {
    Row row = EmptyRow();
    std::copy(codes.begin(), codes.end(), row.begin());
    return row;
}

TEST(Deal, AuctionEndsByAThreeByTheThirdBidOrVoid) {
    const auto identity = Identity();
    struct Case {
        std::vector<int> bids;
        int phase, declarer, highBid;
    } cases[] = {
        {{0, 0, 0}, kPhaseVoid, 0, 0}, {{1, 1, 1}, kPhasePlay, 0, 1}, {{0, 2, 0}, kPhasePlay, 1, 2},
        {{2, 3}, kPhasePlay, 1, 3},    {{2, 1, 0}, kPhasePlay, 0, 2},
    };
    for (const Case& c : cases) {
        CDeal deal;
        deal.Deal(identity.data(), 0);
        for (int bid : c.bids)
            EXPECT_GE(deal.Bid(bid), 0);
        EXPECT_EQ(deal.Phase(), c.phase);
        if (c.phase == kPhaseVoid) {
            EXPECT_TRUE(deal.IsOver());
            EXPECT_EQ(deal.Score(0), 0);
            continue;
        }
        EXPECT_EQ(deal.Declarer(), c.declarer);
        EXPECT_EQ(deal.HighBid(), c.highBid);
        // The hand-over: the declarer holds the leftover cards and leads.
        EXPECT_EQ(deal.Turn(), c.declarer);
        EXPECT_EQ(CountCards(deal.Hand(c.declarer)), kMaxCards);
        EXPECT_EQ(deal.Hand(c.declarer)[0], 53);
        EXPECT_EQ(deal.OpeningFlag(), 0);
    }
}

TEST(Deal, RefusedStepsChangeNothing) {
    const auto identity = Identity();
    CDeal deal;
    deal.Deal(identity.data(), 1);
    int bids[4];
    EXPECT_EQ(deal.LegalBids(bids), 4);
    const Row single = Codes({20});
    CDeal before = deal;
    EXPECT_EQ(deal.Play(single.data()), kStepRefused); // no play during the auction
    EXPECT_EQ(deal.Bid(4), kStepRefused);
    EXPECT_EQ(std::memcmp(&before, &deal, sizeof deal), 0);

    deal.Bid(2);
    ASSERT_EQ(deal.LegalBids(bids), 2);
    EXPECT_EQ(bids[1], 3);
    deal.Bid(0);
    deal.Bid(0); // South declares at 2 and leads
    before = deal;
    EXPECT_EQ(deal.Pass(), kPlayBadPass);                             // the opening lead is no pass
    EXPECT_EQ(deal.Play(Codes({0}).data()), kPlayNotInHand);          // West's card
    EXPECT_EQ(deal.Play(Codes({20, 24}).data()), kPlayNotAHand);      // two ranks
    EXPECT_EQ(deal.CheckPlay(Codes({20, 21}).data()), kPlayAccepted); // asking changes nothing
    EXPECT_EQ(std::memcmp(&before, &deal, sizeof deal), 0);
}

TEST(Deal, TwoPassesGiveAFreeLeadAndAThirdPassIsRefused) {
    const auto identity = Identity();
    CDeal deal;
    deal.Deal(identity.data(), 0);
    deal.Bid(3); // West declares and leads
    ASSERT_EQ(deal.Play(Codes({0, 1}).data()), kPlayAccepted);
    EXPECT_EQ(deal.ToBeatSeat(), 0);
    EXPECT_EQ(deal.Turn(), 1);
    EXPECT_FALSE(deal.IsFreeLead());
    EXPECT_EQ(deal.Play(Codes({17}).data()), kPlayWrongType);
    EXPECT_EQ(deal.Pass(), kPlayAccepted);
    EXPECT_EQ(deal.Pass(), kPlayAccepted);
    EXPECT_EQ(deal.Turn(), 0);
    EXPECT_TRUE(deal.IsFreeLead());
    EXPECT_EQ(deal.ToBeatSeat(), -1);
    EXPECT_EQ(deal.Pass(), kPlayBadPass);
    EXPECT_EQ(deal.Play(Codes({4}).data()), kPlayAccepted); // any type now
    EXPECT_EQ(deal.DeclarerSpring(), 0);
    EXPECT_EQ(deal.DefenderSpring(), 1);
}

// The declarer goes out in two plays while the defenders only pass: the defenders' spring doubles the
// unit. A declarer who leads once and never plays again while a defender goes out: the declarer's spring.
TEST(Deal, SpringsAndScore) {
    {
        const std::vector<int> all = Join(Suit(0, 0, 11), Suit(1, 0, 7)); // 3..A clubs, 3..T diamonds
        const std::vector<int> leftover = {36, 40, 44};
        std::vector<int> west;
        for (int c : all)
            if (std::count(leftover.begin(), leftover.end(), c) == 0)
                west.push_back(c);
        const auto cards = DealOf(west, leftover);
        CDeal deal;
        deal.Deal(cards.data(), 0);
        deal.Bid(3);
        ASSERT_EQ(deal.Play(Cards(Suit(0, 0, 11)).data()), kPlayAccepted);
        deal.Pass();
        deal.Pass();
        ASSERT_EQ(deal.Play(Cards(Suit(1, 0, 7)).data()), kPlayAccepted);
        ASSERT_EQ(deal.Phase(), kPhaseOver);
        EXPECT_EQ(deal.OutSeat(), 0);
        EXPECT_EQ(deal.Turn(), 0);
        EXPECT_EQ(deal.DeclarerSpring(), 0);
        EXPECT_EQ(deal.DefenderSpring(), 1);
        EXPECT_EQ(deal.Unit(), 6);
        EXPECT_EQ(deal.Score(0), 1200);
        EXPECT_EQ(deal.Score(1), -600);
        EXPECT_EQ(deal.Score(2), -600);
    }
    {
        // South: 2 of diamonds, 3..K of hearts, 3..7 of spades.
        const std::vector<int> south = Join(Join({49}, Suit(2, 0, 10)), Suit(3, 0, 4));
        std::vector<int> west = {0};
        for (int c = 1; west.size() < kHandCards; ++c)
            if (std::count(south.begin(), south.end(), c) == 0)
                west.push_back(c);
        const auto cards = DealOf(west, {50, 52, 53}, south);
        CDeal deal;
        deal.Deal(cards.data(), 0);
        deal.Bid(1);
        deal.Bid(0);
        deal.Bid(0);
        ASSERT_EQ(deal.Play(Codes({0}).data()), kPlayAccepted);
        ASSERT_EQ(deal.Play(Codes({49}).data()), kPlayAccepted);
        deal.Pass();
        deal.Pass();
        ASSERT_EQ(deal.Play(Cards(Suit(2, 0, 10)).data()), kPlayAccepted);
        deal.Pass();
        deal.Pass();
        ASSERT_EQ(deal.Play(Cards(Suit(3, 0, 4)).data()), kPlayAccepted);
        ASSERT_EQ(deal.Phase(), kPhaseOver);
        EXPECT_EQ(deal.DeclarerSpring(), 1);
        EXPECT_EQ(deal.DefenderSpring(), 0);
        EXPECT_EQ(deal.Score(0), -400);
        EXPECT_EQ(deal.Score(1), 200);
        EXPECT_EQ(deal.Score(2), 200);
    }
}

// A deal taken up where one seat sees it: the end of the auction told by its declarer, bid and leftover
// cards, the play relayed into that seat's books as it goes, the hidden hands filled in at some point.
// From there it steps on exactly as the deal itself, to the same score.
TEST(Deal, TakenUpWhereASeatSeesItGoesOnAsTheDealItself) {
    std::mt19937 rng(77);
    auto list = std::make_unique<CPlayList>();
    auto other = std::make_unique<CPlayList>();
    int taken = 0;
    for (int game = 0; game < 40; ++game) {
        int cards[kPackSize];
        for (int i = 0; i < kPackSize; ++i)
            cards[i] = i;
        std::shuffle(cards, cards + kPackSize, rng);
        CDeal deal;
        deal.Deal(cards, game % kSeats);
        while (deal.Phase() == kPhaseAuction)
            deal.Bid(static_cast<int>(rng() % 4));
        if (deal.Phase() != kPhasePlay)
            continue;
        // The seat's books: its own cards as dealt, nothing of the others'.
        const int seat = (game / kSeats) % kSeats;
        int hands[kSeats][kRowSlots];
        for (auto& hand : hands)
            ClearRow(hand);
        std::copy(cards + kHandCards * seat, cards + kHandCards * (seat + 1), hands[seat]);
        CDeal books;
        books.SetPosition(hands, seat);
        books.StartPlay(deal.Declarer(), deal.HighBid(), cards + kLeftoverFirst);
        ASSERT_EQ(books.Phase(), kPhasePlay);
        EXPECT_EQ(books.Turn(), deal.Turn());
        EXPECT_EQ(books.OpeningFlag(), 0);
        EXPECT_EQ(CountCards(books.Hand(deal.Declarer())),
                  deal.Declarer() == seat ? kMaxCards : kLeftoverCards);

        const int stop = static_cast<int>(rng() % 40);
        for (int step = 0; deal.Phase() == kPhasePlay; ++step) {
            if (step == stop) {
                ++taken;
                CDeal sample = books;
                sample.SetPosition(deal.Hands(), deal.Turn());
                EXPECT_EQ(std::memcmp(sample.Hands(), deal.Hands(), sizeof deal.Hands()), 0);
                EXPECT_EQ(std::memcmp(sample.Plays(), deal.Plays(), sizeof deal.Plays()), 0);
                EXPECT_EQ(std::memcmp(&sample.ToBeat(), &deal.ToBeat(), sizeof deal.ToBeat()), 0);
                EXPECT_EQ(std::memcmp(sample.ToBeatCards(), deal.ToBeatCards(), sizeof(int) * kRowSlots),
                          0);
                EXPECT_EQ(sample.ToBeatSeat(), deal.ToBeatSeat());
                EXPECT_EQ(sample.DeclarerSpring(), deal.DeclarerSpring());
                EXPECT_EQ(sample.DefenderSpring(), deal.DefenderSpring());
                EXPECT_EQ(sample.OpeningFlag(), deal.OpeningFlag());
                EXPECT_EQ(sample.Unit(), deal.Unit());
                CDeal original = deal;
                while (original.Phase() == kPhasePlay) {
                    const int count = original.LegalPlays(*list);
                    ASSERT_EQ(sample.LegalPlays(*other), count);
                    Row row;
                    list->Row(static_cast<int>(rng() % count), row.data());
                    ASSERT_EQ(original.Play(row.data()), kPlayAccepted);
                    ASSERT_EQ(sample.Play(row.data()), kPlayAccepted);
                }
                EXPECT_EQ(sample.Phase(), kPhaseOver);
                for (int s = 0; s < kSeats; ++s)
                    EXPECT_EQ(sample.Score(s), original.Score(s)) << "game " << game << " seat " << s;
            }
            // The play goes on, and the seat hears it.
            const int actor = deal.Turn();
            Row row;
            list->Row(static_cast<int>(rng() % deal.LegalPlays(*list)), row.data());
            ASSERT_EQ(deal.Play(row.data()), kPlayAccepted);
            if (row[0] < 0)
                books.RelayPass(actor);
            else
                books.RelayPlay(actor, row.data());
            books.MoveTurnOn();
        }
    }
    EXPECT_GT(taken, 10);
}

// ---- Legal plays against the validation, over random deals --------------------------------------------

// Every card set the hand can make, by its ranks: each rank's count from 0 to what the hand holds, made of
// the lowest codes.
void ForEachCardSet(const int* hand, auto&& visit) {
    int codes[kRanks][4];
    int held[kRanks] = {};
    for (int i = 0; i < kRowSlots && hand[i] >= 0; ++i)
        codes[CardRank(hand[i])][held[CardRank(hand[i])]++] = hand[i];
    for (auto& rank : codes)
        std::sort(rank, rank + 4);
    int take[kRanks] = {};
    for (;;) {
        int r = 0;
        while (r < kRanks && take[r] == held[r])
            take[r++] = 0;
        if (r == kRanks)
            return;
        ++take[r];
        Row row = EmptyRow();
        int n = 0;
        for (int k = 0; k < kRanks; ++k)
            for (int i = 0; i < take[k]; ++i)
                row[n++] = codes[k][i];
        if (n <= kMaxCards)
            visit(row);
    }
}

TEST(LegalPlays, AgreeWithTheValidationOverRandomDeals) {
    std::mt19937 rng(20261215);
    auto list = std::make_unique<CPlayList>();
    int most = 0;
    for (int game = 0; game < 60; ++game) {
        int cards[kPackSize];
        for (int i = 0; i < kPackSize; ++i)
            cards[i] = i;
        std::shuffle(cards, cards + kPackSize, rng);
        CDeal deal;
        deal.Deal(cards, game % kSeats);
        while (deal.Phase() == kPhaseAuction)
            deal.Bid(static_cast<int>(rng() % 4));
        int step = 0;
        while (deal.Phase() == kPhasePlay) {
            const int count = deal.LegalPlays(*list);
            most = std::max(most, count);
            ASSERT_GT(count, 0);
            // Every listed play is accepted, and none is listed twice.
            for (int i = 0; i < count; ++i) {
                Row row;
                list->Row(i, row.data());
                ASSERT_EQ(deal.CheckPlay(row.data()), kPlayAccepted) << "game " << game << " play " << i;
            }
            const std::set<Signature> listed = Listed(*list);
            ASSERT_EQ(static_cast<int>(listed.size()), count);
            // Every card set the validation accepts is listed: all of them at the first free leads, a
            // sample later on.
            const bool whole = step < 3 && deal.IsFreeLead();
            int tried = 0;
            ForEachCardSet(deal.Hand(deal.Turn()), [&](const Row& row) {
                if (!whole && rng() % 64 != 0)
                    return;
                ++tried;
                if (deal.CheckPlay(row.data()) == kPlayAccepted) {
                    ASSERT_TRUE(listed.count(SignatureOf(row.data())))
                        << "game " << game << ": an accepted play is not listed";
                }
            });
            Row pass = EmptyRow();
            ASSERT_EQ(deal.CheckPlay(pass.data()) == kPlayAccepted,
                      listed.count(SignatureOf(pass.data())) == 1);
            Row chosen;
            list->Row(static_cast<int>(rng() % count), chosen.data());
            ASSERT_EQ(deal.Play(chosen.data()), kPlayAccepted);
            ++step;
        }
    }
    // The most plays any position offered, far below what the list holds.
    RecordProperty("most_legal_plays", most);
    EXPECT_LT(most, CPlayList::kMaxPlays / 4);
}

// A hand made for many wings, triples in a run with single cards of many ranks, offers the most plays a
// search over hands found; the list holds several times as many.
TEST(LegalPlays, AHandRichInWingsFitsTheList) {
    const Row hand = Hand("333 444 555 666 7 8 9 T J Q K A");
    auto list = std::make_unique<CPlayList>();
    const int count = ListLegalPlays(hand.data(), CPlayToBeat{}, 0, *list);
    RecordProperty("legal_plays", count);
    EXPECT_GT(count, 300);
    EXPECT_LT(count, CPlayList::kMaxPlays / 2);
}

} // namespace
