// The gauntlet's groups: every group one candidate and two engines of the pool, each candidate meeting
// every pair of the pool once; a plan of those groups enumerates their games as a plan of triples does,
// deal by deal round the groups; and the shards of a split each hold whole seatings of a fair mix.
#include "match/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

TEST(GauntletGroups, OneCandidateAndTwoOfThePoolInEveryGroup) {
    struct Case {
        int engines;
        int candidates;
        size_t groups; // candidates * (pool choose 2)
    };
    for (const Case c :
         {Case{3, 1, 1}, Case{4, 1, 3}, Case{5, 1, 6}, Case{5, 2, 6}, Case{8, 3, 30}, Case{4, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.engines) + " engines, " + std::to_string(c.candidates) + " candidates");
        const auto groups = GauntletGroups(c.engines, c.candidates);
        ASSERT_EQ(groups.size(), c.groups);
        std::set<std::vector<int>> seen;
        for (const auto& group : groups) {
            ASSERT_EQ(group.size(), 3u);
            EXPECT_LT(group[0], c.candidates);
            EXPECT_GE(group[1], c.candidates);
            EXPECT_LT(group[1], group[2]);
            EXPECT_LT(group[2], c.engines);
            EXPECT_TRUE(seen.insert(group).second) << "a group twice";
        }
        // Every candidate meets every pair of the pool, in order, candidate by candidate.
        EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
        for (int k = 0; k < c.candidates; ++k)
            for (int a = c.candidates; a < c.engines; ++a)
                for (int b = a + 1; b < c.engines; ++b)
                    EXPECT_TRUE(seen.count({k, a, b})) << k << " " << a << " " << b;
    }
    // A candidate and three baselines: three groups, where the round robin of triples has four, one of
    // them without the candidate.
    EXPECT_EQ(GauntletGroups(4, 1), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}}));
    EXPECT_EQ(EngineGroups(4).size(), 4u);
    // No candidate, or a pool of fewer than two: no group can be made.
    for (auto [engines, candidates] : {std::pair{3, 0}, std::pair{3, 2}, std::pair{4, 3}, std::pair{2, 1}})
        EXPECT_TRUE(GauntletGroups(engines, candidates).empty()) << engines << " " << candidates;
}

TEST(GauntletGroups, PlanOfTheGroups) {
    const CMatchPlan plan(GauntletGroups(5, 2), 2, kSeatingsAll);
    EXPECT_EQ(plan.GameCount(), 6LL * 2 * 9 * 6);
    for (long long index = 0; index < plan.GameCount(); ++index) {
        const CGameId id = plan.Game(index);
        ASSERT_EQ(plan.Index(id), index);
        int seats[3];
        plan.EnginesAtSeats(id, seats);
        const int candidates = static_cast<int>(std::count_if(seats, seats + 3, [](int e) { return e < 2; }));
        ASSERT_EQ(candidates, 1) << "game " << index;
        std::vector<int> sorted(seats, seats + 3);
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, plan.Groups()[id.m_nGroup]);
    }
    // The plan of all triples is the one it always was.
    const CMatchPlan all(5, 1, kSeatingsRotate);
    EXPECT_EQ(all.Groups(), EngineGroups(5));
    EXPECT_EQ(all.GameCount(), 10LL * 9 * 3);
}

// Every group plays a deal in all its seatings before the next deal begins: a gauntlet meets the whole
// pool in its first deal, and any first games of a plan hold each group's games within one deal's worth.
TEST(MatchPlan, DealByDealRoundTheGroups) {
    const CMatchPlan gauntlet(GauntletGroups(5, 1), 3, kSeatingsRotate);
    const long long deal = 6 * 3; // six groups, three seatings
    std::set<int> met;
    for (long long index = 0; index < deal; ++index) {
        const CGameId id = gauntlet.Game(index);
        EXPECT_EQ(id.m_nSet, 1);
        EXPECT_EQ(id.m_nDeal, 1);
        EXPECT_EQ(id.m_nGroup, index / 3);
        EXPECT_EQ(id.m_nSeating, index % 3);
        met.insert(gauntlet.Groups()[id.m_nGroup].begin() + 1, gauntlet.Groups()[id.m_nGroup].end());
    }
    EXPECT_EQ(met, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(gauntlet.Game(deal).m_nDeal, 2);
    EXPECT_EQ(gauntlet.Game(9 * deal).m_nSet, 2);

    for (const CMatchPlan& plan : {CMatchPlan(5, 2, kSeatingsAll), gauntlet}) {
        std::vector<long long> perGroup(plan.Groups().size(), 0);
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
                         Case{4, 0, 1, kSeatingsAll, 9}}) {
        SCOPED_TRACE(std::to_string(c.engines) + " engines, " + std::to_string(c.shards) + " shards");
        const CMatchPlan plan = c.gauntlet > 0
                                    ? CMatchPlan(GauntletGroups(c.engines, c.gauntlet), c.sets, c.mode)
                                    : CMatchPlan(c.engines, c.sets, c.mode);
        const CShardRule rule = plan.ShardRule();
        std::vector<int> shardOf(static_cast<std::size_t>(plan.GameCount()), 0);
        for (int k = 1; k <= c.shards; ++k) {
            const std::vector<long long> games = plan.ShardGames(k, c.shards);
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
        for (int group = 0; group < static_cast<int>(plan.Groups().size()); ++group)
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
