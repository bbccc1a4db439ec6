// The gauntlet's groups: every group one candidate and two engines of the pool, each candidate meeting
// every pair of the pool once; and a plan of those groups enumerates their games as a plan of triples does.
#include "match/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
