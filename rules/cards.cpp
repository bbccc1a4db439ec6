// Card rows: counting and the two sorts every other rule builds on.
#include "rules/rules.h"

#include <algorithm>
#include <functional>

void ClearRow(int* row) { std::fill(row, row + kRowSlots, kEmpty); }

void ClearAfterCards(int* row) {
    int n = 0;
    while (n < kRowSlots && row[n] >= 0)
        ++n;
    std::fill(row + n, row + kRowSlots, kEmpty);
}

int CountCards(const int* row) {
    int n = 0;
    for (int i = 0; i < kRowSlots; ++i)
        if (row[i] >= 0)
            ++n;
    return n;
}

// A hand is in order after almost every step already: it is looked at before it is sorted.
void SortHandOrder(int* row) {
    if (!std::is_sorted(row, row + kRowSlots, std::greater<int>()))
        std::sort(row, row + kRowSlots, std::greater<int>());
}

void SortAscending(int* row) {
    int n = 0;
    while (n < kRowSlots && row[n] >= 0)
        ++n;
    std::sort(row, row + n);
}
