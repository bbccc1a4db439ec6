// The generator, the cards.dat text, writing and plain reading, and the whole-pack check.
#include "dealtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(DealRandom, SeedOneGivesTheLibrarySequence) {
    CDealRandom random(1);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(random.Next());
    EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);
}

TEST(DealRandom, StaysWithinFifteenBitsAcrossTheWrap) {
    // A state near 2^32 makes the multiply wrap; the result must still be bits 16..30 only.
    CDealRandom random(0xffffffffu);
    for (int i = 0; i < 1000; ++i) {
        const int r = random.Next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

// Pinned so that any change to the generator or the shuffle, which would change every deal set already
// handed out for a seed, is caught. The ninth deal shows the generator is not reseeded between deals.
TEST(ShuffleDeal, SeedOneGivesThePinnedDeals) {
    const std::vector<int> first = {41, 37, 42, 40, 1,  50, 30, 12, 28, 16, 49, 48, 39, 33, 22, 44, 8,  26,
                                    31, 7,  23, 46, 18, 29, 25, 38, 13, 32, 17, 5,  47, 21, 20, 4,  19, 3,
                                    2,  53, 14, 43, 27, 51, 9,  6,  10, 45, 52, 36, 11, 35, 0,  15, 24, 34};
    const std::vector<int> ninth = {17, 1,  7,  32, 11, 39, 31, 53, 20, 3,  36, 41, 49, 22, 2,  4,  12, 24,
                                    42, 6,  44, 27, 16, 14, 45, 9,  34, 29, 0,  5,  46, 35, 10, 18, 30, 51,
                                    38, 50, 26, 48, 33, 43, 47, 23, 8,  37, 28, 21, 52, 15, 40, 19, 13, 25};

    CDealRandom random(1);
    int deal[kPackSize];
    ShuffleDeal(random, deal);
    EXPECT_EQ(std::vector<int>(deal, deal + kPackSize), first);

    DealSet deals;
    MakeSet(1, deals);
    EXPECT_EQ(std::vector<int>(deals[0], deals[0] + kPackSize), first);
    EXPECT_EQ(std::vector<int>(deals[8], deals[8] + kPackSize), ninth);
    for (const auto& d : deals)
        EXPECT_TRUE(IsDealValid(d));
}

TEST(FormatDealSet, HasTheExactFileLayout) {
    DealSet deals;
    MakeSet(20240601u, deals);
    const std::string text = FormatDealSet(deals);

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        ASSERT_GT(at, start) << "empty line";
        ASSERT_EQ(text[at - 1], '\r') << "line " << lines.size() + 1 << " does not end in CR LF";
        lines.push_back(text.substr(start, at - 1 - start));
        start = at + 1;
    }
    EXPECT_EQ(start, text.size()) << "text after the last line break";
    ASSERT_EQ(lines.size(), 36u);

    std::vector<int> codes;
    const std::size_t perLine[] = {17, 17, 17, 3};
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), ' ') << "line " << n + 1;
        EXPECT_EQ(line.find("  "), std::string::npos) << "line " << n + 1;
        EXPECT_NE(line.front(), ' ') << "line " << n + 1;
        std::istringstream in(line);
        std::string token;
        std::size_t count = 0;
        while (in >> token) {
            // Plain decimal: no sign, no leading zero.
            ASSERT_EQ(token.find_first_not_of("0123456789"), std::string::npos) << token;
            ASSERT_TRUE(token == "0" || token[0] != '0') << token;
            codes.push_back(std::stoi(token));
            ++count;
        }
        EXPECT_EQ(count, perLine[n % 4]) << "line " << n + 1;
    }
    ASSERT_EQ(codes.size(), static_cast<std::size_t>(kSetCodes));
    EXPECT_EQ(codes, Flat(deals));
    for (int d = 0; d < kDealsPerSet; ++d)
        EXPECT_TRUE(IsDealValid(&codes[d * kPackSize])) << "block " << d + 1;
}

TEST(FormatDealSet, LeftoverCardsMakeTheFourthLine) {
    int deal[kPackSize];
    for (int i = 0; i < kPackSize; ++i)
        deal[i] = i;
    deal[51] = 7;
    deal[52] = 40;
    deal[53] = 13;
    const std::string block = FormatDealBlock(deal);
    EXPECT_EQ(block.substr(0, 5), "0 1 2");
    const std::string tail = "7 40 13 \r\n";
    ASSERT_GE(block.size(), tail.size());
    EXPECT_EQ(block.substr(block.size() - tail.size()), tail);
    EXPECT_NE(block.find("\r\n34 35 "), std::string::npos);
}

TEST(WriteDealSet, WritesTheTextByteForByteAndReadsBack) {
    CTempDir temp;
    DealSet deals;
    MakeSet(7, deals);
    const auto path = temp.Path("cards.dat");
    ASSERT_TRUE(WriteDealSet(path.string(), deals));
    EXPECT_EQ(ReadText(path), FormatDealSet(deals));

    // Writing again replaces the file rather than appending to it.
    DealSet other;
    MakeSet(8, other);
    ASSERT_TRUE(WriteDealSet(path.string(), other));

    DealSet back;
    FillSet(back, kUntouched);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(ReadPlainDeals(in, back), kSetCodes);
    EXPECT_EQ(Flat(back), Flat(other));
}

TEST(WriteDealSet, ReportsAFolderThatDoesNotExist) {
    CTempDir temp;
    DealSet deals;
    MakeSet(7, deals);
    EXPECT_FALSE(WriteDealSet(temp.Path("missing/cards.dat").string(), deals));
}

struct PlainReadCase {
    const char* name;
    std::string text;
    int stored;
    std::vector<int> prefix; // the first entries after reading; every later one keeps kUntouched
};

void PrintTo(const PlainReadCase& c, std::ostream* os) { *os << c.name; }

class PlainRead : public ::testing::TestWithParam<PlainReadCase> {};

TEST_P(PlainRead, StoresUpToTheFirstFailure) {
    const PlainReadCase& c = GetParam();
    DealSet deals;
    FillSet(deals, kUntouched);
    std::istringstream in(c.text);
    EXPECT_EQ(ReadPlainDeals(in, deals), c.stored);
    std::vector<int> expected = c.prefix;
    expected.resize(kSetCodes, kUntouched);
    EXPECT_EQ(Flat(deals), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainRead,
    ::testing::Values(PlainReadCase{"Empty", "", 0, {}}, PlainReadCase{"OnlySpace", " \r\n\t ", 0, {}},
                      PlainReadCase{"Short", "1 2 3\r\n", 3, {1, 2, 3}},
                      PlainReadCase{"WordInTheMiddle", "5 6 x 7 8", 2, {5, 6}},
                      // The digits before a letter are one integer; the letter then stops reading.
                      PlainReadCase{"DigitsThenLetters", "5 12abc 9", 2, {5, 12}},
                      PlainReadCase{"OutOfIntRange", "4 99999999999 6", 1, {4}},
                      // Loading does not validate: signs and values outside the pack are stored.
                      PlainReadCase{"SignsAndStrangeValues", "+5 -3 54 007", 4, {5, -3, 54, 7}},
                      PlainReadCase{"AnyWhiteSpace", "\t1\r\n\r\n2    3\v4\f5\r6\n", 6, {1, 2, 3, 4, 5, 6}}),
    [](const ::testing::TestParamInfo<PlainReadCase>& info) { return std::string(info.param.name); });

TEST(ReadPlainDeals, TakesTheFirst486IntegersWhateverTheLayout) {
    DealSet deals;
    MakeSet(3, deals);
    // All on one line with tabs, then junk and more integers that must not be read.
    std::string text;
    for (int code : Flat(deals))
        text += std::to_string(code) + "\t";
    std::istringstream in(text + "11 12 13 rubbish");

    DealSet back;
    FillSet(back, kUntouched);
    EXPECT_EQ(ReadPlainDeals(in, back), kSetCodes);
    EXPECT_EQ(Flat(back), Flat(deals));
    int next = 0;
    EXPECT_TRUE(in >> next);
    EXPECT_EQ(next, 11) << "read past the 486th integer";
}

TEST(IsDealValid, AcceptsOnlyOneWholePack) {
    int deal[kPackSize];
    for (int i = 0; i < kPackSize; ++i)
        deal[i] = kPackSize - 1 - i;
    EXPECT_TRUE(IsDealValid(deal));

    struct Fault {
        int position;
        int code;
    };
    // A code twice (so another is missing), codes just outside the pack, and the empty slot.
    for (Fault f : {Fault{0, 0}, Fault{53, 53 - 1}, Fault{10, kPackSize}, Fault{20, -1}, Fault{53, 1000}}) {
        int bad[kPackSize];
        std::copy(deal, deal + kPackSize, bad);
        bad[f.position] = f.code;
        EXPECT_FALSE(IsDealValid(bad)) << "code " << f.code << " at " << f.position;
    }
}

} // namespace
