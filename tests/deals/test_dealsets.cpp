// A file of several deal sets one after another: read whole, or refused with the set and deal at fault.
#include "dealtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

DealSetCodes SetOf(std::uint32_t seed) {
    DealSet deals;
    MakeSet(seed, deals);
    DealSetCodes set;
    const std::vector<int> codes = Flat(deals);
    std::copy(codes.begin(), codes.end(), set.begin());
    return set;
}

std::string TextOf(std::uint32_t seed) {
    DealSet deals;
    MakeSet(seed, deals);
    return FormatDealSet(deals);
}

// The codes of the set seeded `seed`, each followed by a space, with `edit` applied to the list first.
std::string CodesOf(std::uint32_t seed, const std::function<void(std::vector<std::string>&)>& edit = {}) {
    std::vector<std::string> codes;
    for (int code : SetOf(seed))
        codes.push_back(std::to_string(code));
    if (edit)
        edit(codes);
    std::string text;
    for (const std::string& code : codes)
        text += code + " ";
    return text;
}

TEST(ReadPlainDealSets, ReadsSetsOneAfterAnother) {
    // As generated: three blocks of 36 lines, nothing between them; then the same on one line with tabs.
    for (const std::string& text :
         {TextOf(5) + TextOf(6) + TextOf(7), CodesOf(5) + "\t" + CodesOf(6) + CodesOf(7)}) {
        std::istringstream in(text);
        std::vector<DealSetCodes> sets;
        const CDealSetsRead read = ReadPlainDealSets(in, sets);
        EXPECT_EQ(read.m_nFault, kSetsRead) << DealSetsFaultText(read);
        EXPECT_EQ(read.m_nSet, 3);
        EXPECT_EQ(read.m_nCodes, 3 * kSetCodes);
        EXPECT_EQ(DealSetsFaultText(read), "");
        ASSERT_EQ(sets.size(), 3u);
        EXPECT_EQ(sets[0], SetOf(5));
        EXPECT_EQ(sets[1], SetOf(6));
        EXPECT_EQ(sets[2], SetOf(7));
    }
    // One set is a file of sets too, and a sign is taken as the console's reader takes it.
    std::istringstream one(CodesOf(9, [](auto& codes) { codes[0] = "+" + codes[0]; }));
    std::vector<DealSetCodes> sets;
    EXPECT_EQ(ReadPlainDealSets(one, sets).m_nFault, kSetsRead);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0], SetOf(9));
}

struct SetsFaultCase {
    const char* name;
    std::string text;
    int fault;
    int setsKept;
    const char* says;
};

void PrintTo(const SetsFaultCase& c, std::ostream* os) { *os << c.name; }

class DealSetsRefused : public ::testing::TestWithParam<SetsFaultCase> {};

TEST_P(DealSetsRefused, NamesWhereAndKeepsTheWholeSetsBefore) {
    const SetsFaultCase& c = GetParam();
    std::istringstream in(c.text);
    std::vector<DealSetCodes> sets;
    const CDealSetsRead read = ReadPlainDealSets(in, sets);
    EXPECT_EQ(read.m_nFault, c.fault);
    EXPECT_EQ(DealSetsFaultText(read), c.says);
    ASSERT_EQ(static_cast<int>(sets.size()), c.setsKept);
    for (int s = 0; s < c.setsKept; ++s)
        EXPECT_EQ(sets[s], SetOf(1 + s));
}

auto Swap(int at, const char* code) {
    return [=](std::vector<std::string>& codes) { codes[at] = code; };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DealSetsRefused,
    ::testing::Values(
        SetsFaultCase{"Empty", "", kSetsEmpty, 0, "no deal set: the file holds no card code"},
        SetsFaultCase{"OnlySpace", " \r\n\t", kSetsEmpty, 0, "no deal set: the file holds no card code"},
        SetsFaultCase{"OneCodeShort", CodesOf(1, [](auto& c) { c.pop_back(); }), kSetsCutShort, 0,
                      "set 1 is cut short: 485 of its 486 codes"},
        SetsFaultCase{"OneCodeOver", TextOf(1) + "7\r\n", kSetsCutShort, 1,
                      "set 2 is cut short: 1 of its 486 codes"},
        SetsFaultCase{"WordInTheSecondSet", CodesOf(1) + CodesOf(2, Swap(100, "x")), kSetsNotACode, 1,
                      "code 587 (set 2) is not a whole number"},
        SetsFaultCase{"DigitsThenLetters", CodesOf(1, Swap(3, "12abc")), kSetsNotACode, 0,
                      "code 4 (set 1) is not a whole number"},
        SetsFaultCase{"BeyondInt", CodesOf(1) + CodesOf(2) + "99999999999", kSetsNotACode, 2,
                      "code 973 (set 3) is not a whole number"},
        SetsFaultCase{"TwoSigns", CodesOf(1, Swap(0, "+-5")), kSetsNotACode, 0,
                      "code 1 (set 1) is not a whole number"},
        // Deal 4 of set 2 holds a code twice, so another is missing.
        SetsFaultCase{"BrokenPack",
                      CodesOf(1) + CodesOf(2, [](auto& c) { c[3 * kPackSize + 1] = c[3 * kPackSize]; }),
                      kSetsBadDeal, 1, "牌套中这一局的牌不是一副完整的牌，无法发牌！ (set 2, deal 4)"},
        SetsFaultCase{"CodeOutsideThePack", CodesOf(1, Swap(8 * kPackSize, "54")), kSetsBadDeal, 0,
                      "牌套中这一局的牌不是一副完整的牌，无法发牌！ (set 1, deal 9)"}),
    [](const ::testing::TestParamInfo<SetsFaultCase>& info) { return std::string(info.param.name); });

} // namespace
