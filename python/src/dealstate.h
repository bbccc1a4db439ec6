// What the Python binding keeps beside the deal model: the steps a deal has taken, the cards each seat has
// played, what one seat knows of a deal, and the observation vector a policy reads. The rules stay in the
// deal model; everything here only remembers and encodes what its steps did.
#pragma once

#include "rules/deal.h"

#include <vector>

// One step of a deal: a bid (m_nBid 0..3) or a play (m_nBid -1; m_aCards the cards, all -1 for a pass).
struct CDealStep {
    int m_nSeat = -1;
    int m_nBid = -1;
    int m_aCards[kRowSlots];

    bool IsBid() const { return m_nBid >= 0; }
};

// The cards each seat has played so far, which every seat at the table has seen.
struct CPlayedCards {
    bool m_aPlayed[kSeats][kPackSize] = {};

    void Clear();
    void Note(int seat, const int* row);
};

// A deal in progress as the Python Deal holds it: the deal model, the cards as dealt, the steps taken and
// the cards played. Every step is the deal model's own; a refused one changes nothing here either.
class CDealInPlay {
public:
    // Deals the 54 codes in the deal set's order, `firstBidder` bidding first.
    void Start(const int* cards, int firstBidder);
    // CDeal::Bid and CDeal::Play, each noted when taken.
    int Bid(int bid);
    int Play(const int* row);
    // Notes a step the deal model has already taken (a record's replay).
    void NoteStep(int seat, int bid, const int* row);

    CDeal m_deal;
    int m_aDealt[kPackSize] = {};
    int m_nFirstBidder = 0;
    std::vector<CDealStep> m_vSteps;
    CPlayedCards m_played;
};

// What one seat knows of a deal: its own hand, every bid and play at the table, the leftover cards once
// they are handed over, and how many cards each seat holds. The other seats' hands stay empty in its
// deal model, and their steps are taken with the model's unchecked relaying steps, as the console relays
// an operator's: the table has checked them already. The seat's own steps are checked. A protocol engine
// hears the same steps line by line, so an engine and a deal's view of the same seat know the same.
class CSeatView {
public:
    // A deal starts with the seat's 17 cards; `firstBidder` is -1 when not known.
    void Start(int seat, const int* hand, int firstBidder);
    // Another seat's bid, as the table relays it; outside the auction it is ignored.
    void HearBid(int seat, int bid);
    // The auction is over: `declarer` takes `cards`, the three leftover cards, and leads.
    void HearLeftover(int declarer, const int* cards);
    // Another seat's play or pass (all -1), as the table relays it; outside the play it is ignored.
    void HearPlay(int seat, const int* row);
    // The seat is asked for a bid or a play: the turn is its own.
    void TakeTurn();
    // The seat's own steps, checked by the deal model: kStepRefused or a validation code when refused,
    // with nothing changed.
    int OwnBid(int bid);
    int OwnPlay(const int* row);

    int CardsLeft(int seat) const { return m_aCardsLeft[seat]; }
    bool LeftoverKnown() const { return m_bLeftoverKnown; }

    CDeal m_deal;
    int m_nSeat = 0;
    int m_nFirstBidder = -1; // -1 until told, or until the first bid is heard or asked for
    std::vector<CDealStep> m_vSteps;
    CPlayedCards m_played;

private:
    void NoteStep(int seat, int bid, const int* row);

    int m_aCardsLeft[kSeats] = {};
    bool m_bLeftoverKnown = false;
};

// The view of `seat` after the steps `deal` has taken: what that seat's engine would know.
void ViewOfSeat(const CDealInPlay& deal, int seat, CSeatView& view);

// ---- The observation -----------------------------------------------------------------------------------

// One part of the observation vector: its name, first slot and length.
struct CObservationPart {
    const char* m_szName;
    int m_nStart;
    int m_nLength;
};
// The first slot of each part. Seats are counted from the observing seat (0 itself, 1 the seat after it,
// 2 the seat after that), except in kObsSeat, which names the observer's own seat.
enum ObservationStart : int {
    kObsHand = 0,                                     // the cards it holds, one slot a code
    kObsPlayed = kObsHand + kPackSize,                // the cards each seat has played
    kObsToBeat = kObsPlayed + kSeats * kPackSize,     // the cards of the play to beat
    kObsLeftover = kObsToBeat + kPackSize,            // the leftover cards, once handed over
    kObsBids = kObsLeftover + kPackSize,              // each seat's bid: none, 0, 1, 2, 3
    kObsDeclarer = kObsBids + kSeats * (kTopBid + 2), // once the auction is won
    kObsToBeatSeat = kObsDeclarer + kSeats,
    kObsToAct = kObsToBeatSeat + kSeats,
    kObsFirstBidder = kObsToAct + kSeats,
    kObsSeat = kObsFirstBidder + kSeats,
    kObsPhase = kObsSeat + kSeats, // auction, play, over, void
    kObsCardsLeft = kObsPhase + 4,
    kObsHighBid = kObsCardsLeft + kSeats,
    kObsBombs = kObsHighBid + 1,
    kObsRocket = kObsBombs + 1,
    kObsSprings = kObsRocket + 1, // the declarer's counter, the defenders'
    kObsPasses = kObsSprings + 2,
    kObsFreeLead = kObsPasses + 1,
    kObservationSize = kObsFreeLead + 1,
};
// The parts in their order.
extern const CObservationPart kObservationParts[];
extern const int kObservationPartCount;

// What `seat` sees of `deal`: its own hand, the cards `played` by each seat, `cardsLeft` to each, the
// public counters. `deal` needs only the seat's own hand; the others are read from `played` and
// `cardsLeft`. `firstBidder` is -1 when not known yet. Writes kObservationSize ints into `out`: ones and
// zeros for cards and seats, counts for the counters.
void ObserveSeat(const CDeal& deal, int seat, const CPlayedCards& played, const int* cardsLeft,
                 int firstBidder, int* out);
// The observation of `seat` in a deal in progress.
void ObserveDeal(const CDealInPlay& deal, int seat, int* out);
void ObserveView(const CSeatView& view, int* out);
