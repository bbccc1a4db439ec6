// The groups of a match by arithmetic: a round robin's triples and a gauntlet's groups (one candidate and
// two engines of the pool, each candidate meeting every pair of the pool once) unranked in the order loops
// list them, for fields of any size; a plan of those groups enumerates their games deal by deal round the
// groups; and the shards of a split each hold whole seatings of a fair mix, counted and found by arithmetic.
#include "match/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace {

using Group = std::array<int, 3>;

// The groups as three loops list them: the order the plan unranks by arithmetic.
std::vector<Group> ListedGroups(int engines, int candidates) {
    std::vector<Group> groups;
    if (candidates == 0) {
        for (int a = 0; a < engines; ++a)
            for (int b = a + 1; b < engines; ++b)
                for (int c = b + 1; c < engines; ++c)
                    groups.push_back({a, b, c});
        return groups;
    }
    for (int k = 0; k < candidates; ++k)
        for (int a = candidates; a < engines; ++a)
            for (int b = a + 1; b < engines; ++b)
                groups.push_back({k, a, b});
    return groups;
}

// Group g of the arithmetic is the g-th the loops list, and the groups holding two engines are counted
// alike, for round robins and gauntlets small and odd.
TEST(EngineGroups, UnrankedAsTheLoopsListThem) {
    struct Case {
        int engines;
        int candidates;
    };
    for (const Case c : {Case{3, 0}, Case{4, 0}, Case{5, 0}, Case{13, 0}, Case{60, 0}, Case{3, 1}, Case{4, 1},
                         Case{5, 2}, Case{8, 3}, Case{4, 2}, Case{40, 7}}) {
        SCOPED_TRACE(std::to_string(c.engines) + " engines, " + std::to_string(c.candidates) + " candidates");
        const CEngineGroups groups(c.engines, c.candidates);
        const std::vector<Group> listed = ListedGroups(c.engines, c.candidates);
        ASSERT_EQ(groups.Count(), static_cast<long long>(listed.size()));
        for (std::size_t g = 0; g < listed.size(); ++g)
            ASSERT_EQ(groups.Group(static_cast<long long>(g)), listed[g]) << "group " << g;
        for (int a = 0; a < c.engines; ++a)
            for (int b = a + 1; b < c.engines; ++b)
                ASSERT_EQ(groups.Holding(a, b), std::count_if(listed.begin(), listed.end(),
                                                              [&](const Group& g) {
                                                                  return std::count(g.begin(), g.end(), a) +
                                                                             std::count(g.begin(), g.end(),
                                                                                        b) ==
                                                                         2;
                                                              }))
                    << a << " and " << b;
    }
    // No candidate beside a gauntlet's, or a pool of fewer than two: no group can be made.
    for (auto [engines, candidates] : {std::pair{3, 2}, std::pair{4, 3}, std::pair{2, 1}})
        EXPECT_EQ(CEngineGroups(engines, candidates).Count(), 0) << engines << " " << candidates;
}

// Fields far too large to list: their first and last groups, groups in lexicographic order where the
// lowest engine changes, and counts past what a long long holds saturated, never wrapped.
TEST(EngineGroups, LargeFieldsCostNoMemory) {
    const CEngineGroups many(1000);
    EXPECT_EQ(many.Count(), 166167000);
    EXPECT_EQ(many.Group(0), (Group{0, 1, 2}));
    EXPECT_EQ(many.Group(997), (Group{0, 1, 999}));
    EXPECT_EQ(many.Group(998), (Group{0, 2, 3}));
    // The groups of engine 0 are 999 choose 2; the first without it follows them.
    EXPECT_EQ(many.Group(498501 - 1), (Group{0, 998, 999}));
    EXPECT_EQ(many.Group(498501), (Group{1, 2, 3}));
    EXPECT_EQ(many.Group(many.Count() - 1), (Group{997, 998, 999}));
    for (long long g = 0; g + 1 < many.Count(); g += 9876543)
        EXPECT_LT(many.Group(g), many.Group(g + 1)) << g;
    EXPECT_EQ(CEngineGroups(300).Count(), 4455100);
    const CEngineGroups gauntlet(1000, 3);
    EXPECT_EQ(gauntlet.Count(), 3LL * 997 * 996 / 2);
    EXPECT_EQ(gauntlet.Group(gauntlet.Count() - 1), (Group{2, 998, 999}));
    EXPECT_EQ(CEngineGroups(2000000000).Count(), std::numeric_limits<long long>::max());
    EXPECT_EQ(CMatchPlan(2000000, 1000000, kSeatingsAll).GameCount(), std::numeric_limits<long long>::max());
}

TEST(GauntletGroups, PlanOfTheGroups) {
    const CMatchPlan plan(CEngineGroups(5, 2), 2, kSeatingsAll);
    EXPECT_EQ(plan.GameCount(), 6LL * 2 * 9 * 6);
    for (long long index = 0; index < plan.GameCount(); ++index) {
        const CGameId id = plan.Game(index);
        ASSERT_EQ(plan.Index(id), index);
        int seats[3];
        plan.EnginesAtSeats(id, seats);
        const int candidates = static_cast<int>(std::count_if(seats, seats + 3, [](int e) { return e < 2; }));
        ASSERT_EQ(candidates, 1) << "game " << index;
        Group sorted = {seats[0], seats[1], seats[2]};
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, plan.Group(id.m_nGroup));
    }
    EXPECT_EQ(CMatchPlan(5, 1, kSeatingsRotate).GameCount(), 10LL * 9 * 3);
}

// Every group plays a deal in all its seatings before the next deal begins: a gauntlet meets the whole
// pool in its first deal, and any first games of a plan hold each group's games within one deal's worth.
TEST(MatchPlan, DealByDealRoundTheGroups) {
    const CMatchPlan gauntlet(CEngineGroups(5, 1), 3, kSeatingsRotate);
    const long long deal = 6 * 3; // six groups, three seatings
    std::set<int> met;
    for (long long index = 0; index < deal; ++index) {
        const CGameId id = gauntlet.Game(index);
        EXPECT_EQ(id.m_nSet, 1);
        EXPECT_EQ(id.m_nDeal, 1);
        EXPECT_EQ(id.m_nGroup, index / 3);
        EXPECT_EQ(id.m_nSeating, index % 3);
        const Group group = gauntlet.Group(id.m_nGroup);
        met.insert(group.begin() + 1, group.end());
    }
    EXPECT_EQ(met, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(gauntlet.Game(deal).m_nDeal, 2);
    EXPECT_EQ(gauntlet.Game(9 * deal).m_nSet, 2);

    for (const CMatchPlan& plan : {CMatchPlan(5, 2, kSeatingsAll), gauntlet}) {
        std::vector<long long> perGroup(static_cast<std::size_t>(plan.GroupCount()), 0);
        for (long long index = 0; index < plan.GameCount(); ++index) {
            const CGameId id = plan.Game(index);
            ASSERT_EQ(plan.Index(id), index);
            ++perGroup[static_cast<std::size_t>(id.m_nGroup)];
            const auto [fewest, most] = std::minmax_element(perGroup.begin(), perGroup.end());
            ASSERT_LE(*most - *fewest, plan.Seatings()) << "after game " << index;
        }
    }
    EXPECT_EQ(gauntlet.GroupsHolding(0, 1), 3); // (0,1,2), (0,1,3), (0,1,4)
    EXPECT_EQ(gauntlet.GroupsHolding(1, 2), 1);
    EXPECT_EQ(CMatchPlan(5, 1, kSeatingsRotate).GroupsHolding(3, 4), 3);
}

// A split into N shards: every game in one shard, a group's deal with all its seatings in the same one,
// and every shard holding every seating alike and each group within a deal of every other shard, whatever
// N is (a multiple of three among them); a shard split again falls into two shards of twice N.
TEST(MatchPlan, ShardsHoldWholeSeatingsOfAFairMix) {
    struct Case {
        int engines;
        int gauntlet;
        int sets;
        SeatingMode mode;
        int shards;
    };
    for (const Case c : {Case{3, 0, 1, kSeatingsRotate, 3}, Case{3, 0, 2, kSeatingsRotate, 6},
                         Case{3, 0, 1, kSeatingsRotate, 30}, Case{5, 1, 2, kSeatingsRotate, 3},
                         Case{5, 0, 1, kSeatingsRotate, 10}, Case{5, 0, 2, kSeatingsRotate, 4},
                         Case{4, 0, 1, kSeatingsAll, 9}, Case{7, 0, 2, kSeatingsRotate, 4},
                         Case{8, 2, 1, kSeatingsAll, 7}}) {
        SCOPED_TRACE(std::to_string(c.engines) + " engines, " + std::to_string(c.shards) + " shards");
        const CMatchPlan plan = c.gauntlet > 0
                                    ? CMatchPlan(CEngineGroups(c.engines, c.gauntlet), c.sets, c.mode)
                                    : CMatchPlan(c.engines, c.sets, c.mode);
        const CShardRule rule = plan.ShardRule();
        std::vector<int> shardOf(static_cast<std::size_t>(plan.GameCount()), 0);
        for (int k = 1; k <= c.shards; ++k) {
            // The shard's games by its arithmetic: each found from its place, and its place from it.
            std::vector<long long> games;
            for (long long slot = 0; slot < plan.ShardGameCount(k, c.shards); ++slot) {
                games.push_back(plan.ShardGame(slot, k, c.shards));
                ASSERT_EQ(plan.ShardSlot(games.back(), k, c.shards), slot);
            }
            ASSERT_TRUE(std::is_sorted(games.begin(), games.end()));
            std::map<int, long long> seatings;
            for (long long game : games) {
                ASSERT_EQ(shardOf[static_cast<std::size_t>(game)], 0) << "game " << game << " in two shards";
                shardOf[static_cast<std::size_t>(game)] = k;
                ASSERT_TRUE(plan.InShard(game, k, c.shards));
                const int twice = rule.ShardOf(game, 2 * c.shards);
                EXPECT_TRUE(twice == k || twice == k + c.shards) << game;
                ++seatings[plan.Game(game).m_nSeating];
            }
            for (const auto& [seating, count] : seatings)
                EXPECT_EQ(count, games.size() / plan.Seatings()) << "shard " << k << ", seating " << seating;
        }
        std::map<std::pair<int, int>, long long> groupGames; // by group and shard
        for (long long game = 0; game < plan.GameCount(); ++game) {
            const int k = shardOf[static_cast<std::size_t>(game)];
            ASSERT_NE(k, 0) << "game " << game << " in no shard";
            ASSERT_EQ(k, shardOf[static_cast<std::size_t>(game - game % plan.Seatings())])
                << "seatings apart";
            ++groupGames[{plan.Game(game).m_nGroup, k}];
        }
        const long long deals = static_cast<long long>(c.sets) * 9;
        for (int group = 0; group < plan.GroupCount(); ++group)
            for (int k = 1; k <= c.shards; ++k) {
                const long long blocks = groupGames[{group, k}] / plan.Seatings();
                EXPECT_GE(blocks, deals / c.shards) << "group " << group << ", shard " << k;
                EXPECT_LE(blocks, (deals + c.shards - 1) / c.shards) << "group " << group << ", shard " << k;
            }
    }
    // Records of the order by group had game i in shard i mod N.
    const CShardRule old{kOrderByGroup, 4, 3};
    EXPECT_EQ(old.ShardOf(7, 3), 2);
    EXPECT_EQ(old.ShardOf(9, 3), 1);
}

} // namespace
