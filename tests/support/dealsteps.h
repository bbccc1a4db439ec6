// Deals brought to a state for a test through the deal model's own steps, as the console takes them: the
// hands dealt, the auction won through the bid step, plays and passes relayed.
#pragma once

#include "rules/deal.h"
#include "support/cards.h"

#include <vector>

// Deals `hands` (each at most 17 codes) with no leftover cards; West bids first.
inline void DealHands(CDeal& deal, const std::vector<Row>& hands) {
    int cards[kPackSize];
    std::fill(cards, cards + kPackSize, kEmpty);
    for (int s = 0; s < kSeats && s < static_cast<int>(hands.size()); ++s)
        for (int i = 0; i < kHandCards && hands[s][i] >= 0; ++i)
            cards[kHandCards * s + i] = hands[s][i];
    deal.Deal(cards, 0);
}

// The auction won by `declarer` at `bid` (1..3): its bid, and zero bids after it until the third.
inline void WinAuction(CDeal& deal, int declarer, int bid) {
    deal.BidAs(declarer, bid);
    for (int s = 1; bid < kTopBid && s < kSeats; ++s)
        deal.BidAs(NextSeat(declarer + s - 1), 0);
}
