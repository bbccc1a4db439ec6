// Validation of the engine's plays: the code for each situation and its effect on the counters.
#include "support/cards.h"
#include "support/dealsteps.h"
#include "support/scripteddlg.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The play to beat as the counters hold it after validation: type code, card count and key. The
// defaulted equality lets one EXPECT_EQ compare all three against m_nLastType, m_nLastCount and
// m_nLastKey.
struct PlayToBeat {
    int type;
    int count;
    // In the cases below the key is a rank index counting 3 as 0. For most types it is the
    // deciding group's rank, and for a straight its lowest card's rank: QQ gives 9, T J Q K A
    // gives 7, and the rocket gives 13.
    int key;
    bool operator==(const PlayToBeat&) const = default;
};

// No play to beat: type -1, no cards and key -1. The counters read this when nothing was relayed,
// and a second pass in a row resets them to it.
constexpr PlayToBeat kNone{-1, 0, -1};

struct ValidateCase {
    const char* name;
    // Cards dealt to the engine; the other seats get none. The answer is checked code by code
    // against this hand. Naming code 5 twice with one 5 held gives 2, while codes 4 and 5, which
    // share a rank, pass as a pair of 4s.
    Row hand;
    Row play;
    Row last; // the play to beat, relayed by the seat after the engine's; empty for none
    // Passes relayed after the other seat's play. When there is nothing to beat, a lone 3 is
    // relayed first so that the passes follow a play.
    int passCount;
    // Handed straight to ValidateEnginePlay. It is 0 in the opening-lead cases, where a relayed
    // play to beat is ignored and a pass gets 6, and 1 in every other case.
    int openingFlag;
    // Going by the case names: 0 accepts, 1 means no hand type, 2 a card not held, 3 a different
    // type, 4 a different count, 5 a play that is not higher, and 6 a pass where the engine must
    // lead.
    int code;
    // afterwards
    int passCountAfter;
    // Changes, not totals: only an accepted bomb adds one. BombNotHeldIsNotCounted rejects 4444
    // with code 2 and leaves the count alone.
    int bombsAfter;
    int rocketsAfter;
    // An accepted play leaves the relayed play to beat in place, as HigherStraight keeps {8, 5,
    // 0}. Only a second pass clears it to kNone.
    PlayToBeat lastAfter;
};

class Validate : public ::testing::TestWithParam<ValidateCase> {};

// The engine declares with `hand`; the seat after it plays the play to beat and passes `passCount`
// times (after a play, so that two passes leave no play to beat), and the engine answers `play`.
TEST_P(Validate, CodeAndCounters) {
    const ValidateCase& c = GetParam();
    // Each seat takes a turn as the engine, each with a fresh dialog, so every case is checked
    // from all seat positions.
    for (int seat = 0; seat < kSeats; ++seat) {
        CScriptedDlg dlg;
        dlg.m_nEngineSeat = seat;
        std::vector<Row> hands(kSeats, EmptyRow());
        hands[seat] = c.hand;
        DealHands(dlg.m_deal, hands);
        // Winning at the top bid makes the engine the declarer, so the trick is its to answer or
        // lead.
        WinAuction(dlg.m_deal, seat, kTopBid);
        // The seat after the engine relays the play to beat and the passes.
        const int other = NextSeat(seat);
        // FreeLeadAnything relays a 3 and then two passes, so the engine leads freely, the pass
        // count reads 2, and the play to beat is kNone.
        if (c.last[0] >= 0 || c.passCount > 0)
            dlg.m_deal.RelayPlay(other, (c.last[0] >= 0 ? c.last : Faces("3")).data());
        for (int pass = 0; pass < c.passCount; ++pass)
            dlg.m_deal.RelayPass(other);
        dlg.m_deal.ShowAnswer(seat, c.play.data());
        // The counters are read after the relays, because a relayed bomb or rocket may already
        // have moved them. Comparing differences isolates what the validation itself changed.
        const int bombs = dlg.m_nBombs;
        const int rockets = dlg.m_nRockets;

        EXPECT_EQ(dlg.ValidateEnginePlay(c.openingFlag), c.code) << "seat " << seat;
        EXPECT_EQ(dlg.m_nPassCount, c.passCountAfter);
        EXPECT_EQ(dlg.m_nBombs - bombs, c.bombsAfter);
        EXPECT_EQ(dlg.m_nRockets - rockets, c.rocketsAfter);
        // The parentheses keep the braced initializer's commas from splitting the macro's
        // arguments.
        EXPECT_EQ((PlayToBeat{dlg.m_nLastType, dlg.m_nLastCount, dlg.m_nLastKey}), c.lastAfter);
        EXPECT_TRUE(dlg.messages.isEmpty()); // the caller shows the error box, not the validation
    }
}

// Both are empty rows. kPass stands for an answer that passes, and kNoPlay for a case with nothing
// relayed to beat.
const Row kPass = EmptyRow();
const Row kNoPlay = EmptyRow();

// The later groups fix the order of the checks. An illegal shape gets 1 even when its cards are
// not held (NoHandTypeBeforeHandCheck). A card not held gets 2 even after a rocket, where any held
// play gets 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validate,
    ::testing::Values(
        // The opening lead: anything legal, never a pass.
        ValidateCase{"OpeningStraight", Faces("3 4 5 6 7 8"), Faces("3 4 5 6 7"), kNoPlay, 0, 0, 0, 0, 0, 0,
                     kNone},
        ValidateCase{
            "OpeningIgnoresPlayToBeat", Faces("3 4 5"), Faces("3"), Faces("QQ"), 0, 0, 0, 0, 0, 0, {4, 2, 9}},
        ValidateCase{"OpeningBomb", Faces("4444 5"), Faces("4444"), kNoPlay, 0, 0, 0, 0, 1, 0, kNone},
        ValidateCase{"OpeningRocket", Faces("3 BJ RJ"), Faces("BJ RJ"), kNoPlay, 0, 0, 0, 0, 0, 1, kNone},
        ValidateCase{"OpeningPass", Faces("3 4"), kPass, kNoPlay, 0, 0, 6, 1, 0, 0, kNone},
        // Free lead after two passes.
        ValidateCase{"FreeLeadAnything", Faces("3 4 5 6 7 8"), Faces("3 4 5 6 7"), kNoPlay, 2, 1, 0, 2, 0, 0,
                     kNone},
        ValidateCase{"FreeLeaderPasses", Faces("3 4"), kPass, kNoPlay, 2, 1, 6, 3, 0, 0, kNone},
        // Passes in the middle of a trick.
        ValidateCase{"FirstPass", Faces("3 4"), kPass, Faces("8"), 0, 1, 0, 1, 0, 0, {3, 1, 5}},
        ValidateCase{"SecondPassResetsPlayToBeat", Faces("3 4"), kPass, Faces("8"), 1, 1, 0, 2, 0, 0, kNone},
        // Comparisons with the play to beat.
        ValidateCase{
            "RedJokerOnBlackJoker", Faces("RJ"), Faces("RJ"), Faces("BJ"), 0, 1, 5, 0, 0, 0, {3, 1, 13}},
        ValidateCase{"TwoOnAce", Faces("2"), Faces("2"), Faces("A"), 0, 1, 0, 0, 0, 0, {3, 1, 11}},
        ValidateCase{"EqualSingle", Faces("9"), Faces("9"), Faces("9"), 0, 1, 5, 0, 0, 0, {3, 1, 6}},
        ValidateCase{"PairOnSingle", Faces("55"), Faces("55"), Faces("3"), 0, 1, 3, 0, 0, 0, {3, 1, 0}},
        ValidateCase{"SixStraightOnFive",
                     Faces("4 5 6 7 8 9"),
                     Faces("4 5 6 7 8 9"),
                     Faces("3 4 5 6 7"),
                     0,
                     1,
                     4,
                     0,
                     0,
                     0,
                     {8, 5, 0}},
        ValidateCase{"HigherStraight",
                     Faces("4 5 6 7 8"),
                     Faces("4 5 6 7 8"),
                     Faces("3 4 5 6 7"),
                     0,
                     1,
                     0,
                     0,
                     0,
                     0,
                     {8, 5, 0}},
        ValidateCase{"LowerStraight",
                     Faces("3 4 5 6 7"),
                     Faces("3 4 5 6 7"),
                     Faces("4 5 6 7 8"),
                     0,
                     1,
                     5,
                     0,
                     0,
                     0,
                     {8, 5, 1}},
        ValidateCase{"TripleWithOneByTripleRank",
                     Faces("555 3"),
                     Faces("555 3"),
                     Faces("777 3"),
                     0,
                     1,
                     5,
                     0,
                     0,
                     0,
                     {6, 4, 4}},
        // Bombs and rockets.
        ValidateCase{
            "BombOnStraight", Faces("4444"), Faces("4444"), Faces("T J Q K A"), 0, 1, 0, 0, 1, 0, {8, 5, 7}},
        ValidateCase{"BombOnFourWithTwoPairs",
                     Faces("4444"),
                     Faces("4444"),
                     Faces("QQQQ 33 44"),
                     0,
                     1,
                     0,
                     0,
                     1,
                     0,
                     {14, 8, 9}},
        ValidateCase{
            "BombOnLowerBomb", Faces("4444"), Faces("4444"), Faces("3333"), 0, 1, 0, 0, 1, 0, {2, 4, 0}},
        ValidateCase{
            "BombOnEqualRank", Faces("4444"), Faces("4444"), Faces("4444"), 0, 1, 5, 0, 0, 0, {2, 4, 1}},
        ValidateCase{
            "BombOnHigherBomb", Faces("4444"), Faces("4444"), Faces("8888"), 0, 1, 5, 0, 0, 0, {2, 4, 5}},
        ValidateCase{"BombAsFreeLead", Faces("4444"), Faces("4444"), kNoPlay, 2, 1, 0, 2, 1, 0, kNone},
        ValidateCase{"FourWithTwoOnBomb",
                     Faces("5555 3 4"),
                     Faces("5555 3 4"),
                     Faces("3333"),
                     0,
                     1,
                     3,
                     0,
                     0,
                     0,
                     {2, 4, 0}},
        ValidateCase{
            "RocketOnBomb", Faces("BJ RJ"), Faces("BJ RJ"), Faces("2222"), 0, 1, 0, 0, 0, 1, {2, 4, 12}},
        ValidateCase{
            "BombAfterRocket", Faces("4444"), Faces("4444"), Faces("BJ RJ"), 0, 1, 5, 0, 0, 0, {1, 2, 13}},
        ValidateCase{
            "SingleAfterRocket", Faces("2"), Faces("2"), Faces("BJ RJ"), 0, 1, 5, 0, 0, 0, {1, 2, 13}},
        ValidateCase{"PassAfterRocket", Faces("2"), kPass, Faces("BJ RJ"), 0, 1, 0, 1, 0, 0, {1, 2, 13}},
        // Not a play, not in the hand.
        ValidateCase{"NoHandType", Faces("3 5"), Faces("3 5"), kNoPlay, 0, 0, 1, 0, 0, 0, kNone},
        ValidateCase{
            "NoHandTypeBeforeHandCheck", Faces("7"), Faces("3 5"), Faces("3"), 0, 1, 1, 0, 0, 0, {3, 1, 0}},
        ValidateCase{"CardNotHeld", Codes({0, 4}), Codes({1}), Faces("3"), 0, 1, 2, 0, 0, 0, {3, 1, 0}},
        ValidateCase{"CodeZeroNotHeld", Codes({1, 4}), Codes({0}), kNoPlay, 0, 0, 2, 0, 0, 0, kNone},
        // The hand is looked at before a rocket is: a card not held after a rocket, and a rocket not held.
        ValidateCase{"CardNotHeldAfterRocket",
                     Codes({0, 4}),
                     Codes({1}),
                     Faces("BJ RJ"),
                     0,
                     1,
                     2,
                     0,
                     0,
                     0,
                     {1, 2, 13}},
        ValidateCase{"RocketNotHeld", Faces("BJ 3"), Faces("BJ RJ"), kNoPlay, 0, 0, 2, 0, 0, 0, kNone},
        ValidateCase{"NoHandTypeAfterRocket",
                     Faces("3 5"),
                     Faces("3 5"),
                     Faces("BJ RJ"),
                     0,
                     1,
                     1,
                     0,
                     0,
                     0,
                     {1, 2, 13}},
        ValidateCase{"BombNotHeldIsNotCounted", Faces("444"), Faces("4444"), kNoPlay, 0, 0, 2, 0, 0, 0,
                     kNone},
        ValidateCase{
            "OneCardNamedTwice", Codes({9, 5}), Codes({5, 5}), Faces("33"), 0, 1, 2, 0, 0, 0, {4, 2, 0}},
        ValidateCase{"TwoCardsOfOneRankHeld",
                     Codes({9, 5, 4}),
                     Codes({5, 4}),
                     Faces("33"),
                     0,
                     1,
                     0,
                     0,
                     0,
                     0,
                     {4, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
