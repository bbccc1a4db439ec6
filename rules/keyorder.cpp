// Key ordering of a play: the canonical group order and the key rank that compares plays of one type.
#include "rules/keyorder.h"
#include "rules/rules.h"

#include <bit>
#include <cstdint>

namespace {

// Any row: sort, then take the runs of equal rank (contiguous once sorted) by decreasing group size.
// Only rows with a repeated code or a code above 53 come here, which only an engine's reply can make.
int OrderAnyRow(const int* row, int n, int* out) {
    int sorted[kRowSlots];
    for (int i = 0; i < n; ++i) {
        int v = row[i];
        int j = i;
        for (; j > 0 && sorted[j - 1] > v; --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = v;
    }
    int runStart[kRowSlots];
    int runLength[kRowSlots];
    int runs = 0;
    for (int i = 0; i < n; ++runs) {
        int j = i + 1;
        while (j < n && CardRank(sorted[j]) == CardRank(sorted[i]))
            ++j;
        runStart[runs] = i;
        runLength[runs] = j - i;
        i = j;
    }
    int m = 0;
    // Groups larger than four first (they are the largest groups), then four, three, two, one.
    for (int size = 5; size >= 1; --size)
        for (int r = 0; r < runs; ++r)
            if (runLength[r] == size || (size == 5 && runLength[r] > 4))
                for (int k = 0; k < runLength[r]; ++k)
                    out[m++] = sorted[runStart[r] + k];
    return m;
}

} // namespace

// Plays nearly always hold distinct codes 0..53: then one bit per code gives each rank's cards in
// ascending code order, and one pass over the ranks places every group at its size's offset. No
// comparison sort is needed.
int OrderCardsByGroups(const int* row, int* out) {
    int n = 0;
    std::uint64_t codes = 0;
    bool plain = true;
    for (; n < kRowSlots && row[n] >= 0; ++n) {
        int c = row[n];
        if (c >= kPackSize || (codes >> c & 1u)) {
            plain = false;
        } else {
            codes |= std::uint64_t{1} << c;
        }
    }
    if (!plain)
        return OrderAnyRow(row, n, out);

    // Cards per rank, all ranks at once: each 4-bit field of `sizes` holds its rank's count, 0 to 4.
    std::uint64_t sizes = codes - (codes >> 1 & 0x5555555555555555u);
    sizes = (sizes & 0x3333333333333333u) + (sizes >> 2 & 0x3333333333333333u);
    const std::uint64_t held = (sizes | sizes >> 1 | sizes >> 2) & 0x1111111111111111u;

    int groups[5] = {};
    for (std::uint64_t ranks = held; ranks != 0; ranks &= ranks - 1)
        ++groups[sizes >> std::countr_zero(ranks) & 0xF];
    int next[5] = {};
    next[3] = 4 * groups[4];
    next[2] = next[3] + 3 * groups[3];
    next[1] = next[2] + 2 * groups[2];
    for (std::uint64_t ranks = held; ranks != 0; ranks &= ranks - 1) {
        const int shift = std::countr_zero(ranks);
        int& at = next[sizes >> shift & 0xF];
        for (std::uint64_t bits = codes >> shift & 0xF; bits != 0; bits &= bits - 1)
            out[at++] = shift + std::countr_zero(bits);
    }
    return n;
}

void OrderByGroups(int* row) {
    int out[kRowSlots];
    int n = OrderCardsByGroups(row, out);
    for (int i = 0; i < n; ++i)
        row[i] = out[i];
    if (n < kRowSlots)
        row[n] = kEmpty;
}

int KeyRank(const int* row) {
    if (row[0] < 0)
        return CardRank(kEmpty);
    int out[kRowSlots];
    OrderCardsByGroups(row, out);
    return CardRank(out[0]);
}
