// The sequential test's statistics: the worked example of docs/sequential-test.md number for number, the
// settings it refuses, and simulated matches from a fixed random source, where it must stop for H1 when
// the true difference is D and for H0 when it is 0, wrong about as often as a and b allow.
#include "match/sprt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace {

// The worked example: differences of A's score minus B's, deal by deal, with D = 100 and a = b = 0.05.
const double kExample[] = {300, -100, 200, 0, 500, -200, 100, 300, 0, 400, 100, 200, 300, -100, 200};

TEST(Sprt, WorkedExample) {
    CSprt test({100, 0.05, 0.05});
    EXPECT_NEAR(test.LowerBound(), -2.944, 0.0005);
    EXPECT_NEAR(test.UpperBound(), 2.944, 0.0005);
    // The ratio after each deal, as the example's table gives it.
    const double ratios[] = {0.405, 0.223, 0.663, 0.673, 1.014, 0.618, 0.801, 1.227,
                             1.266, 1.711, 1.962, 2.352, 2.794, 2.593, 2.998};
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE("deal " + std::to_string(k + 1));
        const int decision = test.Add(kExample[k]);
        EXPECT_NEAR(test.Ratio(), ratios[k], 0.0005);
        EXPECT_EQ(decision, k < 14 ? kSprtContinue : kSprtAcceptH1);
    }
    EXPECT_EQ(test.Pairs(), 15);
    EXPECT_NEAR(test.Mean(), 146.67, 0.005);
    EXPECT_NEAR(test.HalfWidth(), 100.97, 0.005);
    EXPECT_EQ(test.Progress(), "LLR +3.00 [-2.94, +2.94]");
    EXPECT_EQ(test.Verdict("new", "old"),
              "SPRT new vs old (D = 100, a = 0.05, b = 0.05): H1 accepted after 15 deals: new scores 100 a "
              "deal more than old; mean difference +146.7 ± 101.0 a deal; LLR +3.00 [-2.94, +2.94]");

    // Decided: a deal still being played when the run stopped changes nothing.
    EXPECT_EQ(test.Add(-5000), kSprtAcceptH1);
    EXPECT_EQ(test.Pairs(), 15);
    EXPECT_NEAR(test.Ratio(), 2.998, 0.0005);
}

TEST(Sprt, BoundsFollowTheErrorRates) {
    const CSprt test({50, 0.01, 0.10});
    EXPECT_NEAR(test.LowerBound(), std::log(0.10 / 0.99), 1e-12);
    EXPECT_NEAR(test.UpperBound(), std::log(0.90 / 0.01), 1e-12);
    EXPECT_EQ(test.Progress(), "LLR +0.00 [-2.29, +4.50]");
    EXPECT_EQ(test.Verdict("a", "b"),
              "SPRT a vs b (D = 50, a = 0.01, b = 0.1): no decision after 0 deals; mean "
              "difference +0.0 ± 0.0 a deal; LLR +0.00 [-2.29, +4.50]");
}

// Engines that score exactly alike on every deal give a ratio of -infinity; every deal exactly D gives
// +infinity. Either way the test waits for its minimum of deals before it stops.
TEST(Sprt, ExactDifferencesDecideAtTheMinimum) {
    for (double value : {0.0, 100.0}) {
        CSprt test({100, 0.05, 0.05});
        for (int k = 1; k < kSprtMinimumPairs; ++k)
            ASSERT_EQ(test.Add(value), kSprtContinue) << value << ", deal " << k;
        EXPECT_EQ(test.Add(value), value == 0 ? kSprtAcceptH0 : kSprtAcceptH1) << value;
        EXPECT_TRUE(std::isinf(test.Ratio()));
        EXPECT_EQ(test.HalfWidth(), 0);
        EXPECT_NE(test.Verdict("a", "b").find(value == 0 ? "H0 accepted after 10 deals: a does not score 100"
                                                         : "H1 accepted after 10 deals"),
                  std::string::npos)
            << test.Verdict("a", "b");
    }
    CSprt zero({100, 0.05, 0.05});
    for (int k = 0; k < kSprtMinimumPairs; ++k)
        zero.Add(0);
    EXPECT_EQ(zero.Progress(), "LLR -inf [-2.94, +2.94]");
}

TEST(Sprt, RefusesSettingsItCannotTestWith) {
    struct Case {
        CSprtSettings settings;
        const char* says; // nullptr: accepted
    };
    const Case cases[] = {
        {{100, 0.05, 0.05}, nullptr},
        {{0.5, 0.001, 0.2}, nullptr},
        {{0, 0.05, 0.05}, "--sprt-delta"},
        {{-10, 0.05, 0.05}, "--sprt-delta"},
        {{NAN, 0.05, 0.05}, "--sprt-delta"},
        {{INFINITY, 0.05, 0.05}, "--sprt-delta"},
        {{100, 0, 0.05}, "--sprt-alpha"},
        {{100, 1, 0.05}, "--sprt-alpha"},
        {{100, NAN, 0.05}, "--sprt-alpha"},
        {{100, 0.05, -0.1}, "--sprt-beta"},
        {{100, 0.6, 0.4}, "add up to less than 1"},
    };
    for (const Case& c : cases) {
        const std::string why = CheckSprtSettings(c.settings);
        if (c.says == nullptr)
            EXPECT_EQ(why, "") << c.settings.m_dDelta;
        else
            EXPECT_NE(why.find(c.says), std::string::npos) << c.settings.m_dDelta << ": " << why;
    }
}

// A game of deal (group 0, set 1, deal `deal`) in `seating` with these engines and scores.
CGameRecord Game(int deal, int seating, const std::array<const char*, 3>& engines,
                 const std::array<int, 3>& scores, int group = 0) {
    CGameRecord game;
    game.m_nGroup = group;
    game.m_nDeal = deal;
    game.m_nSeating = seating;
    for (int s = 0; s < kSeats; ++s) {
        game.m_aEngines[s] = engines[s];
        game.m_aScores[s] = scores[s];
    }
    return game;
}

// A deal gives its difference when the last seating of the last group holding both engines comes in,
// whatever the order, as the mean over those groups; a group without both engines, a seating seen twice
// and a seating outside the mode give nothing.
TEST(DealPairing, OneDifferenceADealOnceEveryGroupHasPlayedEverySeating) {
    CDealPairing pairing("new", "old", 3, 2);
    double difference = 0;
    struct CFeed {
        CGameRecord game;
        bool completes;
    };
    const CFeed feeds[] = {
        {Game(1, 2, {"x", "new", "old"}, {200, -100, -100}), false},
        {Game(2, 0, {"new", "old", "x"}, {-400, 200, 200}), false}, // another deal
        {Game(1, 0, {"new", "old", "x"}, {400, -200, -200}), false},
        {Game(1, 0, {"new", "old", "x"}, {400, -200, -200}), false},   // again
        {Game(1, 1, {"x", "y", "new"}, {200, -100, -100}, 2), false},  // a group without old
        {Game(1, 3, {"old", "new", "x"}, {0, 0, 0}), false},           // mirrored
        {Game(1, 1, {"old", "x", "new"}, {-200, 100, 100}), false},    // group 0 is whole
        {Game(1, 0, {"new", "y", "old"}, {-200, 100, 100}, 1), false}, // group 1
        {Game(1, 2, {"old", "new", "y"}, {0, 0, 0}, 1), false},
        {Game(1, 1, {"y", "old", "new"}, {-100, -100, 200}, 1), true},
    };
    for (const CFeed& feed : feeds)
        EXPECT_EQ(pairing.Add(feed.game, difference), feed.completes)
            << "group " << feed.game.m_nGroup << ", deal " << feed.game.m_nDeal << ", seating "
            << feed.game.m_nSeating;
    // Group 0: new -100 + 400 + 100 = 400, old -100 - 200 - 200 = -500; group 1: new -200 + 0 + 200 = 0,
    // old 100 + 0 - 100 = 0. (900 + 0) / 2 groups.
    EXPECT_EQ(difference, 450);

    // The same engine in two seats counts at both.
    CDealPairing all("new", "old", 6, 1);
    int completed = 0;
    for (int seating : {5, 4, 3, 2, 1, 0}) {
        difference = 0;
        completed += all.Add(Game(1, seating, {"new", "old", "new"}, {-100, 200, -100}), difference);
    }
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(difference, 6 * -200 - 6 * 200);
}

// The verdict kept in the record gives back the test as it stood: the same text, the same ratio.
TEST(Sprt, AVerdictReadBackFromTheRecordIsTheSameTest) {
    CSprt test({100, 0.05, 0.05});
    for (double x : kExample)
        test.Add(x);
    const std::string line = FormatVerdictLine(test.RecordVerdict("new", "old \"2\""));
    EXPECT_TRUE(IsVerdictLine(line));
    CRecordVerdict verdict;
    std::string why;
    ASSERT_TRUE(ParseVerdictLine(line, verdict, why)) << why << ": " << line;
    const CSprt back = CSprt::FromRecord(verdict);
    EXPECT_EQ(back.Verdict("new", "old"), test.Verdict("new", "old"));
    EXPECT_EQ(back.Ratio(), test.Ratio());
    EXPECT_EQ(verdict.m_strB, "old \"2\"");
    EXPECT_EQ(FormatVerdictLine(verdict), line);
    // A line that is not a whole verdict is named as one and refused.
    for (const std::string& bent :
         {std::string(R"({"verdict":{"test":"sprt","a":"x"}})"),
          line.substr(0, line.find("\"accepted\"")) + "\"accepted\":\"H2\"}}",
          std::string(R"({"verdict":{"test":"elo","a":"a","b":"b","delta":1,"alpha":0.05,"beta":0.05,)"
                      R"("accepted":"H0","deals":10,"mean":0,"variance":0}})")}) {
        EXPECT_TRUE(IsVerdictLine(bent)) << bent;
        EXPECT_FALSE(ParseVerdictLine(bent, verdict, why)) << bent;
    }
    EXPECT_FALSE(IsVerdictLine(R"({"game":1,"verdict":{}})"));
}

// A fixed random source that gives the same numbers with every standard library: the 64-bit Mersenne
// twister is fixed by the standard, the normal numbers are made from it here.
class CSource {
public:
    explicit CSource(std::uint64_t seed) : m_random(seed) {}
    double Uniform() { return static_cast<double>(m_random() >> 11) * 0x1.0p-53; }
    double Normal(double mean, double sd) {
        const double u = 1.0 - Uniform(); // in (0, 1]
        return mean + sd * std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * Uniform());
    }

private:
    std::mt19937_64 m_random;
};

using Draw = std::function<double(CSource&, double mean)>;

struct SimulationCase {
    const char* name;
    CSprtSettings settings;
    Draw draw; // one paired difference with the given true mean
};

void PrintTo(const SimulationCase& c, std::ostream* os) { *os << c.name; }

class SprtSimulation : public ::testing::TestWithParam<SimulationCase> {};

// Many simulated runs with the true difference 0, many with D: each stops, and the share that accepts
// the wrong hypothesis lies near a (with 0) and b (with D): below it but for three standard errors of
// the estimate, and above a third of it, since a test that is never wrong waits longer than it needs to.
TEST_P(SprtSimulation, StopsRightAndErrsAsOftenAsAllowed) {
    const SimulationCase& c = GetParam();
    constexpr int kRuns = 2000;
    constexpr int kLongestRun = 100000;
    CSource source(20240601);
    for (const bool h1 : {false, true}) {
        const double truth = h1 ? c.settings.m_dDelta : 0;
        int wrong = 0;
        long long pairs = 0;
        for (int run = 0; run < kRuns; ++run) {
            CSprt test(c.settings);
            int decision = kSprtContinue;
            while (decision == kSprtContinue && test.Pairs() < kLongestRun)
                decision = test.Add(c.draw(source, truth));
            ASSERT_NE(decision, kSprtContinue) << "run " << run << " did not stop";
            wrong += decision != (h1 ? kSprtAcceptH1 : kSprtAcceptH0);
            pairs += test.Pairs();
        }
        const double allowed = h1 ? c.settings.m_dBeta : c.settings.m_dAlpha;
        const double rate = static_cast<double>(wrong) / kRuns;
        const double error = std::sqrt(allowed * (1 - allowed) / kRuns);
        EXPECT_LE(rate, allowed + 3 * error) << (h1 ? "true difference D" : "true difference 0") << ", "
                                             << static_cast<double>(pairs) / kRuns << " deals a run";
        EXPECT_GE(rate, allowed / 3) << (h1 ? "true difference D" : "true difference 0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SprtSimulation,
    ::testing::Values(
        SimulationCase{"Normal", {50, 0.05, 0.05}, [](CSource& s, double m) { return s.Normal(m, 300); }},
        // Scores move in steps of 100 points, so do the differences.
        SimulationCase{"ScoreSteps",
                       {100, 0.05, 0.05},
                       [](CSource& s, double m) { return 100 * std::round(s.Normal(m / 100, 6)); }},
        // Most deals are close, a few (bombs, springs) swing far.
        SimulationCase{
            "HeavyTails",
            {100, 0.05, 0.05},
            [](CSource& s, double m) { return s.Uniform() < 0.8 ? s.Normal(m, 200) : s.Normal(m, 1200); }},
        SimulationCase{
            "UnequalRates", {50, 0.01, 0.10}, [](CSource& s, double m) { return s.Normal(m, 300); }}),
    [](const ::testing::TestParamInfo<SimulationCase>& info) { return std::string(info.param.name); });

} // namespace
