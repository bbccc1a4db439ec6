// Shared by the key order and the classifier: the canonical group order of a row's cards.
#pragma once

// Writes the cards of `row` (the slots before its terminator, at most 21) in canonical group order into
// `out`, which holds at least 21 slots, and returns their number. `row` is not changed.
int OrderCardsByGroups(const int* row, int* out);
