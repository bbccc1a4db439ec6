// What one seat knows of a deal from what it has heard: its own hand, the bids, the declarer and the
// leftover cards it took, every seat's plays and passes, how many cards each seat holds, the play to beat,
// and from these the cards still hidden from it. It is kept on a deal model of its own, stepped as the
// table's lines tell: the other seats' steps with the model's unchecked relaying steps (the table has
// checked them already), the seat's own with its checked ones. Every engine here and the Python binding
// keep their seat's knowledge in this one class. Standard library only, fixed rows, no heap.
#pragma once

#include "rules/deal.h"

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
    // The cards of `row` before its first -1, as played by `seat`.
    void Note(int seat, const int* row);
    // Played by any seat.
    bool Gone(int card) const;
};

class CSeatView {
public:
    // The most steps a view lists: a deal takes at most 3 bids, 54 plays and two passes after each play.
    // A table that says more is still followed, but its steps beyond these are not listed.
    static constexpr int kMaxSteps = 256;

    CSeatView();

    // ---- What the table says ------------------------------------------------------------------
    // A deal starts with `seat`'s cards, `hand` (a row: its codes before the first -1, at most 17; a value
    // that is no card code, or a code twice, is left out); `firstBidder` is -1 when not known.
    void Start(int seat, const int* hand, int firstBidder = -1);
    // Another seat's bid, as the table relays it; outside the auction, or no bid 0..3, it is ignored.
    void HearBid(int seat, int bid);
    // The auction is over: `declarer` takes the 3 leftover `cards` and leads. Heard once a deal; a card
    // already known elsewhere is not given to the declarer again.
    void HearLeftover(int declarer, const int* cards);
    // Another seat's play (a row, its cards before the first -1) or pass (all -1), as the table relays
    // it; outside the play, or a play the table says this seat made, it is ignored. A card already played
    // or given twice is left out.
    void HearPlay(int seat, const int* row);
    // The seat is asked for a bid or a play: the turn is its own.
    void TakeTurn();
    // The seat's own steps, checked by the deal model: kStepRefused or a validation code when refused,
    // with nothing changed.
    int OwnBid(int bid);
    int OwnPlay(const int* row);
    // The seat's own play or pass as it answered it, taken as the others' are, unchecked: for an engine
    // that chooses among the legal plays, whose answer the table relays to the others as it is.
    void PlayedOwn(const int* row);

    // ---- What the seat knows ------------------------------------------------------------------
    int Seat() const { return m_nSeat; }
    // Its own cards, in hand order.
    const int* Hand() const { return m_deal.Hand(m_nSeat); }
    // The deal as this seat sees it: its own cards, the cards it knows another seat holds (the leftover
    // cards in the declarer's hand until played), the auction and the play as they went.
    const CDeal& Deal() const { return m_deal; }
    // The seat that bid first; -1 until told, or until the first bid is heard or asked for.
    int FirstBidder() const { return m_nFirstBidder; }
    // The highest bid heard, its own included, a 0 counted too; -1 before any.
    int HighBidHeard() const { return m_deal.HighestBidMade(); }
    bool LeftoverKnown() const { return m_bLeftoverKnown; }
    // Cards `seat` still holds.
    int CardsLeft(int seat) const { return m_aCardsLeft[seat]; }
    const CPlayedCards& Played() const { return m_played; }
    // The steps heard and made, in order (at most kMaxSteps).
    int StepCount() const { return m_nSteps; }
    const CDealStep& Step(int i) const { return m_aSteps[i]; }

    // True for a card another seat (or, in the auction, the leftover) holds where this seat cannot see.
    // Counted when first asked after a step: an engine that never asks pays nothing for it.
    bool IsHidden(int card) const { return CountHidden(), m_aHidden[card]; }
    int HiddenCount() const { return CountHidden(), m_nHidden; }
    // The hidden cards, in code order.
    const int* HiddenCards() const { return CountHidden(), m_aHiddenCards; }
    // Cards of `seat` the view knows nothing of: how many of the hidden cards it holds.
    int UnknownCards(int seat) const;

private:
    void NoteStep(int seat, int bid, const int* row);
    // A play or pass of `seat` relayed unchecked, the turn passed on or the deal over.
    void Relay(int seat, const int* row);
    void CountHidden() const;

    CDeal m_deal;
    int m_nSeat = 1;
    int m_nFirstBidder = -1;
    int m_aCardsLeft[kSeats] = {};
    bool m_bLeftoverKnown = false;
    CPlayedCards m_played;
    CDealStep m_aSteps[kMaxSteps];
    int m_nSteps = 0;
    mutable bool m_bCounted = false;        // the hidden cards below are counted since the last step
    mutable bool m_aHidden[kPackSize] = {}; // not own, not played, not known to be in another hand
    mutable int m_aHiddenCards[kPackSize] = {};
    mutable int m_nHidden = 0;
};
