// Samples of the hidden cards.
#include "tools/search-engine/samples.h"

#include <algorithm>

namespace {

// Draws `count` of the first `left` cards of `pool` into `row` from slot `at` on, each draw uniform over
// the cards not yet drawn (a partial shuffle of the pool, which shrinks by the drawn cards).
void Draw(CRandom& random, int* pool, int& left, int count, int* row, int at) {
    for (int i = 0; i < count && left > 0 && at < kMaxCards; ++i) {
        const int pick = random.Below(left);
        row[at++] = pool[pick];
        pool[pick] = pool[--left];
    }
}

} // namespace

void SampleHands(const CSeatView& view, CRandom& random, int (*hands)[kRowSlots]) {
    int pool[kPackSize];
    int left = view.HiddenCount();
    std::copy(view.HiddenCards(), view.HiddenCards() + left, pool);
    for (int s = 0; s < kSeats; ++s) {
        std::copy(view.Deal().Hand(s), view.Deal().Hand(s) + kRowSlots, hands[s]);
        if (s != view.Seat())
            Draw(random, pool, left, view.UnknownCards(s), hands[s], CountCards(hands[s]));
    }
}

void SampleDeal(const CSeatView& view, CRandom& random, int (*hands)[kRowSlots], int* leftover) {
    int pool[kPackSize];
    int left = view.HiddenCount();
    std::copy(view.HiddenCards(), view.HiddenCards() + left, pool);
    for (int s = 0; s < kSeats; ++s) {
        std::copy(view.Deal().Hand(s), view.Deal().Hand(s) + kRowSlots, hands[s]);
        if (s != view.Seat())
            Draw(random, pool, left, kHandCards, hands[s], 0);
    }
    int row[kRowSlots];
    ClearRow(row);
    Draw(random, pool, left, kLeftoverCards, row, 0);
    std::copy(row, row + kLeftoverCards, leftover);
}
