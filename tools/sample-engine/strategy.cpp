// The sample engine's bids and plays. Candidate plays are built from the hand, type by type, each one
// checked with the card rules before it is considered, so whatever is chosen is a play the console
// accepts; the choice among them follows a few plain rules of thumb. Where any legal play of a kind will
// do (the whole hand, the lowest bomb), it is taken from the rules' list of legal plays.
#include "tools/sample-engine/strategy.h"
#include "rules/deal.h"

#include <algorithm>

namespace {

constexpr int kBreakCost = 8;          // splitting a pair or a triple
constexpr int kUnbreakable = 1000;     // splitting a bomb or the rocket: never for an ordinary play
constexpr int kOpponentCloseCards = 5; // an opponent this close to going out is worth a bomb

// Bid thresholds on the hand's strength points.
constexpr int kPointsForThree = 12;
constexpr int kPointsForTwo = 8;
constexpr int kPointsForOne = 5;

// The hand by rank: each rank's codes in ascending order.
struct CRanks {
    int aCount[kRanks] = {};
    int aCode[kRanks][4] = {};
};

CRanks SortByRank(const int* hand) {
    CRanks ranks;
    for (int i = 0; i < kRowSlots && hand[i] >= 0; ++i) {
        const int code = hand[i];
        if (code >= kPackSize)
            continue;
        const int r = CardRank(code);
        int at = ranks.aCount[r]++;
        for (; at > 0 && ranks.aCode[r][at - 1] > code; --at)
            ranks.aCode[r][at] = ranks.aCode[r][at - 1];
        ranks.aCode[r][at] = code;
    }
    return ranks;
}

// Giving up part of a bomb or one of the two jokers spoils the strongest plays there are.
bool IsUnbreakable(const CRanks& ranks, int rank) {
    return ranks.aCount[rank] == 4 || (rank == kJokerRank && ranks.aCount[rank] == 2);
}

// A play under construction: its cards and what giving them up costs.
struct CCandidate {
    int aCard[kRowSlots];
    int nCards = 0;
    int nBreaks = 0; // groups split by it
    int nCost = 0;

    CCandidate() {
        for (int& card : aCard)
            card = kEmpty;
    }
};

// Takes the lowest `n` cards of `rank`.
void Take(const CRanks& ranks, int rank, int n, CCandidate& c) {
    for (int i = 0; i < n; ++i)
        c.aCard[c.nCards++] = ranks.aCode[rank][i];
    if (n < ranks.aCount[rank]) {
        ++c.nBreaks;
        c.nCost += IsUnbreakable(ranks, rank) ? kUnbreakable : kBreakCost;
    }
}

// Adds `k` wings of `width` cards (1 or 2), each of its own rank outside the main part, the cheapest
// first: low ranks that stand alone, then splitting groups. False when the hand has too few.
bool AddWings(const CRanks& ranks, const bool* inMain, int k, int width, CCandidate& c) {
    bool taken[kRanks] = {};
    for (int w = 0; w < k; ++w) {
        int best = -1;
        int bestCost = 0;
        for (int r = 0; r < kRanks; ++r) {
            // A pair of jokers is the rocket, no pair.
            if (inMain[r] || taken[r] || ranks.aCount[r] < width || (width == 2 && r == kJokerRank))
                continue;
            int cost = r;
            if (ranks.aCount[r] > width)
                cost += IsUnbreakable(ranks, r) ? kUnbreakable : kBreakCost;
            if (best < 0 || cost < bestCost) {
                best = r;
                bestCost = cost;
            }
        }
        if (best < 0)
            return false;
        taken[best] = true;
        Take(ranks, best, width, c);
        c.nCost += best;
    }
    return true;
}

// Builds the play of `type` whose main part is `length` ranks from `low` up, each giving `width` cards,
// with `wings` wings of `wingWidth` cards. False when the hand cannot make it or the rules do not call
// it that type.
bool Build(const CRanks& ranks, int type, int low, int length, int width, int wings, int wingWidth,
           CCandidate& c) {
    bool inMain[kRanks] = {};
    for (int r = low; r < low + length; ++r) {
        if (r >= kRanks || ranks.aCount[r] < width)
            return false;
        inMain[r] = true;
        Take(ranks, r, width, c);
    }
    if (wings > 0 && !AddWings(ranks, inMain, wings, wingWidth, c))
        return false;
    if (c.nCards > kMaxCards || ClassifyHand(c.aCard) != type)
        return false;
    c.nCost += 2 * KeyRank(c.aCard);
    return true;
}

// The shape of each hand type the engine plays: cards per rank of its main part, the highest rank its
// main part may reach, the shortest main part, and its wings.
struct CShape {
    int nType;
    int nWidth;
    int nTopRank;
    int nMinLength;
    int nWingWidth; // 0: no wings; otherwise one wing per rank of the main part
};

constexpr CShape kShapes[] = {
    {kSingle, 1, kJokerRank, 1, 0},
    {kPair, 2, kTwoRank, 1, 0},
    {kTriple, 3, kTwoRank, 1, 0},
    {kTripleWithOne, 3, kTwoRank, 1, 1},
    {kTripleWithPair, 3, kTwoRank, 1, 2},
    {kStraight, 1, kAceRank, kMinStraight, 0},
    {kPairRun, 2, kAceRank, kMinPairRun, 0},
    {kTripleRun, 3, kTwoRank, kMinTripleRun, 0},
    {kTripleRunSingleWings, 3, kTwoRank, kMinTripleRun, 1},
    {kTripleRunPairWings, 3, kTwoRank, kMinTripleRun, 2},
    {kBomb, 4, kTwoRank, 1, 0},
};

bool IsRun(const CShape& shape) { return shape.nMinLength > 1; }

// Visits every candidate of one shape; `length` 0 means every length the hand allows.
template <class Visit>
void ForEachCandidate(const CRanks& ranks, const CShape& shape, int length, Visit&& visit) {
    const int firstLength = length > 0 ? length : shape.nMinLength;
    const int lastLength = length > 0 ? length : (IsRun(shape) ? shape.nTopRank + 1 : 1);
    for (int len = firstLength; len <= lastLength; ++len)
        for (int low = 0; low + len - 1 <= shape.nTopRank; ++low) {
            CCandidate c;
            if (Build(ranks, shape.nType, low, len, shape.nWidth, shape.nWingWidth > 0 ? len : 0,
                      shape.nWingWidth, c))
                visit(c);
        }
}

// The main part's length of a play of `shape` with `count` cards.
int LengthOf(const CShape& shape, int count) {
    const int perRank = shape.nWidth + shape.nWingWidth;
    return IsRun(shape) ? count / perRank : 1;
}

void CopyRow(const int* from, int* to) {
    for (int i = 0; i < kRowSlots; ++i)
        to[i] = from[i];
}

bool HoldsRank(const CCandidate& c, int rank) {
    for (int i = 0; i < c.nCards; ++i)
        if (CardRank(c.aCard[i]) == rank)
            return true;
    return false;
}

// The play to beat as the validation sees it: none means the seat leads freely, as after two passes.
CPlayToBeat ToBeatOf(const CLastPlay& last) {
    CPlayToBeat toBeat;
    if (last.nType < 0) {
        toBeat.m_nPassCount = 2;
        return toBeat;
    }
    toBeat.m_nLastType = last.nType;
    toBeat.m_nLastCount = last.nCount;
    toBeat.m_nLastKey = last.nKey;
    return toBeat;
}

// Every play the rules allow `hand` against `last`, in the rules' order: the pass, the rocket, the bombs
// from the lowest up, then the other types. One list, filled again for every question.
const CPlayList& LegalPlays(const int* hand, const CLastPlay& last) {
    static CPlayList list;
    ListLegalPlays(hand, ToBeatOf(last), 1, list);
    return list;
}

// Play i of the list as a candidate, its cards lowest first as the engine names them.
CCandidate Candidate(const CPlayList& list, int i) {
    CCandidate c;
    list.Row(i, c.aCard);
    c.nCards = list.Size(i);
    SortAscending(c.aCard);
    return c;
}

// The lowest bomb that may follow `last`, else the rocket; false when neither is there.
bool ChooseBombOrRocket(const int* hand, const CLastPlay& last, CCandidate& out) {
    const CPlayList& legal = LegalPlays(hand, last);
    int rocket = -1;
    for (int i = 0; i < legal.Count(); ++i) {
        const CCandidate c = Candidate(legal, i);
        const int type = ClassifyHand(c.aCard);
        if (type == kBomb) {
            out = c;
            return true;
        }
        if (type == kRocket)
            rocket = i;
    }
    if (rocket < 0)
        return false;
    out = Candidate(legal, rocket);
    return true;
}

// Leading: the lowest rank that is not part of a bomb or the rocket goes out in the largest combination
// that holds it without splitting groups. With an opponent on one card no single is led if anything else
// can be, and then the highest; a partner on one card gets the lowest single.
void ChooseLead(const int* hand, const CRanks& ranks, const CPlayContext& context, int* play) {
    int lowest = -1;
    for (int r = 0; r < kRanks && lowest < 0; ++r)
        if (ranks.aCount[r] > 0 && !IsUnbreakable(ranks, r))
            lowest = r;
    if (lowest < 0) {
        // Only bombs and the rocket are left: the lowest of them.
        CCandidate c;
        if (ChooseBombOrRocket(hand, CLastPlay{}, c))
            CopyRow(c.aCard, play);
        else
            CopyRow(hand, play);
        return;
    }

    const bool opponentOnOne = context.nOpponentFewest == 1;
    const bool partnerOnOne = context.nPartnerCards == 1 && !opponentOnOne;
    CCandidate best;
    int bestScore = 0;
    bool found = false;
    for (const CShape& shape : kShapes) {
        if (shape.nType == kBomb || (opponentOnOne && shape.nType == kSingle) ||
            (partnerOnOne && shape.nType != kSingle))
            continue;
        ForEachCandidate(ranks, shape, 0, [&](const CCandidate& c) {
            if (c.nCost >= kUnbreakable)
                return;
            // Shedding the lowest rank comes first; with an opponent on one card any shape will do.
            const int score =
                (HoldsRank(c, lowest) ? 1000 : 0) + 4 * (c.nCards - 2 * c.nBreaks) - c.nCost / 4;
            if (!found || score > bestScore) {
                best = c;
                bestScore = score;
                found = true;
            }
        });
    }
    if (found) {
        CopyRow(best.aCard, play);
        return;
    }
    // Only singles can be led to an opponent on one card: the highest, which it is least likely to beat.
    // Any other way out: the lowest single of the hand, which cannot fail.
    int single = lowest;
    if (opponentOnOne)
        for (int r = kRanks - 1; r >= 0; --r)
            if (ranks.aCount[r] > 0 && !IsUnbreakable(ranks, r)) {
                single = r;
                break;
            }
    ClearRow(play);
    play[0] = ranks.aCode[single][0];
}

// Following: the cheapest play of the same type that beats the play to beat; a bomb or the rocket only
// when an opponent is close to going out or the rest of the hand goes out in one play after it. A
// defender lets its partner's play stand.
void ChooseFollow(const int* hand, const CRanks& ranks, const CPlayContext& context, int* play) {
    ClearRow(play);
    const CLastPlay& last = context.last;
    if (last.nType == kRocket)
        return;
    if (context.bLastByPartner)
        return;

    CCandidate best;
    bool found = false;
    for (const CShape& shape : kShapes) {
        if (shape.nType != last.nType || shape.nType == kBomb)
            continue;
        ForEachCandidate(ranks, shape, LengthOf(shape, last.nCount), [&](const CCandidate& c) {
            if (c.nCost < kUnbreakable && Beats(c.aCard, last) && (!found || c.nCost < best.nCost)) {
                best = c;
                found = true;
            }
        });
    }
    if (found) {
        CopyRow(best.aCard, play);
        return;
    }

    CCandidate strong;
    if (!ChooseBombOrRocket(hand, last, strong))
        return;
    // The rest of the hand after it, as one row.
    int rest[kRowSlots];
    CopyRow(hand, rest);
    for (int i = 0; i < strong.nCards; ++i)
        for (int& card : rest)
            if (card == strong.aCard[i]) {
                card = kEmpty;
                break;
            }
    SortHandOrder(rest);
    if (context.nOpponentFewest <= kOpponentCloseCards || ClassifyHand(rest) >= kPass)
        CopyRow(strong.aCard, play);
}

} // namespace

CLastPlay PlayToBeatOf(const int* play) {
    if (play[0] < 0)
        return {};
    return {ClassifyHand(play), CountCards(play), KeyRank(play)};
}

CPlayContext PlayContextOf(const CDeal& deal, int seat, const int* cardsLeft) {
    const int declarer = deal.Declarer();
    CPlayContext context;
    if (!deal.IsFreeLead())
        context.last = PlayToBeatOf(deal.ToBeatCards());
    const int by = deal.ToBeatSeat();
    context.bLastByPartner = declarer >= 0 && seat != declarer && by >= 0 && by != seat && by != declarer;
    context.nOpponentFewest = kMaxCards;
    for (int s = 0; s < kSeats; ++s) {
        if (s == seat)
            continue;
        // Without a declarer every other seat counts as an opponent.
        if (declarer < 0 || seat == declarer || s == declarer)
            context.nOpponentFewest = std::min(context.nOpponentFewest, cardsLeft[s]);
        else
            context.nPartnerCards = cardsLeft[s];
    }
    return context;
}

// The validation of a later play decides, on a hand that holds just the play; a pass beats nothing.
bool Beats(const int* play, const CLastPlay& last) {
    if (play[0] < 0)
        return false;
    CPlayToBeat toBeat = ToBeatOf(last);
    return ValidatePlay(play, play, 1, toBeat) == kPlayAccepted;
}

// Strength points: each joker, 2 and ace, more for the rocket and for every bomb.
int ChooseBid(const int* hand, int highBid) {
    const CRanks ranks = SortByRank(hand);
    int points = 2 * ranks.aCount[kTwoRank] + ranks.aCount[kAceRank];
    for (int i = 0; i < ranks.aCount[kJokerRank]; ++i)
        points += ranks.aCode[kJokerRank][i] == kRedJoker ? 4 : 3;
    if (ranks.aCount[kJokerRank] == 2)
        points += 2;
    for (int r = 0; r <= kTwoRank; ++r)
        if (ranks.aCount[r] == 4)
            points += 4;
    const int bid = points >= kPointsForThree ? 3
                    : points >= kPointsForTwo ? 2
                    : points >= kPointsForOne ? 1
                                              : 0;
    return bid > highBid ? bid : 0;
}

void ChoosePlay(const int* hand, const CPlayContext& context, int* play) {
    ClearRow(play);
    if (hand[0] < 0)
        return;
    // The whole hand in one play ends the deal.
    const CPlayList& legal = LegalPlays(hand, context.last);
    for (int i = 0; i < legal.Count(); ++i)
        if (legal.Size(i) == CountCards(hand)) {
            CopyRow(hand, play);
            return;
        }
    const CRanks ranks = SortByRank(hand);
    if (context.last.nType < 0)
        ChooseLead(hand, ranks, context, play);
    else
        ChooseFollow(hand, ranks, context, play);
}
