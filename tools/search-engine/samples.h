// Samples of the cards hidden from one seat, drawn consistently with everything it has heard.
#pragma once

#include "rules/seatview.h"
#include "tools/search-engine/random.h"

// In the play: every seat's cards now: the seat's own as they are, each other seat's known cards and as
// many hidden cards, drawn at random, as it has left. Every such deal is equally likely.
void SampleHands(const CSeatView& view, CRandom& random, int (*hands)[kRowSlots]);
// In the auction: the other seats' 17 cards and the 3 leftover cards, drawn from the hidden cards.
void SampleDeal(const CSeatView& view, CRandom& random, int (*hands)[kRowSlots], int* leftover);
