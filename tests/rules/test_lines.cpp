// The protocol's lines read as an engine reads them, and the answers it writes, against the lines as the
// referee builds them.
#include "protocol/lines.h"
#include "support/cards.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct HeardCase {
    const char* name;
    std::string line;
    int kind;
    int seat;
    int bid;
    std::vector<int> cards;
};

class Heard : public ::testing::TestWithParam<HeardCase> {};

// Each line is read bare, with "\n" and with "\r\n", so either line ending must leave the kind,
// seat, bid and cards unchanged.
TEST_P(Heard, AsTheLineSays) {
    const HeardCase& c = GetParam();
    for (const std::string& line : {c.line, c.line + "\n", c.line + "\r\n"}) {
        const CRefereeLine heard = ReadRefereeLine(line);
        EXPECT_EQ(heard.m_nKind, c.kind) << line;
        EXPECT_EQ(heard.m_nSeat, c.seat) << line;
        EXPECT_EQ(heard.m_nBid, c.bid) << line;
        std::vector<int> cards;
        // The cards heard end at the first negative slot, so the pass "PLAY B-1" gives an empty
        // list, like a line with no cards at all.
        for (int i = 0; i < kRowSlots && heard.m_aCards[i] >= 0; ++i)
            cards.push_back(heard.m_aCards[i]);
        EXPECT_EQ(cards, c.cards) << line;
    }
}

// In "BID C4" and "BID C12" the seat is still read as 2 (C) but the bid stays -1, while "BID A2"
// gives seat 0 and bid 2; in "NoCodes" the code after a space, " 12", is still taken.
INSTANTIATE_TEST_SUITE_P(
    Lines, Heard,
    ::testing::Values(HeardCase{"Handshake", "KARVELONVER 1.0", kHeardHandshake, -1, -1, {}},
                      HeardCase{"Deal", "DEAL B53,51,0", kHeardDeal, 1, -1, {53, 51, 0}},
                      HeardCase{"BidRelayed", "BID A2", kHeardBid, 0, 2, {}},
                      HeardCase{"BidOutOfRange", "BID C4", kHeardBid, 2, -1, {}},
                      HeardCase{"BidOfTwoDigits", "BID C12", kHeardBid, 2, -1, {}},
                      HeardCase{"BidWhat", "BID WHAT", kHeardBidWhat, -1, -1, {}},
                      HeardCase{"Leftover", "LEFTOVER C7,33,52", kHeardLeftover, 2, -1, {7, 33, 52}},
                      HeardCase{"Play", "PLAY A40,41,42,43", kHeardPlay, 0, -1, {40, 41, 42, 43}},
                      HeardCase{"Pass", "PLAY B-1", kHeardPlay, 1, -1, {}},
                      HeardCase{"PlayWhat", "PLAY WHAT", kHeardPlayWhat, -1, -1, {}},
                      HeardCase{"GameOver", "GAME OVER", kHeardGameOver, -1, -1, {}},
                      HeardCase{"Exit", "Exit", kHeardExit, -1, -1, {}},
                      // What is no card code, or a code twice, is left out; a seat other than A to C is none.
                      HeardCase{"NoCodes", "PLAY C9,x,60,9, 12", kHeardPlay, 2, -1, {9, 12}},
                      HeardCase{"NoSeat", "PLAY D9", kHeardPlay, -1, -1, {9}},
                      HeardCase{"Unknown", "HELLO", kHeardOther, -1, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every line the referee builds reads back as what it was built from.
TEST(Lines, ReadBackAsBuilt) {
    // One buffer serves the deal, info and pass lines in turn, each overwriting the last.
    char line[kPlayLineBytes];
    const Row hand = Faces("3 4 5 6 7 8 9 T J Q K A 2 33 44");
    // The deal line is built for seat 2, and only the first kHandCards codes are compared with the
    // hand they were built from.
    FormatDealLine(line, sizeof line, hand.data(), 2);
    CRefereeLine heard = ReadRefereeLine(line);
    EXPECT_EQ(heard.m_nKind, kHeardDeal);
    EXPECT_EQ(heard.m_nSeat, 2);
    EXPECT_TRUE(std::equal(hand.begin(), hand.begin() + kHandCards, heard.m_aCards));

    // The six values read back in order into m_aInfo; comparing kInfoValues of them with a
    // six-value list also pins kInfoValues at six.
    FormatInfoLine(line, sizeof line, 1, 4, 7, 9, 9, 3150);
    heard = ReadRefereeLine(line);
    EXPECT_EQ(heard.m_nKind, kHeardInfo);
    EXPECT_EQ(std::vector<int>(heard.m_aInfo, heard.m_aInfo + kInfoValues),
              (std::vector<int>{1, 4, 7, 9, 9, 3150}));

    // A pass line for seat 1 reads back as a play whose first card slot is negative, the same form
    // as "PLAY B-1".
    FormatPassLine(1, line);
    heard = ReadRefereeLine(line);
    EXPECT_EQ(heard.m_nKind, kHeardPlay);
    EXPECT_LT(heard.m_aCards[0], 0);

    // An engine's answers are what the referee reads.
    EXPECT_EQ(FormatBidReply(1, 2), "BID B2\n");
    // The bid reply round-trips: ParseBidReply gets 2 back from "BID B2\n".
    EXPECT_EQ(ParseBidReply(FormatBidReply(1, 2).c_str()), 2);
    const Row play = Faces("QQ");
    // The count 2 says how many codes of the row to write; QQ is codes 36 and 37, rank 9 in the
    // order that counts 3 as rank 0.
    const std::string reply = FormatPlayReply(0, play.data(), 2);
    EXPECT_EQ(reply, "PLAY A36,37\n");
    int row[kRowSlots];
    ClearRow(row);
    ASSERT_TRUE(ParsePlayReply(reply.c_str(), row));
    EXPECT_EQ(std::vector<int>(row, row + 2), (std::vector<int>{36, 37}));
    // A null row with a count of 0 is written as the pass, "-1".
    EXPECT_EQ(FormatPlayReply(0, nullptr, 0), "PLAY A-1\n");
}

} // namespace
