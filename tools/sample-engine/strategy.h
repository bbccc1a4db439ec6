// The sample engine's choices: a bid from the strength of its hand, and a legal play by simple rules.
#pragma once

#include "rules/deal.h"

// The play to beat as the console sees it: hand type, card count and key rank of the latest play that was
// not a pass; type -1 when the seat to play leads freely.
struct CLastPlay {
    int nType = -1;
    int nCount = 0;
    int nKey = -1;
};

// What the engine knows of the table when it must play.
struct CPlayContext {
    CLastPlay last;
    bool bLastByPartner = false;     // the play to beat is the partner's (defenders only)
    int nOpponentFewest = kMaxCards; // cards left to the opponent who holds fewest
    int nPartnerCards = 0;           // cards left to the partner; 0 for the declarer, who has none
};

// The play to beat that `play` makes.
CLastPlay PlayToBeatOf(const int* play);
// What the seat `seat` knows when it must play in `deal` (the whole deal, or as the seat sees it), with
// `cardsLeft` cards in each seat's hand: the play to beat and whether its partner made it, and the cards
// its opponents and its partner hold.
CPlayContext PlayContextOf(const CDeal& deal, int seat, const int* cardsLeft);
// True when `play`, which is not a pass, may follow `last` as the console validates an engine's play.
bool Beats(const int* play, const CLastPlay& last);
// 0..3: the bid for `hand` when `highBid` is the highest bid so far (-1 for none); 0 when it would not
// top that bid.
int ChooseBid(const int* hand, int highBid);
// Writes the play for `hand` (its cards first, -1 after them) into `play`, kRowSlots slots; all -1 is a
// pass, which it never chooses when it leads (context.last.nType < 0).
void ChoosePlay(const int* hand, const CPlayContext& context, int* play);
