// Playouts: a deal stepped to its end on the deal model, every seat played by a fast policy that picks
// among the deal model's legal plays by a few rules of thumb, with a little chance in them so that the
// playouts of one position differ. Nothing is allocated: the list of legal plays is kept and filled
// again at every step.
#pragma once

#include "rules/deal.h"
#include "tools/search-engine/random.h"

// `rankCount` (kRanks slots) gets how many cards of each rank the row holds before its first -1.
void CountRanks(const int* row, int* rankCount);

// What a seat keeps back when it gives up `cards` from a hand with `rankCount` cards of each rank: the
// groups it splits, and among them the bombs and the rocket it spoils.
struct CPlayCost {
    int nBreaks = 0;
    int nSpoils = 0;
};
CPlayCost CostOf(const int* rankCount, const int* cards, int size);

// How much the policy likes leading `cards` from a hand with `rankCount` cards of each rank: many cards
// at once, low ranks first, nothing split. Bombs and the rocket are not led this way.
int LeadPreference(const int* rankCount, const int* cards, int size);

// True when play i of `list` is the rocket or a bomb.
bool IsBombOrRocket(const CPlayList& list, int i);

class CPlayout {
public:
    // The policy's choice for the seat to act in `deal` among `list`, the deal's legal plays now.
    static int Choose(const CDeal& deal, const CPlayList& list, CRandom& random);

    // Plays `deal` to its end, every seat by the policy, and returns what it brings `seat`.
    int Run(CDeal& deal, int seat, CRandom& random);

private:
    CPlayList m_list;
};
