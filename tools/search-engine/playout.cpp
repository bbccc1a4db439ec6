// The playout policy and the playouts.
#include "tools/search-engine/playout.h"

namespace {

constexpr int kMaxSteps = 4 * kPackSize; // a deal ends far sooner: every third action at most is a pass

constexpr int kOpponentClose = 4;     // cards an opponent holds when a bomb is worth spending on it
constexpr int kOpponentFar = 7;       // cards it holds while a 2 or a joker is still worth keeping
constexpr int kKeepHighPercent = 40;  // how often a far opponent's play is let go rather than a 2 given
constexpr int kBombAnywayPercent = 8; // how often a bomb goes on anything that beats
constexpr int kWanderPercent = 8;     // how often a lead is any ordinary play rather than the liked one
constexpr int kFollowPassPercent = 4; // how often a seat passes although it would beat

int HandSize(const int* hand) {
    int n = 0;
    while (n < kRowSlots && hand[n] >= 0)
        ++n;
    return n;
}

int PassIndex(const CPlayList& list) { return list.Count() > 0 && list.Size(0) == 0 ? 0 : -1; }

// The table as the seat to act sees it: its opponents' fewest cards, its partner's cards.
struct CTable {
    int nSeat;
    int nCards;
    int nOpponentFewest = kMaxCards;
    int nPartnerCards = 0;      // 0 for the declarer, who has no partner
    bool bPartnerLeads = false; // the play to beat is the partner's
};

CTable ReadTable(const CDeal& deal) {
    CTable table;
    table.nSeat = deal.Turn();
    table.nCards = HandSize(deal.Hand(table.nSeat));
    const int declarer = deal.Declarer();
    for (int s = 0; s < kSeats; ++s) {
        if (s == table.nSeat)
            continue;
        const int cards = HandSize(deal.Hand(s));
        if (table.nSeat == declarer || s == declarer) {
            if (cards < table.nOpponentFewest)
                table.nOpponentFewest = cards;
        } else {
            table.nPartnerCards = cards;
            table.bPartnerLeads = deal.ToBeatSeat() == s;
        }
    }
    return table;
}

int ChooseLead(const CTable& table, const int* rankCount, const CPlayList& list, CRandom& random) {
    // A partner on its last card gets the lowest single to go out on.
    if (table.nPartnerCards == 1 && table.nOpponentFewest > 1)
        for (int i = 0; i < list.Count(); ++i)
            if (list.Size(i) == 1)
                return i;
    int ordinary = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Size(i) > 0 && !IsBombOrRocket(list, i))
            ++ordinary;
    int strong = -1;
    if (ordinary > 0 && random.Chance(kWanderPercent)) {
        int pick = random.Below(ordinary);
        for (int i = 0; i < list.Count(); ++i)
            if (list.Size(i) > 0 && !IsBombOrRocket(list, i) && pick-- == 0)
                return i;
    }
    int best = -1;
    int bestScore = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const int size = list.Size(i);
        const int* cards = list.Cards(i);
        if (size == 0)
            continue;
        if (IsBombOrRocket(list, i)) {
            // The rocket is listed first, then the bombs from the lowest: the lowest bomb, else the rocket.
            if (strong < 0 || (list.Type(i) == kBomb && list.Type(strong) == kRocket))
                strong = i;
            continue;
        }
        int score = LeadPreference(rankCount, cards, size);
        // An opponent on its last card goes out on any single lower than its own: singles only as the
        // last resort, then the highest.
        if (table.nOpponentFewest == 1 && size == 1)
            score += -100 + 4 * CardRank(cards[0]);
        score += random.Below(4);
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best >= 0 ? best : (strong >= 0 ? strong : 0);
}

int ChooseFollow(const CTable& table, const int* rankCount, const CPlayList& list, CRandom& random) {
    const int pass = PassIndex(list);
    if (table.bPartnerLeads && pass >= 0)
        return pass;
    int best = -1;
    int bestCost = 0;
    int bomb = -1;
    int rocket = -1;
    for (int i = 0; i < list.Count(); ++i) {
        const int size = list.Size(i);
        const int* cards = list.Cards(i);
        if (size == 0)
            continue;
        if (IsBombOrRocket(list, i)) {
            if (list.Type(i) == kRocket)
                rocket = i;
            else if (bomb < 0)
                bomb = i;
            continue;
        }
        const CPlayCost cost = CostOf(rankCount, cards, size);
        if (cost.nSpoils > 0)
            continue;
        // The highest card given up counts most: the list has the lowest key first within each size.
        const int value = 10 * cost.nBreaks + CardRank(cards[0]);
        if (best < 0 || value < bestCost) {
            best = i;
            bestCost = value;
        }
    }
    if (best >= 0) {
        const bool high = CardRank(list.Cards(best)[0]) >= kTwoRank;
        if (pass >= 0 &&
            ((high && table.nOpponentFewest >= kOpponentFar && random.Chance(kKeepHighPercent)) ||
             random.Chance(kFollowPassPercent)))
            return pass;
        return best;
    }
    const int strong = bomb >= 0 ? bomb : rocket;
    if (strong >= 0 && (table.nOpponentFewest <= kOpponentClose || table.nCards - list.Size(strong) <= 2 ||
                        random.Chance(kBombAnywayPercent)))
        return strong;
    return pass >= 0 ? pass : 0;
}

} // namespace

void CountRanks(const int* row, int* rankCount) {
    for (int r = 0; r < kRanks; ++r)
        rankCount[r] = 0;
    for (int i = 0; i < kRowSlots && row[i] >= 0; ++i)
        ++rankCount[CardRank(row[i])];
}

CPlayCost CostOf(const int* rankCount, const int* cards, int size) {
    CPlayCost cost;
    // The cards come highest first, so the cards of one rank stand together.
    for (int i = 0; i < size;) {
        const int r = CardRank(cards[i]);
        int j = i + 1;
        while (j < size && CardRank(cards[j]) == r)
            ++j;
        if (j - i < rankCount[r]) {
            ++cost.nBreaks;
            if (rankCount[r] == 4 || r == kJokerRank)
                ++cost.nSpoils;
        }
        i = j;
    }
    return cost;
}

int LeadPreference(const int* rankCount, const int* cards, int size) {
    const CPlayCost cost = CostOf(rankCount, cards, size);
    const int low = CardRank(cards[size - 1]);
    const int high = CardRank(cards[0]);
    return 4 * size - 12 * cost.nBreaks - 200 * cost.nSpoils - 3 * low - (high >= kTwoRank ? 8 : 0);
}

bool IsBombOrRocket(const CPlayList& list, int i) { return list.Type(i) == kBomb || list.Type(i) == kRocket; }

int CPlayout::Choose(const CDeal& deal, const CPlayList& list, CRandom& random) {
    const CTable table = ReadTable(deal);
    // The whole hand in one play ends the deal, which no other play can better.
    for (int i = 0; i < list.Count(); ++i)
        if (list.Size(i) == table.nCards)
            return i;
    int rankCount[kRanks];
    CountRanks(deal.Hand(table.nSeat), rankCount);
    if (deal.IsFreeLead())
        return ChooseLead(table, rankCount, list, random);
    return ChooseFollow(table, rankCount, list, random);
}

int CPlayout::Run(CDeal& deal, int seat, CRandom& random) {
    int row[kRowSlots];
    for (int step = 0; step < kMaxSteps && deal.Phase() == kPhasePlay; ++step) {
        if (deal.LegalPlays(m_list) == 0)
            break;
        m_list.Row(Choose(deal, m_list, random), row);
        if (deal.Play(row) != kPlayAccepted)
            break;
    }
    return deal.Score(seat);
}
