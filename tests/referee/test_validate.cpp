// Validation of the engine's plays: the code for each situation and its effect on the counters; and the
// removal of played cards from the engine's hand.
#include "support/cards.h"
#include "support/scripteddlg.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct PlayToBeat {
    int type;
    int count;
    int key;
    bool operator==(const PlayToBeat&) const = default;
};

constexpr PlayToBeat kNone{-1, 0, -1};

struct ValidateCase {
    const char* name;
    Row hand;
    Row play;
    PlayToBeat last;
    int passCount;
    int openingFlag;
    int code;
    // afterwards
    int passCountAfter;
    int bombsAfter;
    int rocketsAfter;
    PlayToBeat lastAfter;
};

void PutRow(int* dst, const Row& row) { std::copy(row.begin(), row.end(), dst); }

class Validate : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(Validate, CodeAndCounters) {
    const ValidateCase& c = GetParam();
    for (int seat = 0; seat < kSeats; ++seat) {
        CScriptedDlg dlg;
        dlg.m_nEngineSeat = seat;
        PutRow(dlg.m_aHand[seat], c.hand);
        PutRow(dlg.m_aPlay[seat], c.play);
        dlg.m_nLastType = c.last.type;
        dlg.m_nLastCount = c.last.count;
        dlg.m_nLastKey = c.last.key;
        dlg.m_nPassCount = c.passCount;
        dlg.m_nBombs = 0;
        dlg.m_nRockets = 0;

        EXPECT_EQ(dlg.ValidateEnginePlay(c.openingFlag), c.code) << "seat " << seat;
        EXPECT_EQ(dlg.m_nPassCount, c.passCountAfter);
        EXPECT_EQ(dlg.m_nBombs, c.bombsAfter);
        EXPECT_EQ(dlg.m_nRockets, c.rocketsAfter);
        EXPECT_EQ((PlayToBeat{dlg.m_nLastType, dlg.m_nLastCount, dlg.m_nLastKey}), c.lastAfter);
        EXPECT_TRUE(dlg.messages.isEmpty()); // the caller shows the error box, not the validation
    }
}

const Row kPass = EmptyRow();

INSTANTIATE_TEST_SUITE_P(
    Cases, Validate,
    ::testing::Values(
        // The opening lead: anything legal, never a pass.
        ValidateCase{"OpeningStraight", Faces("3 4 5 6 7 8"), Faces("3 4 5 6 7"), kNone, 0, 0, 0, 0, 0, 0,
                     kNone},
        ValidateCase{
            "OpeningIgnoresPlayToBeat", Faces("3 4 5"), Faces("3"), {4, 2, 9}, 0, 0, 0, 0, 0, 0, {4, 2, 9}},
        ValidateCase{"OpeningBomb", Faces("4444 5"), Faces("4444"), kNone, 0, 0, 0, 0, 1, 0, kNone},
        ValidateCase{"OpeningRocket", Faces("3 BJ RJ"), Faces("BJ RJ"), kNone, 0, 0, 0, 0, 0, 1, kNone},
        ValidateCase{"OpeningPass", Faces("3 4"), kPass, kNone, 0, 0, 6, 1, 0, 0, kNone},
        // Free lead after two passes.
        ValidateCase{"FreeLeadAnything", Faces("3 4 5 6 7 8"), Faces("3 4 5 6 7"), kNone, 2, 1, 0, 2, 0, 0,
                     kNone},
        ValidateCase{"FreeLeaderPasses", Faces("3 4"), kPass, kNone, 2, 1, 6, 3, 0, 0, kNone},
        // Passes in the middle of a trick.
        ValidateCase{"FirstPass", Faces("3 4"), kPass, {3, 1, 5}, 0, 1, 0, 1, 0, 0, {3, 1, 5}},
        ValidateCase{"SecondPassResetsPlayToBeat", Faces("3 4"), kPass, {3, 1, 5}, 1, 1, 0, 2, 0, 0, kNone},
        // Comparisons with the play to beat.
        ValidateCase{
            "RedJokerOnBlackJoker", Faces("RJ"), Faces("RJ"), {3, 1, 13}, 0, 1, 5, 0, 0, 0, {3, 1, 13}},
        ValidateCase{"TwoOnAce", Faces("2"), Faces("2"), {3, 1, 11}, 0, 1, 0, 0, 0, 0, {3, 1, 11}},
        ValidateCase{"EqualSingle", Faces("9"), Faces("9"), {3, 1, 6}, 0, 1, 5, 0, 0, 0, {3, 1, 6}},
        ValidateCase{"PairOnSingle", Faces("55"), Faces("55"), {3, 1, 0}, 0, 1, 3, 0, 0, 0, {3, 1, 0}},
        ValidateCase{"SixStraightOnFive",
                     Faces("4 5 6 7 8 9"),
                     Faces("4 5 6 7 8 9"),
                     {8, 5, 0},
                     0,
                     1,
                     4,
                     0,
                     0,
                     0,
                     {8, 5, 0}},
        ValidateCase{
            "HigherStraight", Faces("4 5 6 7 8"), Faces("4 5 6 7 8"), {8, 5, 0}, 0, 1, 0, 0, 0, 0, {8, 5, 0}},
        ValidateCase{
            "LowerStraight", Faces("3 4 5 6 7"), Faces("3 4 5 6 7"), {8, 5, 1}, 0, 1, 5, 0, 0, 0, {8, 5, 1}},
        ValidateCase{"TripleWithOneByTripleRank",
                     Faces("555 3"),
                     Faces("555 3"),
                     {6, 4, 4},
                     0,
                     1,
                     5,
                     0,
                     0,
                     0,
                     {6, 4, 4}},
        // Bombs and rockets.
        ValidateCase{"BombOnStraight", Faces("4444"), Faces("4444"), {8, 5, 7}, 0, 1, 0, 0, 1, 0, {8, 5, 7}},
        ValidateCase{
            "BombOnFourWithTwoPairs", Faces("4444"), Faces("4444"), {14, 8, 9}, 0, 1, 0, 0, 1, 0, {14, 8, 9}},
        ValidateCase{"BombOnLowerBomb", Faces("4444"), Faces("4444"), {2, 4, 0}, 0, 1, 0, 0, 1, 0, {2, 4, 0}},
        ValidateCase{"BombOnEqualRank", Faces("4444"), Faces("4444"), {2, 4, 1}, 0, 1, 5, 0, 0, 0, {2, 4, 1}},
        ValidateCase{
            "BombOnHigherBomb", Faces("4444"), Faces("4444"), {2, 4, 5}, 0, 1, 5, 0, 0, 0, {2, 4, 5}},
        ValidateCase{"BombAsFreeLead", Faces("4444"), Faces("4444"), kNone, 2, 1, 0, 2, 1, 0, kNone},
        ValidateCase{"FourWithTwoOnBomb",
                     Faces("5555 3 4"),
                     Faces("5555 3 4"),
                     {2, 4, 0},
                     0,
                     1,
                     3,
                     0,
                     0,
                     0,
                     {2, 4, 0}},
        ValidateCase{
            "RocketOnBomb", Faces("BJ RJ"), Faces("BJ RJ"), {2, 4, 12}, 0, 1, 0, 0, 0, 1, {2, 4, 12}},
        ValidateCase{
            "BombAfterRocket", Faces("4444"), Faces("4444"), {1, 2, 13}, 0, 1, 5, 0, 0, 0, {1, 2, 13}},
        ValidateCase{"SingleAfterRocket", Faces("2"), Faces("2"), {1, 2, 13}, 0, 1, 5, 0, 0, 0, {1, 2, 13}},
        ValidateCase{"PassAfterRocket", Faces("2"), kPass, {1, 2, 13}, 0, 1, 0, 1, 0, 0, {1, 2, 13}},
        // Not a play, not in the hand.
        ValidateCase{"NoHandType", Faces("3 5"), Faces("3 5"), kNone, 0, 0, 1, 0, 0, 0, kNone},
        ValidateCase{
            "NoHandTypeBeforeHandCheck", Faces("7"), Faces("3 5"), {3, 1, 0}, 0, 1, 1, 0, 0, 0, {3, 1, 0}},
        ValidateCase{"CardNotHeld", Codes({0, 4}), Codes({1}), {3, 1, 0}, 0, 1, 2, 0, 0, 0, {3, 1, 0}},
        ValidateCase{"CodeZeroNotHeld", Codes({1, 4}), Codes({0}), kNone, 0, 0, 2, 0, 0, 0, kNone},
        // The hand is looked at before a rocket is: a card not held after a rocket, and a rocket not held.
        ValidateCase{
            "CardNotHeldAfterRocket", Codes({0, 4}), Codes({1}), {1, 2, 13}, 0, 1, 2, 0, 0, 0, {1, 2, 13}},
        ValidateCase{"RocketNotHeld", Faces("BJ 3"), Faces("BJ RJ"), kNone, 0, 0, 2, 0, 0, 0, kNone},
        ValidateCase{
            "NoHandTypeAfterRocket", Faces("3 5"), Faces("3 5"), {1, 2, 13}, 0, 1, 1, 0, 0, 0, {1, 2, 13}},
        ValidateCase{"BombNotHeldIsNotCounted", Faces("444"), Faces("4444"), kNone, 0, 0, 2, 0, 0, 0, kNone},
        ValidateCase{
            "OneCardNamedTwice", Codes({9, 5}), Codes({5, 5}), {4, 2, 0}, 0, 1, 2, 0, 0, 0, {4, 2, 0}},
        ValidateCase{"TwoCardsOfOneRankHeld",
                     Codes({9, 5, 4}),
                     Codes({5, 4}),
                     {4, 2, 0},
                     0,
                     1,
                     0,
                     0,
                     0,
                     0,
                     {4, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RemoveCase {
    const char* name;
    Row hand;
    Row play;
    Row handAfter;
};

class Remove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(Remove, TakesPlayedCardsFromTheHand) {
    const RemoveCase& c = GetParam();
    CScriptedDlg dlg;
    dlg.m_nEngineSeat = 2;
    PutRow(dlg.m_aHand[2], c.hand);
    PutRow(dlg.m_aPlay[2], c.play);
    dlg.RemoveEnginePlay();
    EXPECT_EQ(std::vector<int>(dlg.m_aHand[2], dlg.m_aHand[2] + kRowSlots),
              std::vector<int>(c.handAfter.begin(), c.handAfter.end()));
    EXPECT_EQ(std::vector<int>(dlg.m_aPlay[2], dlg.m_aPlay[2] + kRowSlots),
              std::vector<int>(c.play.begin(), c.play.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Remove,
    ::testing::Values(
        RemoveCase{"LeavesHoles", Codes({40, 30, 20, 7, 3}), Codes({30, 7}), Codes({40, -1, 20, -1, 3})},
        RemoveCase{"StopsAtCardNotHeld", Codes({50, 7, 3}), Codes({50, 20, 7}), Codes({-1, 7, 3})},
        RemoveCase{"PassRemovesNothing", Codes({50, 7, 3}), EmptyRow(), Codes({50, 7, 3})},
        RemoveCase{"RepeatedCodeOnce", Codes({9, 5}), Codes({5, 5}), Codes({9, -1})},
        RemoveCase{"WholeHand", Codes({53, 52}), Codes({52, 53}), EmptyRow()}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
