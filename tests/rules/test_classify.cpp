// The hand classifier: a table of hand types, and a cross-check against a plain positional version
// over random rows.
#include "support/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A row, possibly with repeated or out-of-pack codes, and the type code the classifier must return
// for it.
struct ClassifyCase {
    const char* name;
    Row row;
    int type;
};

class Classify : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, NamesTheHandType) {
    const ClassifyCase& c = GetParam();
    // The copy proves that classifying leaves the row unchanged, even though OrderByGroups, used
    // further down, rearranges a row in place.
    Row before = c.row;
    EXPECT_EQ(ClassifyHand(c.row.data()), c.type);
    EXPECT_EQ(c.row, before); // the caller's row is never changed
}

// Twenty cards in ten consecutive pairs from 3 to Q; ReferenceClassify accepts 20 cards and
// rejects 21.
Row TenPairs() { return Faces("33 44 55 66 77 88 99 TT JJ QQ"); }

// Ranks decide, not suits. The two jokers share one rank above the 2s, so BJ RJ in either order is
// a rocket, but two black-joker codes make a pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, Classify,
    ::testing::Values(
        ClassifyCase{"EmptyRowIsPass", EmptyRow(), kPass},
        ClassifyCase{"PassIgnoresSlotsBehindTerminator", Codes({-1, 5, 6}), kPass},
        ClassifyCase{"Single", Faces("7"), kSingle}, ClassifyCase{"BlackJokerSingle", Faces("BJ"), kSingle},
        ClassifyCase{"RedJokerSingle", Faces("RJ"), kSingle},
        ClassifyCase{"OnlyCardsBeforeTerminator", Codes({7, -1, 3, 2}), kSingle},
        ClassifyCase{"Rocket", Faces("BJ RJ"), kRocket},
        ClassifyCase{"RocketEitherOrder", Faces("RJ BJ"), kRocket},
        ClassifyCase{"RocketByCode", Codes({53, 52}), kRocket},
        ClassifyCase{"TwoBlackJokerCodes", Codes({52, 52}), kPair},
        ClassifyCase{"JokerWithCard", Faces("BJ 3"), kIllegal},
        ClassifyCase{"RedJokerWithTwo", Faces("RJ 2"), kIllegal},
        ClassifyCase{"PairOfTwos", Codes({48, 51}), kPair}, ClassifyCase{"TwoRanks", Faces("3 4"), kIllegal},
        ClassifyCase{"Triple", Faces("999"), kTriple}, ClassifyCase{"NotATriple", Faces("99 T"), kIllegal},
        ClassifyCase{"Bomb", Faces("4444"), kBomb},
        ClassifyCase{"TripleWithOne", Faces("444 3"), kTripleWithOne},
        ClassifyCase{"TripleWithJoker", Faces("444 RJ"), kTripleWithOne},
        ClassifyCase{"TwoPairs", Faces("33 44"), kIllegal},
        ClassifyCase{"PairAndJokers", Faces("33 BJ RJ"), kIllegal},
        ClassifyCase{"TripleWithPair", Faces("333 44"), kTripleWithPair},
        ClassifyCase{"TwosWithJokers", Faces("222 BJ RJ"), kTripleWithPair},
        ClassifyCase{"TripleWithTwoSingles", Faces("333 4 5"), kIllegal},
        ClassifyCase{"LowStraight", Faces("3 4 5 6 7"), kStraight},
        ClassifyCase{"HighStraight", Faces("T J Q K A"), kStraight},
        ClassifyCase{"StraightThroughTwo", Faces("J Q K A 2"), kIllegal},
        ClassifyCase{"TwelveCardStraight", Faces("3 4 5 6 7 8 9 T J Q K A"), kStraight},
        ClassifyCase{"ThirteenCards", Faces("3 4 5 6 7 8 9 T J Q K A 2"), kIllegal},
        ClassifyCase{"FourCardStraight", Faces("3 4 5 6"), kIllegal},
        ClassifyCase{"StraightWithGap", Faces("3 4 5 6 8"), kIllegal},
        ClassifyCase{"PairRun", Faces("33 44 55"), kPairRun},
        ClassifyCase{"HighPairRun", Faces("QQ KK AA"), kPairRun},
        ClassifyCase{"PairRunThroughTwo", Faces("KK AA 22"), kIllegal},
        ClassifyCase{"TwoPairRun", Faces("33 44"), kIllegal}, ClassifyCase{"TenPairs", TenPairs(), kPairRun},
        ClassifyCase{"PairRunWithGap", Faces("33 44 66"), kIllegal},
        ClassifyCase{"TripleRun", Faces("333 444"), kTripleRun},
        ClassifyCase{"TripleRunEndingInTwo", Faces("AAA 222"), kTripleRun},
        ClassifyCase{"ThreeTriplesToTwo", Faces("KKK AAA 222"), kTripleRun},
        ClassifyCase{"TriplesWithGap", Faces("333 555"), kIllegal},
        ClassifyCase{"FourTriples", Faces("333 444 555 666"), kTripleRun},
        ClassifyCase{"SixTriples", Faces("333 444 555 666 777 888"), kTripleRun},
        ClassifyCase{"SingleWings", Faces("333 444 5 6"), kTripleRunSingleWings},
        ClassifyCase{"PairAsSingleWings", Faces("333 444 55"), kTripleRunSingleWings},
        ClassifyCase{"JokersAsSingleWings", Faces("333 444 BJ RJ"), kTripleRunSingleWings},
        ClassifyCase{"ChainToTwoWithWings", Faces("KKK AAA 222 3 4 5"), kTripleRunSingleWings},
        ClassifyCase{"WingOfChainRank", Faces("333 444 3 5"), kIllegal},
        ClassifyCase{"HigherTripleAsWings", Faces("333 444 555 777"), kTripleRunSingleWings},
        ClassifyCase{"LowerTripleBreaksChain", Faces("555 666 777 333"), kIllegal},
        ClassifyCase{"FiveTriplesWithWings", Faces("333 444 555 666 777 8 9 T J Q"), kTripleRunSingleWings},
        ClassifyCase{"PairWings", Faces("333 444 55 66"), kTripleRunPairWings},
        ClassifyCase{"JokersAsPairWing", Faces("333 444 55 BJ RJ"), kTripleRunPairWings},
        ClassifyCase{"FourAsPairWings", Faces("333 444 5555"), kIllegal},
        ClassifyCase{"ThreeTriplesPairWings", Faces("333 444 555 66 77 88"), kTripleRunPairWings},
        ClassifyCase{"PairWingsNotPairs", Faces("333 444 55 6 7"), kIllegal},
        ClassifyCase{"FourWithTwoSingles", Faces("3333 4 5"), kFourWithTwoSingles},
        ClassifyCase{"FourWithPair", Faces("3333 44"), kFourWithTwoSingles},
        ClassifyCase{"FourWithJokers", Faces("3333 BJ RJ"), kFourWithTwoSingles},
        ClassifyCase{"TwosWithTwoSingles", Faces("2222 3 4"), kFourWithTwoSingles},
        ClassifyCase{"FourWithBlackJoker", Faces("3333 5 BJ"), kFourWithTwoSingles},
        ClassifyCase{"FourWithTwoPairs", Faces("3333 44 55"), kFourWithTwoPairs},
        ClassifyCase{"TwoFours", Faces("3333 4444"), kFourWithTwoPairs},
        ClassifyCase{"HighFourWithLowPairs", Faces("5555 33 44"), kFourWithTwoPairs},
        ClassifyCase{"FourWithPairAndJokers", Faces("3333 44 BJ RJ"), kIllegal},
        ClassifyCase{"FourWithPairAndJokersByCode", Codes({0, 1, 2, 3, 4, 5, 52, 53}), kIllegal},
        ClassifyCase{"FourWithThreeSingles", Faces("3333 4 5 6"), kIllegal},
        // An engine reply may repeat a code or name codes above 53.
        ClassifyCase{"RepeatedCodeIsAPair", Codes({5, 5}), kPair},
        ClassifyCase{"FiveOfOneRank", Codes({0, 1, 2, 3, 0}), kIllegal},
        ClassifyCase{"FiveOfOneRankWithSingle", Codes({0, 1, 2, 3, 0, 4}), kIllegal},
        ClassifyCase{"SixOfOneRankWithPairs", Codes({0, 1, 2, 3, 0, 1, 4, 5}), kIllegal},
        ClassifyCase{"CodeAboveThePackIsASingle", Codes({99}), kSingle},
        ClassifyCase{"HighCodesAsPair", Codes({200, 201}), kPair},
        // All 21 slots full (no terminator): seven triples in a chain, but more cards than a hand holds.
        ClassifyCase{"TwentyOneSlotsFull", Faces("333 444 555 666 777 888 999"), kIllegal}),
    [](const auto& info) { return std::string(info.param.name); });

// A null row gets -2, below every type code checked in TypeCodes.
TEST(Classify, NullRow) { EXPECT_EQ(ClassifyHand(nullptr), -2); }

// The type codes are what the referee stores as the play to beat; they never change.
TEST(Classify, TypeCodes) {
    // Listed in code order, so entry i must equal i - 1: kIllegal is -1, kPass 0, kRocket 1, and
    // so on up to kFourWithTwoPairs at 14.
    const int codes[] = {kIllegal,
                         kPass,
                         kRocket,
                         kBomb,
                         kSingle,
                         kPair,
                         kTriple,
                         kTripleWithOne,
                         kTripleWithPair,
                         kStraight,
                         kPairRun,
                         kTripleRun,
                         kTripleRunSingleWings,
                         kTripleRunPairWings,
                         kFourWithTwoSingles,
                         kFourWithTwoPairs};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(codes[i], i - 1);
}

// ---- A plain positional version: sort, place groups by size with a list of placed ranks, test
// positions. It works for any row; the classifier must agree with it everywhere.

int ReferenceOrder(const int* row, int* out) {
    // Cards end at the first negative slot, or after all kRowSlots when none is negative, as in
    // TwentyOneSlotsFull.
    int n = 0;
    while (n < kRowSlots && row[n] >= 0)
        ++n;
    // Sorting a copy puts each rank's codes side by side in ascending order and leaves the
    // caller's row untouched.
    int sorted[kRowSlots];
    std::copy(row, row + n, sorted);
    std::sort(sorted, sorted + n);
    int placed[kRowSlots];
    int placedCount = 0;
    int m = 0;
    // Pass 0 takes groups of more than four, pass 1 fours, pass 2 triples, pass 3 pairs and pass 4
    // singles; within a pass, ranks come in ascending order. Example: 5 333 6 444 comes out as 333
    // 444 5 6.
    for (int pass = 0; pass < 5; ++pass) {
        for (int i = 0; i < n;) {
            int j = i;
            while (j < n && CardRank(sorted[j]) == CardRank(sorted[i]))
                ++j;
            int len = j - i;
            bool fits = pass == 0 ? len > 4 : len == 5 - pass;
            // A rank already placed is skipped, so no rank enters out twice.
            bool seen = std::find(placed, placed + placedCount, CardRank(sorted[i])) != placed + placedCount;
            if (fits && !seen) {
                std::copy(sorted + i, sorted + j, out + m);
                m += len;
                placed[placedCount++] = CardRank(sorted[i]);
            }
            i = j;
        }
    }
    return m;
}

// True when R opens with k triples whose ranks rise by one each; entries past 3k are not looked
// at. With k = 2, 0 0 0 1 1 1 passes and 0 0 0 2 2 2 fails. Nothing excludes rank 12, so AAA 222
// chains.
bool Chain(const int* R, int k) {
    for (int j = 0; j < k; ++j) {
        if (!(R[3 * j] == R[3 * j + 1] && R[3 * j + 1] == R[3 * j + 2]))
            return false;
        if (j < k - 1 && R[3 * j + 3] != R[3 * j] + 1)
            return false;
    }
    return true;
}

// Returns the same numbering as the type codes: 0 pass, -1 illegal, 1 rocket, 2 bomb, up to 14,
// testing shapes on the group-ordered row.
int ReferenceClassify(const int* row) {
    int L[kRowSlots];
    int n = ReferenceOrder(row, L);
    if (n == 0)
        return 0;
    // More than 20 cards is illegal even when the shape fits, as with seven chained triples
    // filling 21 slots.
    if (n > 20)
        return -1;
    int R[kRowSlots];
    // Rank is the code divided by 4, so codes 52 and 53 share rank 13 and codes past the pack rank
    // higher still.
    for (int i = 0; i < n; ++i)
        R[i] = L[i] / 4;
    // More than four cards of one rank can only come from a repeated or out-of-pack code, and is
    // illegal whatever the shape.
    for (int i = 0; i < n; ++i)
        if (std::count(R, R + n, R[i]) > 4)
            return -1;
    if (n == 1)
        return 3;
    // The rocket is tested before the pair because both jokers have rank 13. Ordering puts 52
    // before 53, so RJ BJ matches too, while 52 52 falls through to a pair.
    if (n == 2)
        return L[0] == 52 && L[1] == 53 ? 1 : R[0] == R[1] ? 4 : -1;
    if (n == 3)
        return R[0] == R[1] && R[1] == R[2] ? 5 : -1;
    // Ordering puts a triple ahead of its single, so 3 444 becomes 444 3 and gives 6.
    if (n == 4) {
        if (R[0] == R[1] && R[1] == R[2] && R[2] == R[3])
            return 2;
        if (R[0] == R[1] && R[1] == R[2] && R[3] != R[0])
            return 6;
        return -1;
    }
    // Three and two, e.g. 222 BJ RJ: ranks 12 12 12 13 13 give 7.
    if (n == 5 && R[0] == R[1] && R[1] == R[2] && R[3] != R[0] && R[3] == R[4])
        return 7;
    // Codes from 48 up have rank 12 or above, which no straight may hold. A straight's singles
    // come out ascending, so the last code is the largest. n is at least 5 here, since shorter
    // rows have already returned.
    bool straight = L[n - 1] < 48;
    for (int i = 0; i <= n - 2; ++i)
        straight = straight && R[i + 1] == R[i] + 1;
    if (straight)
        return 8;
    // Every shape tested below needs at least six cards.
    if (n < 6)
        return -1;
    // At least three pairs, since n is at least 6, with consecutive ranks and none of rank 12 or
    // above: 33 44 55 passes, and KK AA 22 fails on its last code.
    if (n % 2 == 0 && L[n - 1] < 48) {
        bool ok = true;
        for (int j = 0; j < n / 2; ++j)
            ok = ok && R[2 * j] == R[2 * j + 1] && (j == n / 2 - 1 || R[2 * j + 2] == R[2 * j] + 1);
        if (ok)
            return 9;
    }
    // This is tested before the winged forms, so 333 444 555 666 is four chained triples, not
    // three with wings.
    if (n % 3 == 0 && Chain(R, n / 3))
        return 10;
    // Single wings: k = n/4 chained triples, then k cards of any kind. A wing of a chain rank
    // forms a four, which ordering puts first and which breaks the chain: 333 444 3 5 becomes 3333
    // 444 5. In 333 444 555 777, the 777 serves as three wings.
    if (n >= 8 && n % 4 == 0 && Chain(R, n / 4))
        return 11;
    // Pair wings: k = n/5 chained triples followed by k pairs. 333 444 5555 orders as 5555 333 444
    // and fails the chain.
    if (n >= 10 && n % 5 == 0 && Chain(R, n / 5)) {
        int k = n / 5;
        bool ok = true;
        for (int i = 0; i < k; ++i)
            ok = ok && R[3 * k + 2 * i] == R[3 * k + 2 * i + 1];
        if (ok)
            return 12;
    }
    // Four of one rank first, then any two cards, jokers included.
    if (n == 6 && R[0] == R[1] && R[1] == R[2] && R[2] == R[3])
        return 13;
    // Four with two pairs. A red joker in the last slot means the jokers formed one of the pairs,
    // which is refused: 3333 44 BJ RJ.
    if (n == 8 && R[0] == R[1] && R[1] == R[2] && R[2] == R[3] && R[4] == R[5] && R[6] == R[7] && L[7] != 53)
        return 14;
    return -1;
}

// Random rows built the way plays are: runs of consecutive ranks with a chosen group size, wings, jokers,
// and now and then a repeated code or a code above the pack.
Row RandomPlay(std::mt19937& rng) {
    Row row = EmptyRow();
    std::uniform_int_distribution<int> pick(0, 99);
    int n = 0;
    // Marks pack codes already put so that put never repeats one; codes past the pack are not
    // tracked.
    bool used[kPackSize] = {};
    auto put = [&](int code) {
        if (n < kMaxCards && (code >= kPackSize || !used[code])) {
            if (code < kPackSize)
                used[code] = true;
            row[n++] = code;
        }
    };
    // Group size is 1 to 4, run length 1 to 8 and starting rank 0 to 12. The run stops before rank
    // 13, so jokers only come from the extras.
    int groupSize = 1 + pick(rng) % 4;
    int length = 1 + pick(rng) % 8;
    int rank = pick(rng) % 13;
    for (int k = 0; k < length && rank + k < 13; ++k)
        for (int s = 0; s < groupSize; ++s)
            put(4 * (rank + k) + (s + pick(rng) % 2) % 4);
    // Up to five random pack cards serve as wings or break the shape.
    int extras = pick(rng) % 6;
    for (int k = 0; k < extras; ++k)
        put(pick(rng) % kPackSize);
    // About five rows in 100 repeat their first code, bypassing put's check.
    if (pick(rng) < 5 && n > 0 && n < kMaxCards)
        row[n++] = row[0]; // a repeated code
    // About three rows in 100 get one code from 54 to 153.
    if (pick(rng) < 3 && n < kMaxCards)
        row[n++] = 54 + pick(rng);
    // Shuffling the filled slots keeps both functions from relying on input order.
    std::shuffle(row.begin(), row.begin() + n, rng);
    return row;
}

TEST(Classify, AgreesWithPlainPositionalVersion) {
    // The fixed seed makes the row index in a failure message reproducible.
    std::mt19937 rng(2015);
    for (int i = 0; i < 200000; ++i) {
        Row row = RandomPlay(rng);
        Row ordered = row;
        // The in-place ordering must match ReferenceOrder slot by slot over the first n cards.
        OrderByGroups(ordered.data());
        int expectedOrder[kRowSlots];
        int n = ReferenceOrder(row.data(), expectedOrder);
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(ordered[k], expectedOrder[k]) << "row " << i << " slot " << k;
        // The classifier gets the row as generated, unordered.
        ASSERT_EQ(ClassifyHand(row.data()), ReferenceClassify(row.data())) << "row " << i;
    }
}

} // namespace
