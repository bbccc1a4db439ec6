// The fixed enumeration of a match's games.
#include "match/plan.h"

#include "deals/dealset.h"
#include "rules/dealrules.h"

#include <algorithm>
#include <limits>

int SeatingCount(SeatingMode mode) { return mode == kSeatingsAll ? 6 : kSeats; }

void SeatingOrder(int seating, int* engineAtSeat) {
    for (int i = 0; i < kSeats; ++i) {
        const int seat =
            seating < kSeats ? (i + seating) % kSeats : ((seating - i) % kSeats + kSeats) % kSeats;
        engineAtSeat[seat] = i;
    }
}

namespace {

constexpr long long kMost = std::numeric_limits<long long>::max();

// a * b, or the largest long long when that is more than it holds (counts are never negative).
long long Times(long long a, long long b) {
    long long product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kMost : product;
}

// n choose 2 and n choose 3, saturated.
long long Pairs(long long n) { return n < 2 ? 0 : Times(n, n - 1) / 2; }
long long Triples(long long n) {
    if (n < 3)
        return 0;
    // One of three neighbours is a multiple of three and one of two is even: divided first, the product
    // overflows only when the count itself does not fit.
    long long a = n, b = n - 1, c = n - 2;
    (a % 3 == 0 ? a : b % 3 == 0 ? b : c) /= 3;
    (a % 2 == 0 ? a : b % 2 == 0 ? b : c) /= 2;
    return Times(Times(a, b), c);
}

// The largest k in [low, high] with before(k) at most `rank`, where before(k), the items that come before
// the k-th, grows with k and before(low) is at most `rank`: found by halving.
template <class Before>
long long LargestAtMost(long long low, long long high, long long rank, Before before) {
    while (low < high) {
        const long long middle = low + (high - low + 1) / 2;
        if (before(middle) <= rank)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The `rank`-th pair (from 0), in lexicographic order, of the `n` engines from `first` on.
void UnrankPair(long long rank, int first, int n, int* pair) {
    // Pairs whose lower engine is below first + i: all but those among the last n - i engines.
    const long long all = Pairs(n);
    const long long i = LargestAtMost(0, n - 2, rank, [&](long long k) { return all - Pairs(n - k); });
    rank -= all - Pairs(n - i);
    pair[0] = first + static_cast<int>(i);
    pair[1] = pair[0] + 1 + static_cast<int>(rank);
}

} // namespace

long long CEngineGroups::Count() const {
    if (m_nCandidates == 0)
        return Triples(m_nEngines);
    return m_nCandidates < 1 ? 0 : Times(m_nCandidates, Pairs(m_nEngines - m_nCandidates));
}

std::array<int, kSeats> CEngineGroups::Group(long long group) const {
    std::array<int, kSeats> engines{};
    if (m_nCandidates > 0) {
        const long long pairs = Pairs(m_nEngines - m_nCandidates);
        engines[0] = static_cast<int>(group / pairs);
        UnrankPair(group % pairs, m_nCandidates, m_nEngines - m_nCandidates, &engines[1]);
        return engines;
    }
    // Triples whose lowest engine is below a: all but those of the last n - a engines.
    const long long n = m_nEngines, all = Triples(n);
    const long long a = LargestAtMost(0, n - 3, group, [&](long long k) { return all - Triples(n - k); });
    engines[0] = static_cast<int>(a);
    UnrankPair(group - (all - Triples(n - a)), engines[0] + 1, m_nEngines - engines[0] - 1, &engines[1]);
    return engines;
}

long long CEngineGroups::Holding(int a, int b) const {
    if (a == b)
        return 0;
    if (m_nCandidates == 0)
        return m_nEngines - 2;
    const int candidates = (a < m_nCandidates) + (b < m_nCandidates);
    // Two candidates never meet; a candidate meets an engine of the pool with each of the pool's others;
    // two of the pool meet every candidate once.
    return candidates == 2 ? 0 : candidates == 1 ? m_nEngines - m_nCandidates - 1 : m_nCandidates;
}

CMatchPlan::CMatchPlan(const CEngineGroups& groups, int sets, SeatingMode mode)
    : m_groups(groups), m_nGroups(groups.Count()), m_nSets(sets), m_nSeatings(SeatingCount(mode)) {}

long long CMatchPlan::GameCount() const {
    return Times(Times(m_nGroups, static_cast<long long>(m_nSets) * kDealsPerSet), m_nSeatings);
}

CGameId CMatchPlan::Game(long long index) const {
    const long long groups = m_nGroups;
    CGameId id;
    id.m_nSeating = static_cast<int>(index % m_nSeatings);
    index /= m_nSeatings;
    id.m_nGroup = static_cast<int>(index % groups);
    index /= groups;
    id.m_nDeal = static_cast<int>(index % kDealsPerSet) + 1;
    id.m_nSet = static_cast<int>(index / kDealsPerSet) + 1;
    return id;
}

long long CMatchPlan::Index(const CGameId& id) const {
    const long long deal = static_cast<long long>(id.m_nSet - 1) * kDealsPerSet + (id.m_nDeal - 1);
    return (deal * m_nGroups + id.m_nGroup) * m_nSeatings + id.m_nSeating;
}

void CMatchPlan::EnginesAtSeats(const CGameId& id, int* engineAtSeat) const {
    int order[kSeats];
    SeatingOrder(id.m_nSeating, order);
    const std::array<int, kSeats> group = Group(id.m_nGroup);
    for (int s = 0; s < kSeats; ++s)
        engineAtSeat[s] = group[order[s]];
}

int CShardRule::ShardOf(long long game, int shards) const {
    if (m_nOrder == kOrderByGroup)
        return static_cast<int>(game % shards) + 1;
    const long long block = game / m_nSeatings;
    return static_cast<int>((block / m_nGroups + block % m_nGroups) % shards) + 1;
}

// In the order by deal a shard's blocks repeat every `shards` deals: deal d's blocks in shard K are its
// groups g with g = K - 1 - d (mod N), so any N deals in a row hold each group once: G blocks. Within N
// deals from a multiple of N, deal i's residue r = K - 1 - i (mod N) holds G / N groups, and one more when
// r is below G mod N.
long long CShardRule::BlocksBefore(long long deals, int shard, int shards) const {
    const long long n = shards, q = m_nGroups / n, m = m_nGroups % n, j = deals % n;
    // Residues below m among K - j .. K - 1 (mod N): counted on K - j + N .. K - 1 + N, all positive.
    auto below = [&](long long y) { return (y + 1) / n * m + std::min((y + 1) % n, m); };
    return deals / n * m_nGroups + j * q + below(shard - 1 + n) - below(shard - j + n - 1);
}

long long CShardRule::GamesBefore(long long game, int shard, int shards) const {
    if (m_nOrder == kOrderByGroup)
        return game <= shard - 1 ? 0 : (game - shard) / shards + 1;
    const long long block = game / m_nSeatings, deal = block / m_nGroups, group = block % m_nGroups;
    const long long first = ((shard - 1 - deal) % shards + shards) % shards; // the deal's first group here
    const long long blocks =
        BlocksBefore(deal, shard, shards) + (group <= first ? 0 : (group - 1 - first) / shards + 1);
    return blocks * m_nSeatings + (ShardOf(game, shards) == shard ? game % m_nSeatings : 0);
}

long long CShardRule::GameAt(long long slot, int shard, int shards) const {
    if (m_nOrder == kOrderByGroup)
        return slot * shards + shard - 1;
    // N deals in a row hold G blocks of the shard; within them, the deal is found by halving.
    const long long block = slot / m_nSeatings, rest = block % m_nGroups;
    const long long period = block / m_nGroups * shards;
    const long long i = LargestAtMost(0, shards - 1, rest, [&](long long k) {
        return BlocksBefore(period + k, shard, shards) - BlocksBefore(period, shard, shards);
    });
    const long long deal = period + i;
    const long long first = ((shard - 1 - deal) % shards + shards) % shards;
    const long long group =
        first + shards * (rest - (BlocksBefore(deal, shard, shards) - BlocksBefore(period, shard, shards)));
    return (deal * m_nGroups + group) * m_nSeatings + slot % m_nSeatings;
}

CShardRule CMatchPlan::ShardRule() const {
    return CShardRule{kGameOrder, std::max(1LL, m_nGroups), m_nSeatings};
}
