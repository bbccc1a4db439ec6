// The rules of a deal at the table: seats, the auction, the play to beat with the validation of a play,
// the spring counters and the scoring. Shared by the console, which referees one engine, and the
// unattended table, which referees every seat. Standard library only; small integer results, no heap.
#pragma once

#include "rules/rules.h"

inline constexpr int kTopBid = 3; // a bid of 3 ends the auction at once
inline constexpr int kAuctionBids = 3;

// Seats follow each other 0 -> 1 -> 2 -> 0, in the auction and in the play.
inline int NextSeat(int seat) { return (seat + 1) % kSeats; }
// West bids first in deals 1, 4, 7, South in 2, 5, 8, East in 3, 6, 9.
inline int FirstBidder(int game) { return (game - 1) % kSeats; }

// ---- The auction -------------------------------------------------------------------------------------

struct CAuction {
    int m_nBids = 0;      // bids counted
    int m_nZeroBids = 0;  // zero bids counted
    int m_nHighBid = -1;  // highest bid so far, -1 while there is none
    int m_nDeclarer = -1; // the seat that made it first, -1 while there is none
};

// Only a strictly higher bid takes the lead: on equal bids the earlier bidder keeps it.
void RecordBid(int bid, int seat, CAuction& auction);

enum BidOutcome : int {
    kAuctionGoesOn, // the next seat bids
    kAuctionWon,    // m_nDeclarer is the declarer
    kAuctionVoid,   // three zero bids: the deal is void
};
// Counts a bid of 0..3: a bid of 3 wins at once, three zero bids void the deal, and otherwise the auction
// is over after three bids.
BidOutcome CountBid(int bid, int seat, CAuction& auction);

// ---- The play to beat and the validation of a play ----------------------------------------------------

struct CPlayToBeat {
    int m_nLastType = -1; // hand type of the last play that was not a pass; -1 when there is none
    int m_nLastCount = 0; // its number of cards
    int m_nLastKey = -1;  // its key rank
    int m_nPassCount = 0; // passes since then
    int m_nBombs = 0;     // bombs played in the deal
    int m_nRockets = 0;   // 1 once a rocket has been played in the deal
};

// Validation codes of a play.
enum PlayCheck : int {
    kPlayAccepted = 0,
    kPlayNotAHand = 1,   // the cards form no hand type
    kPlayNotInHand = 2,  // a card of the play is not in the hand
    kPlayWrongType = 3,  // the hand type differs from the play to beat
    kPlayWrongCount = 4, // the number of cards differs from the play to beat
    kPlayTooLow = 5,     // it does not beat the play to beat
    kPlayBadPass = 6,    // a pass where none is allowed: the opening lead, or the third pass in a row
};

// Checks `play` against the rules, `hand` and the play to beat; `openingFlag` is 0 for the declarer's
// opening lead (free, but no pass) and 1 otherwise. Counts rockets, accepted bombs and passes into
// `state` and resets the play to beat at the second pass; it never records the play as the play to beat.
int ValidatePlay(const int* play, const int* hand, int openingFlag, CPlayToBeat& state);
// Empties the hand slots of the played cards, stopping at the terminator or at the first card the hand
// does not hold; a repeated code is removed once.
void RemovePlayedCards(const int* play, int* hand);

// The play to beat becomes `play` and the pass count 0; `type`, where given, is its hand type.
void RecordPlayToBeat(const int* play, CPlayToBeat& state);
void RecordPlayToBeat(const int* play, int type, CPlayToBeat& state);
// No play to beat: the next player leads freely.
void ResetPlayToBeat(CPlayToBeat& state);
// A pass that is not validated: two in a row reset the play to beat; returns the new pass count.
int CountPass(CPlayToBeat& state);

// ---- Springs and scoring ---------------------------------------------------------------------------

inline constexpr int kDeclarerSpringStart = 2; // lowered by each play of the declarer, not below 0
inline constexpr int kDefenderSpringStart = 1; // lowered by each play of a defender, not below 0

void LowerSpring(int seat, int declarer, int& declarerSpring, int& defenderSpring);

// bid x (bombs + 1) x (rocket + 1) x (both spring counters + 1).
int DealUnit(int highBid, int bombs, int rockets, int declarerSpring, int defenderSpring);
// What a finished deal brings `seat`: the declarer wins or loses 200 units, each defender 100, so the
// three seats' scores sum to zero. `outSeat` is the seat whose hand ran out.
int DealScore(int seat, int outSeat, int declarer, int unit);

inline constexpr int kOwnTimeoutPenalty = -700; // a seat that timed out
inline constexpr int kOtherTimeoutBonus = 350;  // each seat that did not
// What a timeout of `timedOutSeat` (a bid, or a play of any seat but the console's West) brings `seat`.
inline int TimeoutScore(int seat, int timedOutSeat) {
    return seat == timedOutSeat ? kOwnTimeoutPenalty : kOtherTimeoutBonus;
}

// What West's play timeout brings `seat`, weighed by the deal without the spring term, as the console
// books it: West loses 200 units as declarer and 300 as a defender; another seat gains 200 as declarer
// and 100 as a defender. The unit is bid x (bombs + 1) x (rocket + 1).
int WestPlayTimeoutScore(int seat, int declarer, int highBid, int bombs, int rockets);

// True when no slot of the hand holds a card.
inline bool HandIsEmpty(const int* hand) { return CountCards(hand) == 0; }
