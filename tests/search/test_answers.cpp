// The search engine's answers: legal at every question of many random deals against the sample engine and
// itself, a deal played out when both opponents only pass, forced plays answered without a search, the
// budget spent exactly as counted, and the same answers for the same seed and budget.
#include "search/searchtest.h"
#include "support/cards.h"
#include "tools/sample-engine/sampleengine.h"

#include <cstring>

namespace {

TEST(SearchAnswers, LegalAtEveryQuestionOfManyRandomDeals) {
    auto few = SearchEngine(8, 1);
    auto more = SearchEngine(40, 2);
    CSampleEngine sample;
    CRandom random(2026);
    int played = 0;
    int questions = 0;
    int declared = 0;
    for (int game = 1; game <= 45; ++game) {
        // Each engine takes every seat in turn.
        std::array<CSeat, kSeats> seats;
        seats[game % kSeats] = SeatOf(*few);
        seats[(game + 1) % kSeats] = SeatOf(*more);
        seats[(game + 2) % kSeats] = SeatOf(sample);
        CTestTable table(seats);
        const auto cards = ShuffledPack(random);
        CDealResult result;
        ASSERT_TRUE(table.PlayDeal(cards.data(), game, result)) << "game " << game;
        if (!result.bPlayed)
            continue;
        ++played;
        EXPECT_EQ(result.aScore[0] + result.aScore[1] + result.aScore[2], 0);
        for (int s = 0; s < kSeats; ++s)
            if (s != (game + 2) % kSeats) {
                questions += static_cast<int>(result.vAnswers[s].size());
                declared += result.nDeclarer == s;
            }
    }
    RecordProperty("search_questions", questions);
    EXPECT_GT(played, 30);
    EXPECT_GT(questions, 1000);
    EXPECT_GT(declared, 10);
}

// South holds the rocket, two bombs and high cards: it declares, and as West and East pass at every turn it
// leads again and again until its hand is out, a spring for the defenders.
TEST(SearchAnswers, GoesOutWhenBothOpponentsPass) {
    const Row south = Faces("3 4 5 6 7 8 9 AAAA 2222 BJ RJ");
    std::array<int, kPackSize> cards;
    std::copy(south.begin(), south.begin() + kHandCards, cards.begin() + kHandCards);
    int next = 0;
    for (int seat : {0, 2})
        for (int i = 0; i < kHandCards; ++i) {
            while (std::find(south.begin(), south.begin() + kHandCards, next) != south.begin() + kHandCards)
                ++next;
            cards[kHandCards * seat + i] = next++;
        }
    for (int i = 0; i < kLeftoverCards; ++i) {
        while (std::find(south.begin(), south.begin() + kHandCards, next) != south.begin() + kHandCards)
            ++next;
        cards[kLeftoverFirst + i] = next++;
    }
    auto engine = SearchEngine(200);
    CTestTable table({PassingSeat(), SeatOf(*engine), PassingSeat()});
    CDealResult result;
    ASSERT_TRUE(table.PlayDeal(cards.data(), 1, result));
    ASSERT_TRUE(result.bPlayed);
    EXPECT_EQ(result.nDeclarer, 1);
    EXPECT_GT(result.aScore[1], 0);
    EXPECT_EQ(result.nDefenderSpring, 1);
    // One bid, then only leads: never a pass, at most one play a card.
    const auto& answers = result.vAnswers[1];
    ASSERT_GE(answers.size(), 2u);
    EXPECT_LE(answers.size(), 1u + kMaxCards);
    for (std::size_t i = 1; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].find("-1"), std::string::npos) << answers[i];
}

// ---- Forced plays ----------------------------------------------------------------------------------

// The view of South holding `hand` (faces) while West declares at 3 with the leftover 7, 8 and 9 of
// spades and then plays `lead` (faces, the codes West holds).
CSeatView SouthDefends(const char* hand, const char* lead) {
    CSeatView view;
    view.Start(1, Faces(hand).data());
    view.HearBid(0, kTopBid);
    const int leftover[kLeftoverCards] = {19, 23, 27};
    view.HearLeftover(0, leftover);
    view.HearPlay(0, Faces(lead).data());
    return view;
}

struct ForcedCase {
    const char* name;
    const char* hand;
    const char* lead;
    const char* answer; // faces; "" for the pass
};

class ForcedPlays : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedPlays, AreAnsweredWithoutASearch) {
    const ForcedCase& c = GetParam();
    const CSeatView books = SouthDefends(c.hand, c.lead);
    auto search = std::make_unique<CSearch>();
    Row play;
    search->ChoosePlay(books, 1, CBudget(500, 0, 0), play.data());
    EXPECT_EQ(search->Playouts(), 0);
    Row expected = Faces(c.answer);
    SortHandOrder(expected.data());
    SortHandOrder(play.data());
    EXPECT_EQ(play, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForcedPlays,
                         ::testing::Values(
                             // Nothing but a pass follows the rocket, bombs and all.
                             ForcedCase{"PassAfterTheRocket", "3333 4 55 66 7 8 9 TT J QQ", "BJ RJ", ""},
                             // Nothing beats a straight from 3 to A in a hand without bombs.
                             ForcedCase{"PassWhenNothingBeats", "3 4 55 66 7 8 9 TT J QQ K AA",
                                        "#3 #7 #11 #15 #19 #23 #27 #31 #35 #39 #43 #47", ""},
                             // The rocket is the whole hand: it goes out, which no other play can better.
                             ForcedCase{"TheRocketGoesOut", "BJ RJ", "2", "BJ RJ"},
                             ForcedCase{"TheWholeHandGoesOut", "999 J", "888 K", "999 J"}),
                         [](const auto& info) { return std::string(info.param.name); });

// After its own play and two passes South leads its last card: the only legal play.
TEST(ForcedPlays, ALastCardIsLedWithoutASearch) {
    CSeatView books = SouthDefends("7 Q", "3");
    books.TakeTurn();
    ASSERT_EQ(books.OwnPlay(Faces("Q").data()), kPlayAccepted);
    books.HearPlay(2, EmptyRow().data());
    books.HearPlay(0, EmptyRow().data());
    ASSERT_TRUE(books.Deal().IsFreeLead());
    auto search = std::make_unique<CSearch>();
    Row play;
    search->ChoosePlay(books, 1, CBudget(500, 0, 0), play.data());
    EXPECT_EQ(search->Playouts(), 0);
    EXPECT_EQ(play, Faces("7"));
}

// ---- The budget ------------------------------------------------------------------------------------

// South's conversation up to its bid, or on to East's lead of a 4 after East declared at 3.
void Converse(CSearchEngine& engine, bool toThePlay) {
    std::string reply;
    for (const char* line : {"KARVELONVER 1.0", "INFO 1,4,1,9,9,3150",
                             "DEAL B53,51,46,42,39,35,30,27,24,20,17,13,11,8,5,2,0", "BID A1"})
        engine.Answer(line, reply);
    if (!toThePlay)
        return;
    engine.Answer("BID WHAT", reply);
    for (const char* line : {"BID C3", "LEFTOVER C7,33,52", "PLAY C4"})
        engine.Answer(line, reply);
}

TEST(SearchBudget, PlayoutsAreCountedExactly) {
    for (int playouts : {1, 37, 300}) {
        auto engine = SearchEngine(playouts);
        Converse(*engine, false);
        std::string reply;
        engine->Answer("BID WHAT", reply);
        EXPECT_EQ(engine->Search().Playouts(), playouts) << "bid";
        Converse(*engine, true);
        engine->Answer("PLAY A-1", reply);
        engine->Answer("PLAY WHAT", reply);
        EXPECT_EQ(engine->Search().Playouts(), playouts) << "play " << reply;
    }
}

// A clock that moves on 100 microseconds at every reading: with 20 ms from the question, less the margin
// left for writing the answer, the search reads it 190 times.
std::int64_t g_nClockUs = 0;
std::int64_t StepClock() { return g_nClockUs += 100; }

TEST(SearchBudget, TimeRunsFromTheQuestion) {
    CSearchOptions options;
    options.nThinkMs = 20;
    options.pClock = StepClock;
    auto engine = std::make_unique<CSearchEngine>(options);
    Converse(*engine, false);
    std::string reply;
    g_nClockUs = 0;
    engine->Answer("BID WHAT", reply, 0);
    EXPECT_EQ(engine->Search().Playouts(), 189);
    Converse(*engine, true);
    engine->Answer("PLAY A-1", reply);
    // Asked 5 ms before the clock's reading: 5 ms of the budget are gone already.
    g_nClockUs = 5000;
    engine->Answer("PLAY WHAT", reply, 0);
    EXPECT_EQ(engine->Search().Playouts(), 139);
}

// ---- Reproducible answers --------------------------------------------------------------------------

std::vector<std::string> PlayDeals(std::uint64_t seed) {
    auto west = SearchEngine(60, seed);
    auto south = SearchEngine(60, seed);
    CSampleEngine east;
    CTestTable table({SeatOf(*west), SeatOf(*south), SeatOf(east)});
    CRandom random(5);
    std::vector<std::string> answers;
    for (int game = 1; game <= 4; ++game) {
        const auto cards = ShuffledPack(random);
        CDealResult result;
        EXPECT_TRUE(table.PlayDeal(cards.data(), game, result));
        for (const auto& seat : result.vAnswers)
            answers.insert(answers.end(), seat.begin(), seat.end());
    }
    return answers;
}

TEST(SearchAnswers, TheSameSeedAndPlayoutsGiveTheSameAnswers) {
    const std::vector<std::string> first = PlayDeals(7);
    EXPECT_GT(first.size(), 40u);
    EXPECT_EQ(PlayDeals(7), first);
}

} // namespace
