// Card rows: ranks, counting, the two sorts and the key order.
#include "support/cards.h"

#include <gtest/gtest.h>

namespace {

// Codes 0..3 are rank 0 and 48..51 rank 12; both jokers share rank 13, and kEmpty also gives 0, so
// a row must be read only up to its terminator.
TEST(Cards, RankIsCodeDividedByFour) {
    EXPECT_EQ(CardRank(0), 0);
    EXPECT_EQ(CardRank(3), 0);
    EXPECT_EQ(CardRank(4), 1);
    EXPECT_EQ(CardRank(47), 11);
    EXPECT_EQ(CardRank(48), 12);
    EXPECT_EQ(CardRank(51), 12);
    EXPECT_EQ(CardRank(kBlackJoker), 13);
    EXPECT_EQ(CardRank(kRedJoker), 13);
    EXPECT_EQ(CardRank(kEmpty), 0);
}

// CountCards counts every non-negative slot, even past a -1: {7, -1, 9} gives 2, and a row of 21
// zeros gives 21.
TEST(Cards, CountCardsCountsEveryNonNegativeSlot) {
    EXPECT_EQ(CountCards(EmptyRow().data()), 0);
    Row row = Codes({7, -1, 9});
    EXPECT_EQ(CountCards(row.data()), 2);
    Row full;
    full.fill(0);
    EXPECT_EQ(CountCards(full.data()), 21);
}

// Only the slots before the first -1 are sorted; the 2 after the terminator stays where it is, and
// a row that starts with -1 is left as it is.
TEST(Cards, SortAscendingStopsAtTheTerminator) {
    Row row = Codes({40, 3, 17, -1, 2});
    SortAscending(row.data());
    EXPECT_EQ(row, Codes({3, 17, 40, -1, 2}));

    Row pass = Codes({-1, 9, 4});
    SortAscending(pass.data());
    EXPECT_EQ(pass, Codes({-1, 9, 4}));
}

// Holes are gathered at the end, so the four cards close up as 53, 52, 4, 0, with the terminators
// after them.
TEST(Cards, SortHandOrderIsDescendingWithHolesLast) {
    Row row = Codes({52, -1, 4, 53, -1, 0});
    SortHandOrder(row.data());
    EXPECT_EQ(row, Codes({53, 52, 4, 0}));
}

struct KeyOrderCase {
    const char* name;
    Row in;
    Row out;
    int keyRank;
};

class KeyOrder : public ::testing::TestWithParam<KeyOrderCase> {};

// KeyRank is taken on the unordered input, so the key must not depend on the order of the row.
TEST_P(KeyOrder, GroupsThenKeyRank) {
    const KeyOrderCase& c = GetParam();
    Row row = c.in;
    OrderByGroups(row.data());
    EXPECT_EQ(row, c.out);
    EXPECT_EQ(KeyRank(c.in.data()), c.keyRank);
}

// Larger groups come first and groups of the same size run from low rank to high: {30, 29, 1, 0,
// 2} becomes the rank-0 triple 0, 1, 2, then the rank-7 pair 29, 30, with key rank 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyOrder,
    ::testing::Values(
        KeyOrderCase{"PairBeforeSingle", Codes({5, 2, 7}), Codes({5, 7, 2}), 1},
        KeyOrderCase{"JokersAreOneGroupOfTwo", Codes({53, 0, 52}), Codes({52, 53, 0}), 13},
        KeyOrderCase{"TripleBeforePair", Codes({30, 29, 1, 0, 2}), Codes({0, 1, 2, 29, 30}), 0},
        KeyOrderCase{"LowerFourFirst", Codes({8, 9, 10, 11, 4, 5, 6, 7, 0}),
                     Codes({4, 5, 6, 7, 8, 9, 10, 11, 0}), 1},
        KeyOrderCase{"TriplesAscending", Codes({16, 17, 18, 0, 1, 2}), Codes({0, 1, 2, 16, 17, 18}), 0},
        KeyOrderCase{"TripleWithOne", Codes({8, 0, 1, 2}), Codes({0, 1, 2, 8}), 0},
        KeyOrderCase{"HandOrderRow", Codes({9, 8, 1, 0}), Codes({0, 1, 8, 9}), 0},
        KeyOrderCase{"SingleCard", Codes({33}), Codes({33}), 8},
        KeyOrderCase{"SlotsBehindTerminatorStay", Codes({7, -1, 3, 2}), Codes({7, -1, 3, 2}), 1},
        KeyOrderCase{"EmptyRow", EmptyRow(), EmptyRow(), 0},
        KeyOrderCase{"StraightLowestCardFirst", Faces("7 3 5 4 6"), Faces("3 4 5 6 7"), 0},
        KeyOrderCase{"FourWithTwoPairs", Faces("55 3333 44"), Faces("3333 44 55"), 0},
        KeyOrderCase{"RepeatedCodeStaysInTheRow", Codes({9, 9, 4}), Codes({9, 9, 4}), 2},
        KeyOrderCase{"GroupOfFiveComesFirst", Codes({40, 0, 1, 2, 3, 0, 44, 44, 44}),
                     Codes({0, 0, 1, 2, 3, 44, 44, 44, 40}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply may fill all 21 slots (no terminator): every card stays and nothing is written past the row.
TEST(KeyOrder, RowWithoutTerminatorKeepsAllCards) {
    // Codes 40 down to 20 fill the row; 20..39 are ranks 5..9, four codes each.
    Row row;
    for (int i = 0; i < kRowSlots; ++i)
        row[i] = 40 - i;
    OrderByGroups(row.data());
    for (int i = 0; i < kRowSlots; ++i)
        EXPECT_EQ(row[i], 20 + i) << i; // five groups of four (ranks 5..9), then the single 40
}

} // namespace
