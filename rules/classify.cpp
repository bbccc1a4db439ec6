// Hand classifier: the cards are brought into canonical group order, then a fixed sequence of
// positional tests names the hand type. The order puts the largest group first and groups of one size
// in ascending rank, so positions carry the structure.
#include "rules/keyorder.h"
#include "rules/rules.h"

namespace {

// The first 3k ordered cards are k triples of consecutive ranks; the last may be rank 12 (face 2).
bool IsTripleChain(const int* rank, int k) {
    for (int j = 0; j < k; ++j) {
        if (rank[3 * j] != rank[3 * j + 1] || rank[3 * j] != rank[3 * j + 2])
            return false;
        if (j < k - 1 && rank[3 * j + 3] != rank[3 * j] + 1)
            return false;
    }
    return true;
}

int ClassifyOrdered(const int* card, int n) {
    int rank[kRowSlots];
    for (int i = 0; i < n; ++i)
        rank[i] = CardRank(card[i]);

    // More than four cards of one rank (a repeated code) is no play, whatever the tests below would say.
    if (n >= 5 && rank[0] == rank[4])
        return kIllegal;

    switch (n) {
    case 1:
        return kSingle;
    case 2:
        if (card[0] == kBlackJoker && card[1] == kRedJoker)
            return kRocket;
        return rank[0] == rank[1] ? kPair : kIllegal;
    case 3:
        return rank[0] == rank[1] && rank[1] == rank[2] ? kTriple : kIllegal;
    case 4:
        if (rank[0] == rank[1] && rank[1] == rank[2])
            return rank[3] == rank[0] ? kBomb : kTripleWithOne;
        return kIllegal;
    case 5:
        if (rank[0] == rank[1] && rank[1] == rank[2] && rank[3] != rank[0] && rank[3] == rank[4])
            return kTripleWithPair;
        break;
    default:
        break;
    }

    bool straight = card[n - 1] < kFirstTwo;
    for (int i = 0; straight && i + 1 < n; ++i)
        straight = rank[i + 1] == rank[i] + 1;
    if (straight)
        return kStraight;
    if (n < 6)
        return kIllegal;

    if (n % 2 == 0 && card[n - 1] < kFirstTwo) {
        bool run = true;
        for (int j = 0; run && j < n / 2; ++j)
            run = rank[2 * j] == rank[2 * j + 1] && (j == n / 2 - 1 || rank[2 * j + 2] == rank[2 * j] + 1);
        if (run)
            return kPairRun;
    }
    if (n % 3 == 0 && IsTripleChain(rank, n / 3))
        return kTripleRun;
    if (n >= 8 && n % 4 == 0 && IsTripleChain(rank, n / 4))
        return kTripleRunSingleWings;
    if (n >= 10 && n % 5 == 0 && IsTripleChain(rank, n / 5)) {
        const int k = n / 5;
        bool pairs = true;
        for (int i = 0; pairs && i < k; ++i)
            pairs = rank[3 * k + 2 * i] == rank[3 * k + 2 * i + 1];
        if (pairs)
            return kTripleRunPairWings;
    }
    const bool four = rank[0] == rank[1] && rank[1] == rank[2] && rank[2] == rank[3];
    if (n == 6 && four)
        return kFourWithTwoSingles;
    if (n == 8 && four && rank[4] == rank[5] && rank[6] == rank[7] && card[7] != kRedJoker)
        return kFourWithTwoPairs;
    return kIllegal;
}

} // namespace

int ClassifyHand(const int* row) {
    if (row == nullptr)
        return kNoRow;
    int card[kRowSlots];
    const int n = OrderCardsByGroups(row, card);
    if (n == 0)
        return kPass;
    // 21 cards leave no room for a terminator: more than any hand can hold.
    if (n > kMaxCards)
        return kIllegal;
    return ClassifyOrdered(card, n);
}
