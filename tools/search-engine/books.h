// The search engine's books: what one seat knows of a deal from the lines it heard. Its own cards, the
// bids, the declarer and the leftover cards, every seat's plays and passes, who leads; from them the
// cards still hidden from it and how many each other seat holds. The play is kept on the deal model
// itself, stepped with the relayed plays and passes as the console steps it, so the play to beat, the
// passes, bombs, rocket and springs are the referee's own; a sample fills in the hidden cards.
#pragma once

#include "rules/deal.h"
#include "tools/search-engine/random.h"

class CSearchBooks {
public:
    CSearchBooks();

    // ---- What the lines tell ------------------------------------------------------------------
    // A new deal: `seat`'s cards are `hand` (a row, up to 17 cards).
    void StartDeal(int seat, const int* hand);
    // A bid of 0..3 by any seat, this one's own included.
    void NoteBid(int seat, int bid);
    // The auction is over: `declarer` takes the 3 `leftover` codes and leads.
    void StartPlay(int declarer, const int* leftover);
    // A play (a row, its cards before the first -1) or a pass (all -1) of any seat, this one's own
    // included. Cards the seat is not known to hold are taken as hidden cards it held.
    void NotePlay(int seat, const int* play);

    // ---- What the books say -------------------------------------------------------------------
    int Seat() const { return m_nSeat; }
    // Own cards, in hand order.
    const int* Hand() const { return m_deal.m_aHand[m_nSeat]; }
    bool InPlay() const { return m_deal.Phase() == kPhasePlay; }
    int Declarer() const { return m_deal.m_auction.m_nDeclarer; }
    // The highest bid heard so far; -1 before any.
    int HighBid() const { return m_nHighBid; }
    // Cards `seat` still holds.
    int CardsLeft(int seat) const { return m_aCardsLeft[seat]; }
    // True for a card another seat (or, in the auction, the leftover) holds where this seat cannot see.
    bool IsHidden(int card) const { return m_aHidden[card]; }
    int HiddenCount() const { return m_nHidden; }
    // Cards of `seat` the books know nothing of: what a sample draws for it from the hidden cards.
    int UnknownCards(int seat) const;
    // The deal as this seat sees it: its own cards, the cards it knows another seat holds (the leftover
    // cards in the declarer's hand until played), and the play as it went.
    const CDeal& Deal() const { return m_deal; }

    // ---- Samples of the hidden cards ----------------------------------------------------------
    // In the play: every seat's cards now, consistent with everything heard: own cards as they are,
    // each other seat's known cards and as many hidden cards, drawn at random, as it has left. Every
    // such deal is equally likely.
    void SampleHands(CRandom& random, int (*hands)[kRowSlots]) const;
    // In the auction: the other seats' 17 cards and the 3 leftover cards, drawn from the hidden cards.
    void SampleDeal(CRandom& random, int (*hands)[kRowSlots], int* leftover) const;

private:
    void CountHidden();

    CDeal m_deal;
    int m_nSeat = 1;
    int m_nHighBid = -1;
    int m_aCardsLeft[kSeats] = {};
    bool m_aGone[kPackSize] = {};   // played, by any seat
    bool m_aHidden[kPackSize] = {}; // not own, not played, not known to be in another hand
    int m_aHiddenCards[kPackSize] = {};
    int m_nHidden = 0;
};
