// The fixed enumeration of a match's games.
#include "match/plan.h"

#include "deals/dealset.h"
#include "rules/dealrules.h"

#include <algorithm>
#include <utility>

int SeatingCount(SeatingMode mode) { return mode == kSeatingsAll ? 6 : kSeats; }

void SeatingOrder(int seating, int* engineAtSeat) {
    for (int i = 0; i < kSeats; ++i) {
        const int seat =
            seating < kSeats ? (i + seating) % kSeats : ((seating - i) % kSeats + kSeats) % kSeats;
        engineAtSeat[seat] = i;
    }
}

std::vector<std::vector<int>> EngineGroups(int engines) {
    std::vector<std::vector<int>> groups;
    for (int a = 0; a < engines; ++a)
        for (int b = a + 1; b < engines; ++b)
            for (int c = b + 1; c < engines; ++c)
                groups.push_back({a, b, c});
    return groups;
}

std::vector<std::vector<int>> GauntletGroups(int engines, int candidates) {
    std::vector<std::vector<int>> groups;
    if (candidates < 1 || engines - candidates < 2)
        return groups;
    for (int c = 0; c < candidates; ++c)
        for (int a = candidates; a < engines; ++a)
            for (int b = a + 1; b < engines; ++b)
                groups.push_back({c, a, b});
    return groups;
}

CMatchPlan::CMatchPlan(int engines, int sets, SeatingMode mode)
    : m_aGroups(EngineGroups(engines)), m_nSets(sets), m_nSeatings(SeatingCount(mode)) {}

CMatchPlan::CMatchPlan(std::vector<std::vector<int>> groups, int sets, SeatingMode mode)
    : m_aGroups(std::move(groups)), m_nSets(sets), m_nSeatings(SeatingCount(mode)) {}

long long CMatchPlan::GameCount() const {
    return static_cast<long long>(m_aGroups.size()) * m_nSets * kDealsPerSet * m_nSeatings;
}

CGameId CMatchPlan::Game(long long index) const {
    const long long groups = static_cast<long long>(m_aGroups.size());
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
    return (deal * static_cast<long long>(m_aGroups.size()) + id.m_nGroup) * m_nSeatings + id.m_nSeating;
}

void CMatchPlan::EnginesAtSeats(const CGameId& id, int* engineAtSeat) const {
    int order[kSeats];
    SeatingOrder(id.m_nSeating, order);
    for (int s = 0; s < kSeats; ++s)
        engineAtSeat[s] = m_aGroups[id.m_nGroup][order[s]];
}

int CMatchPlan::GroupsHolding(int a, int b) const {
    int count = 0;
    for (const std::vector<int>& group : m_aGroups)
        count +=
            std::count(group.begin(), group.end(), a) > 0 && std::count(group.begin(), group.end(), b) > 0;
    return count;
}

int CShardRule::ShardOf(long long game, int shards) const {
    if (m_nOrder == kOrderByGroup)
        return static_cast<int>(game % shards) + 1;
    const long long block = game / m_nSeatings;
    return static_cast<int>((block / m_nGroups + block % m_nGroups) % shards) + 1;
}

CShardRule CMatchPlan::ShardRule() const {
    return CShardRule{kGameOrder, static_cast<long long>(m_aGroups.size()), m_nSeatings};
}

std::vector<long long> CMatchPlan::ShardGames(int shard, int shards) const {
    std::vector<long long> games;
    const long long groups = static_cast<long long>(m_aGroups.size());
    const long long deals = static_cast<long long>(m_nSets) * kDealsPerSet;
    for (long long deal = 0; deal < deals; ++deal)
        // The first group of this deal in the shard: (deal + group) mod N is shard - 1.
        for (long long group = ((shard - 1 - deal) % shards + shards) % shards; group < groups;
             group += shards)
            for (int seating = 0; seating < m_nSeatings; ++seating)
                games.push_back((deal * groups + group) * m_nSeatings + seating);
    return games;
}
