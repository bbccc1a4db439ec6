// Keys, the decoding of single values and of whole cards.keys texts, and the encoding the maker uses.
#include "dealtest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kAllBits = 0xffffffffu;

TEST(SplitKey, ShiftIsTheLowBitsAndDivisorKeepsTheSign) {
    struct Case {
        std::int32_t key;
        int shift;
        std::int32_t divisor;
    };
    for (Case c : {Case{106, 10, 3}, Case{32, 0, 1}, Case{31, 31, 0}, Case{0, 0, 0}, Case{-212, 12, -7},
                   Case{-32, 0, -1}, Case{-1, 31, -1}, Case{-33, 31, -2}, Case{kIntMax, 31, (1 << 26) - 1},
                   Case{kIntMin, 0, -(1 << 26)}}) {
        const CKeyParts parts = SplitKey(c.key);
        EXPECT_EQ(parts.m_nShift, c.shift) << "key " << c.key;
        EXPECT_EQ(parts.m_nDivisor, c.divisor) << "key " << c.key;
    }
}

struct DecodeCase {
    std::int32_t value;
    std::int32_t key;
    int card; // -1: refused
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << "value " << c.value << " key " << c.key << " card " << c.card;
}

// Hand-computed values at the edges of the window. Key 98 is shift 2, divisor 3; key -212 is shift 12,
// divisor -7, where only an arithmetic shift lands on the right quotient.
class DecodeValue : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeValue, GivesTheCardOrRefuses) {
    const DecodeCase& c = GetParam();
    int card = kUntouched;
    EXPECT_EQ(DecodeKeyedValue(c.value, c.key, &card), c.card >= 0);
    EXPECT_EQ(card, c.card >= 0 ? c.card : kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeValue,
    ::testing::Values(DecodeCase{12060, 98, 5}, DecodeCase{12071, 98, 5}, DecodeCase{12072, 98, 6},
                      DecodeCase{12000, 98, 0}, DecodeCase{11999, 98, -1}, DecodeCase{12647, 98, 53},
                      DecodeCase{12648, 98, -1}, DecodeCase{-28667905, -212, 0},
                      DecodeCase{-28667904, -212, -1}, DecodeCase{-30216192, -212, 53},
                      DecodeCase{-30216193, -212, -1},
                      DecodeCase{28667904, -212, -1}, // right size, wrong sign
                      DecodeCase{1005, 5, -1},        // divisor 0
                      DecodeCase{-1005, -32, 5},      // shift 0, divisor -1
                      DecodeCase{kIntMin, -32, -1},   // the quotient that does not fit in 32 bits
                      DecodeCase{kIntMin, 32, -1}, DecodeCase{kIntMax, 32, -1}, DecodeCase{kIntMin, -1, -1}));

// A deal set encoded under `key` with reproducible random bits, as cards.keys text.
std::string EncodeSet(const DealSet& deals, std::int32_t key, std::uint32_t seed = 99) {
    std::mt19937 random(seed);
    std::string text;
    for (int code : Flat(deals)) {
        std::int32_t value = 0;
        EXPECT_TRUE(EncodeKeyedValue(code, key, random(), random(), &value)) << "code " << code;
        text += std::to_string(value) + " ";
    }
    return text;
}

TEST(ReadKeyedDeals, DecodesAWholeSetUnderPositiveAndNegativeKeys) {
    DealSet deals;
    MakeSet(11, deals);
    for (std::int32_t key : {106, 32010, 60800000, -212, -47991, -12}) {
        std::istringstream in(EncodeSet(deals, key) + "1 2 3");
        DealSet back;
        FillSet(back, kUntouched);
        const CKeyedLoad load = ReadKeyedDeals(in, key, back);
        EXPECT_TRUE(load.m_bDecoded) << "key " << key;
        EXPECT_EQ(load.m_nStored, kSetCodes) << "key " << key;
        EXPECT_EQ(Flat(back), Flat(deals)) << "key " << key;
    }
}

TEST(ReadKeyedDeals, AnotherKeyIsRefused) {
    DealSet deals;
    MakeSet(11, deals);
    const std::string text = EncodeSet(deals, 32010);
    for (std::int32_t key : {32011, 32042, -32010, 106}) {
        std::istringstream in(text);
        DealSet back;
        FillSet(back, kUntouched);
        EXPECT_FALSE(ReadKeyedDeals(in, key, back).m_bDecoded) << "key " << key;
    }
}

// A bad value at position 100: the 100 before it are stored, it and everything after keep their contents.
TEST(ReadKeyedDeals, StopsAtTheFirstBadValue) {
    const std::int32_t key = -212;
    DealSet deals;
    MakeSet(12, deals);
    std::istringstream clean(EncodeSet(deals, key));
    std::vector<std::string> values;
    for (std::string v; clean >> v;)
        values.push_back(v);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kSetCodes));

    std::vector<int> expected = Flat(deals);
    std::fill(expected.begin() + 100, expected.end(), kUntouched);
    // Card 54, card -1, not a number, out of int range.
    for (const char* bad : {"-30216193", "-28667904", "x", "2147483648"}) {
        std::string text;
        for (int i = 0; i < kSetCodes; ++i)
            text += (i == 100 ? std::string(bad) : values[i]) + "\n";
        std::istringstream in(text);
        DealSet back;
        FillSet(back, kUntouched);
        const CKeyedLoad load = ReadKeyedDeals(in, key, back);
        EXPECT_FALSE(load.m_bDecoded) << bad;
        EXPECT_EQ(load.m_nStored, 100) << bad;
        EXPECT_EQ(Flat(back), expected) << bad;
    }

    // A file that ends early stops the same way.
    std::string shortText;
    for (int i = 0; i < 100; ++i)
        shortText += values[i] + " ";
    std::istringstream in(shortText);
    DealSet back;
    FillSet(back, kUntouched);
    const CKeyedLoad load = ReadKeyedDeals(in, key, back);
    EXPECT_FALSE(load.m_bDecoded);
    EXPECT_EQ(load.m_nStored, 100);
    EXPECT_EQ(Flat(back), expected);
}

TEST(ReadKeyedDeals, DivisorZeroIsRefusedBeforeAnythingIsStored) {
    // Under shift 0 and divisor 0 these would be cards 5, 6, ... if the division were attempted.
    std::string text;
    for (int i = 0; i < kSetCodes; ++i)
        text += "1005 ";
    for (std::int32_t key : {0, 1, 31}) {
        std::istringstream in(text);
        DealSet back;
        FillSet(back, kUntouched);
        const CKeyedLoad load = ReadKeyedDeals(in, key, back);
        EXPECT_FALSE(load.m_bDecoded) << "key " << key;
        EXPECT_EQ(load.m_nStored, 0) << "key " << key;
        EXPECT_EQ(Flat(back), std::vector<int>(kSetCodes, kUntouched)) << "key " << key;
    }
}

TEST(ReadKeyedDeals, MinimumIntUnderDivisorMinusOneStops) {
    // Key -32: shift 0, divisor -1, so card c is stored as -(c + 1000).
    std::istringstream in("-1005 -1007 -2147483648 -1010");
    DealSet back;
    FillSet(back, kUntouched);
    const CKeyedLoad load = ReadKeyedDeals(in, -32, back);
    EXPECT_FALSE(load.m_bDecoded);
    EXPECT_EQ(load.m_nStored, 2);
    std::vector<int> expected(kSetCodes, kUntouched);
    expected[0] = 5;
    expected[1] = 7;
    EXPECT_EQ(Flat(back), expected);
}

TEST(EncodeKeyedValue, RefusesCardsOutsideThePackAndDivisorZero) {
    std::int32_t value = 12345;
    EXPECT_FALSE(EncodeKeyedValue(-1, 106, 0, 0, &value));
    EXPECT_FALSE(EncodeKeyedValue(kPackSize, 106, 0, 0, &value));
    EXPECT_FALSE(EncodeKeyedValue(5, 31, 0, 0, &value));
    EXPECT_EQ(value, 12345);
    EXPECT_FALSE(KeyFitsAllCards(0));
    EXPECT_FALSE(KeyFitsAllCards(17));
}

// Equal cards must not look equal in a file: the low bits and the remainder each change the value, and
// each random part is cut to its range (below 2^shift, below |divisor|) rather than spilling over.
TEST(EncodeKeyedValue, RandomPartsChangeTheValueWithinTheirRange) {
    auto encode = [](std::int32_t key, std::uint32_t remainder, std::uint32_t low) {
        std::int32_t value = 0;
        EXPECT_TRUE(EncodeKeyedValue(9, key, remainder, low, &value));
        return static_cast<std::int64_t>(value);
    };
    // Key 52: shift 20, divisor 1, so only the low bits vary.
    EXPECT_EQ(encode(52, 0, 12345) - encode(52, 0, 0), 12345);
    EXPECT_EQ(encode(52, 0, kAllBits) - encode(52, 0, 0), (1 << 20) - 1);
    EXPECT_EQ(encode(52, kAllBits, 0), encode(52, 0, 0));
    // Key 32000: shift 0, divisor 1000, so only the remainder varies, away from zero.
    EXPECT_EQ(encode(32000, 7, kAllBits) - encode(32000, 0, 0), 7);
    EXPECT_EQ(encode(32000, 1999, 0) - encode(32000, 0, 0), 999);
    // Key -31968: shift 0, divisor -999.
    EXPECT_EQ(encode(-31968, 7, 0) - encode(-31968, 0, 0), -7);
}

// Every card at the extreme random bits, and at random ones, encodes and decodes back under a key that
// fits; the keys include the largest divisors that fit for their shift.
TEST(EncodeKeyedValue, RoundTripsEveryCardUnderKeysThatFit) {
    std::mt19937 random(5);
    for (std::int32_t key :
         {32, 106, 32010, 60800000, 65198720, 63658, 52, -32, -212, -47991, -65198720, -63638, -12}) {
        ASSERT_TRUE(KeyFitsAllCards(key)) << "key " << key;
        for (int card = 0; card < kPackSize; ++card) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> bits = {
                {0, 0}, {kAllBits, kAllBits}, {0, kAllBits}, {kAllBits, 0}};
            for (int n = 0; n < 20; ++n)
                bits.emplace_back(random(), random());
            for (auto [remainder, low] : bits) {
                std::int32_t value = 0;
                int back = -1;
                ASSERT_TRUE(EncodeKeyedValue(card, key, remainder, low, &value))
                    << "key " << key << " card " << card;
                ASSERT_TRUE(DecodeKeyedValue(value, key, &back)) << "key " << key << " value " << value;
                ASSERT_EQ(back, card) << "key " << key << " value " << value;
            }
        }
    }
}

// Pairs of keys one divisor step apart at the largest |divisor| that still fits for the shift: the check
// must accept the first and refuse the second, and the refusal must be real (some card's value overflows).
TEST(KeyFitsAllCards, BoundaryIsWhereValuesStopFitting) {
    struct Case {
        std::int32_t fits;
        std::int32_t tooLarge;
    };
    for (Case c : {Case{65198720, 65198752}, Case{-65198720, -65198752}, Case{63658, 63690},
                   Case{-63638, -63670}, Case{52, 84}, Case{-12, -44}}) {
        EXPECT_TRUE(KeyFitsAllCards(c.fits)) << "key " << c.fits;
        EXPECT_FALSE(KeyFitsAllCards(c.tooLarge)) << "key " << c.tooLarge;
        const std::int32_t divisor = SplitKey(c.tooLarge).m_nDivisor;
        const auto largestRemainder = static_cast<std::uint32_t>(divisor < 0 ? -divisor : divisor) - 1;
        std::int32_t value = 0;
        const bool high = EncodeKeyedValue(kKeyWindowHigh, c.tooLarge, largestRemainder, kAllBits, &value);
        const bool highNoLow = EncodeKeyedValue(kKeyWindowHigh, c.tooLarge, largestRemainder, 0, &value);
        EXPECT_FALSE(high && highNoLow) << "key " << c.tooLarge;
    }
    // With shift 21 or more not even divisor 1 fits, and the largest keys of either sign never do.
    for (std::int32_t key : {53, -11, 63, -1, kIntMax, kIntMin})
        EXPECT_FALSE(KeyFitsAllCards(key)) << "key " << key;
}

} // namespace
