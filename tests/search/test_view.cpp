// The search engine's view of its seat after a conversation (its cards, the hidden cards and how many each
// seat holds, the cards it knows another seat holds), and its samples of the hidden cards: every one
// consistent with what was heard, every hidden card as likely in one hand as the counts make it.
#include "search/searchtest.h"
#include "support/cards.h"

namespace {

// South's hand: 3 4 55 66 7 8 9 TT J QQ K AA.
constexpr char kDealSouth[] = "DEAL B45,44,40,37,36,32,29,28,24,20,16,13,12,9,8,4,0";

// East declares at 3 and takes two jokers and a 2; it plays the rocket, and after South's forced pass
// and West's pass leads a 3 of its hidden cards, which West beats with a king.
std::unique_ptr<CSearchEngine> AfterEastLeads() {
    auto engine = SearchEngine(50);
    std::string reply;
    for (const char* line : {"KARVELONVER 1.0", "INFO 1,4,1,9,9,3150", kDealSouth, "BID A1"})
        EXPECT_EQ((engine->Answer(line, reply), reply), "OK\n") << line;
    engine->Answer("BID WHAT", reply);
    for (const char* line : {"BID C3", "LEFTOVER C53,52,48", "PLAY C53,52", "PLAY A-1"})
        engine->Answer(line, reply);
    engine->Answer("PLAY WHAT", reply);
    EXPECT_EQ(reply, "PLAY B-1\n");
    for (const char* line : {"PLAY C1", "PLAY A41"})
        engine->Answer(line, reply);
    return engine;
}

TEST(SearchView, KeepTheDealFromTheLinesHeard) {
    auto engine = SearchEngine(50);
    std::string reply;
    for (const char* line : {"KARVELONVER 1.0", "INFO 1,4,1,9,9,3150", kDealSouth, "BID A1"})
        engine->Answer(line, reply);
    const CSeatView& books = engine->View();
    EXPECT_EQ(books.Seat(), 1);
    EXPECT_EQ(CountCards(books.Hand()), kHandCards);
    EXPECT_EQ(books.HighBidHeard(), 1);
    EXPECT_NE(books.Deal().Phase(), kPhasePlay);
    // In the auction every card but South's own is hidden: two hands and the leftover cards.
    EXPECT_EQ(books.HiddenCount(), kPackSize - kHandCards);
    EXPECT_TRUE(books.IsHidden(53));
    EXPECT_FALSE(books.IsHidden(45));

    engine->Answer("BID WHAT", reply);
    for (const char* line : {"BID C3", "LEFTOVER C53,52,48"})
        engine->Answer(line, reply);
    EXPECT_EQ(books.HighBidHeard(), 3);
    EXPECT_EQ(books.Deal().Declarer(), 2);
    EXPECT_EQ(books.Deal().Phase(), kPhasePlay);
    EXPECT_EQ(books.CardsLeft(0), kHandCards);
    EXPECT_EQ(books.CardsLeft(2), kMaxCards);
    // The leftover cards were shown to every seat: East holds them, they are hidden no more.
    EXPECT_EQ(books.HiddenCount(), kPackSize - kHandCards - kLeftoverCards);
    EXPECT_FALSE(books.IsHidden(52));
    EXPECT_EQ(books.UnknownCards(0), kHandCards);
    EXPECT_EQ(books.UnknownCards(2), kHandCards);
    EXPECT_EQ(books.UnknownCards(1), 0);

    engine = AfterEastLeads();
    const CSeatView& later = engine->View();
    // East played two known cards and a hidden one, West a hidden one; South passed.
    EXPECT_EQ(later.CardsLeft(2), kMaxCards - 3);
    EXPECT_EQ(later.CardsLeft(0), kHandCards - 1);
    EXPECT_EQ(later.CardsLeft(1), kHandCards);
    EXPECT_EQ(later.UnknownCards(2), kMaxCards - 3 - 1); // the 2 of code 48 is still known
    EXPECT_EQ(later.UnknownCards(0), kHandCards - 1);
    EXPECT_EQ(later.HiddenCount(), later.UnknownCards(0) + later.UnknownCards(2));
    for (int card : {53, 52, 48, 1, 41, 45})
        EXPECT_FALSE(later.IsHidden(card)) << card;
    EXPECT_TRUE(later.IsHidden(2));
    // The play as the referee has it: West's king is the single to beat, after the rocket.
    const CDeal& deal = later.Deal();
    EXPECT_EQ(deal.ToBeat().m_nLastType, kSingle);
    EXPECT_EQ(deal.ToBeat().m_nLastKey, CardRank(41));
    EXPECT_EQ(deal.ToBeat().m_nRockets, 1);
    EXPECT_EQ(deal.ToBeatSeat(), 0);
    EXPECT_EQ(deal.DeclarerSpring(), 0);
    EXPECT_EQ(deal.DefenderSpring(), 0);
    EXPECT_EQ(deal.Unit(), 3 * 2);

    // South beats the king with an ace or passes; either way its own play is in its books.
    engine->Answer("PLAY WHAT", reply);
    if (reply == "PLAY B-1\n") {
        EXPECT_EQ(later.Deal().ToBeat().m_nPassCount, 1);
    } else {
        EXPECT_TRUE(reply == "PLAY B44\n" || reply == "PLAY B45\n") << reply;
        EXPECT_EQ(later.CardsLeft(1), kHandCards - 1);
        EXPECT_EQ(later.Deal().ToBeatSeat(), 1);
    }
    EXPECT_EQ(later.HiddenCount(), later.UnknownCards(0) + later.UnknownCards(2));
}

// Every sample: South's cards as they are, each other seat as many cards as it holds with the cards it is
// known to hold, no card twice, no card played; over many, each hidden card lies with West as often as
// West's share of the unknown cards.
TEST(SearchView, SamplesAgreeWithEverythingHeard) {
    auto engine = AfterEastLeads();
    const CSeatView& books = engine->View();
    const int west = books.UnknownCards(0);
    const int east = books.UnknownCards(2);
    constexpr int kSamples = 4000;
    int withWest[kPackSize] = {};
    CRandom random(9);
    for (int n = 0; n < kSamples; ++n) {
        int hands[kSeats][kRowSlots];
        SampleHands(books, random, hands);
        int seen[kPackSize] = {};
        for (int s = 0; s < kSeats; ++s) {
            ASSERT_EQ(CountCards(hands[s]), books.CardsLeft(s));
            for (int i = 0; i < kRowSlots; ++i)
                if (hands[s][i] >= 0)
                    ++seen[hands[s][i]];
        }
        Row own, sampled;
        std::copy(books.Hand(), books.Hand() + kRowSlots, own.begin());
        std::copy(hands[1], hands[1] + kRowSlots, sampled.begin());
        SortHandOrder(sampled.data());
        ASSERT_EQ(sampled, own);
        ASSERT_NE(std::find(hands[2], hands[2] + kRowSlots, 48), hands[2] + kRowSlots);
        for (int card = 0; card < kPackSize; ++card) {
            ASSERT_LE(seen[card], 1) << card;
            if (books.IsHidden(card)) {
                ASSERT_EQ(seen[card], 1) << card;
            }
        }
        for (int card : {53, 52, 1, 41})
            ASSERT_EQ(seen[card], 0) << card;
        for (int i = 0; i < kRowSlots; ++i)
            if (hands[0][i] >= 0)
                ++withWest[hands[0][i]];
    }
    const double share = static_cast<double>(west) / (west + east);
    for (int card = 0; card < kPackSize; ++card)
        if (books.IsHidden(card)) {
            EXPECT_NEAR(static_cast<double>(withWest[card]) / kSamples, share, 0.04) << card;
        }
}

TEST(SearchView, AuctionSamplesDealEveryHiddenCardOnce) {
    auto engine = SearchEngine(50);
    std::string reply;
    for (const char* line : {"KARVELONVER 1.0", "INFO 1,4,1,9,9,3150", kDealSouth})
        engine->Answer(line, reply);
    const CSeatView& books = engine->View();
    CRandom random(4);
    int inLeftover[kPackSize] = {};
    constexpr int kSamples = 3000;
    for (int n = 0; n < kSamples; ++n) {
        int hands[kSeats][kRowSlots];
        int leftover[kLeftoverCards];
        SampleDeal(books, random, hands, leftover);
        int seen[kPackSize] = {};
        for (int s = 0; s < kSeats; ++s) {
            ASSERT_EQ(CountCards(hands[s]), kHandCards);
            for (int i = 0; i < kRowSlots; ++i)
                if (hands[s][i] >= 0)
                    ++seen[hands[s][i]];
        }
        for (int card : leftover) {
            ASSERT_GE(card, 0);
            ++seen[card];
            ++inLeftover[card];
        }
        for (int card = 0; card < kPackSize; ++card)
            ASSERT_EQ(seen[card], 1) << card;
        ASSERT_EQ(std::vector<int>(hands[1], hands[1] + kHandCards),
                  std::vector<int>(books.Hand(), books.Hand() + kHandCards));
    }
    for (int card = 0; card < kPackSize; ++card)
        if (books.IsHidden(card)) {
            EXPECT_NEAR(static_cast<double>(inLeftover[card]) / kSamples, 3.0 / 37.0, 0.02) << card;
        }
}

} // namespace
