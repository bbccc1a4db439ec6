// The card rules: card codes, card rows, the hand classifier and the key order of a play.
//
// A card is an int 0..53; its rank is code / 4 (3 up to 2 are ranks 0..12, both jokers rank 13).
// A card row is 21 int slots holding codes or -1; the cards of a row are the slots before its first
// negative slot (the terminator). Everything here works on copies or on the caller's row in place,
// allocates nothing and reports by small integer results.
#pragma once

inline constexpr int kSeats = 3;                           // 0 West (left), 1 South (bottom), 2 East (right)
inline constexpr int kHandCards = 17;                      // cards dealt to each seat
inline constexpr int kLeftoverCards = 3;                   // the declarer takes them after the auction
inline constexpr int kLeftoverFirst = kSeats * kHandCards; // their first position in a deal's 54 codes
inline constexpr int kRowSlots = 21;                       // slots of a card row
inline constexpr int kMaxCards = kHandCards + kLeftoverCards; // slot 20 of a hand is always empty
inline constexpr int kEmpty = -1;                             // the empty slot, and a pass in a play row
inline constexpr int kPackSize = 54;                          // card codes 0..53
inline constexpr int kBlackJoker = 52;
inline constexpr int kRedJoker = 53;
inline constexpr int kFirstTwo = 48; // lowest code of rank 12 (face 2): straights and runs stay below it
inline constexpr int kRanks = 14;    // 3..2 are ranks 0..12, both jokers rank 13
inline constexpr int kJokerRank = 13;
inline constexpr int kTwoRank = 12;
inline constexpr int kAceRank = 11; // straights and pair runs end at the ace; triple runs may reach the 2
// The shortest runs of consecutive ranks: a straight of single cards, a run of pairs, a run of triples.
inline constexpr int kMinStraight = 5;
inline constexpr int kMinPairRun = 3;
inline constexpr int kMinTripleRun = 2;

// Hand types, the result of ClassifyHand.
enum HandType : int {
    kNoRow = -2,
    kIllegal = -1,
    kPass = 0,
    kRocket = 1,
    kBomb = 2,
    kSingle = 3,
    kPair = 4,
    kTriple = 5,
    kTripleWithOne = 6,
    kTripleWithPair = 7,
    kStraight = 8,
    kPairRun = 9,
    kTripleRun = 10,
    kTripleRunSingleWings = 11,
    kTripleRunPairWings = 12,
    kFourWithTwoSingles = 13,
    kFourWithTwoPairs = 14,
};

// Rank of a code by truncating division; an empty slot (-1) has rank 0, which the key rank of a pass
// relies on.
inline int CardRank(int code) { return code / 4; }

// All 21 slots empty: no cards, or a pass.
void ClearRow(int* row);

// Empties every slot after the row's cards (the slots before its first negative one): a play read from an
// engine's reply holds nothing behind its terminator, so "-5,7,8" is a pass and "3,-1,7" the single 3.
void ClearAfterCards(int* row);

// Number of non-negative slots among all 21, wherever they stand.
int CountCards(const int* row);

// Hand order: all 21 slots by value, largest first, so the cards fill the first slots and -1 comes last.
void SortHandOrder(int* row);

// Sorts the cards before the terminator into ascending code order; the terminator and every slot after it
// keep their values.
void SortAscending(int* row);

// Canonical group order: groups of four, three, two, then single cards; groups of one size in ascending
// rank, each group's cards in ascending code order. Writes -1 after the last card and leaves later slots
// alone. A group of more than four cards, which only a repeated code can make, comes before the fours.
void OrderByGroups(int* row);

// Rank of the key card: slot 0 of a copy of the row after OrderByGroups (0 for an empty row).
int KeyRank(const int* row);

// Hand type of the cards of a row, -1 when they form no legal play, 0 for a pass, -2 for a null row.
int ClassifyHand(const int* row);
