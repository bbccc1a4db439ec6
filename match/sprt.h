// The sequential test of whether engine A scores better than engine B on the same cards. Each deal gives
// one paired difference once every group holding both engines has played it in every seating: A's score
// summed over the deal's games minus B's, over the number of those groups, so the luck of the cards
// cancels and the whole pool is in every difference. H0 says the mean difference is 0, H1 that it is D
// points a deal; after every difference the log-likelihood ratio of H1 against H0, with the variance
// estimated from the differences themselves, is checked against the bounds log(b / (1 - a)) and
// log((1 - b) / a). Pure arithmetic on numbers: the runner feeds it finished games, the viewer feeds it a
// record, the standings read its verdict back from the record.
#pragma once

#include "record/record.h"
#include "record/verdict.h"

#include <map>
#include <set>
#include <string>
#include <utility>

struct CSprtSettings {
    double m_dDelta = 0;    // D: the mean difference a deal under H1, in points; above 0
    double m_dAlpha = 0.05; // a: the chance of accepting H1 when H0 holds
    double m_dBeta = 0.05;  // b: the chance of accepting H0 when H1 holds
};

// Empty when the test can run with these settings; else what is wrong, naming the option.
std::string CheckSprtSettings(const CSprtSettings& settings);

enum SprtDecision : int {
    kSprtContinue, // neither bound crossed yet
    kSprtAcceptH0, // the ratio fell to the lower bound: no difference of D
    kSprtAcceptH1, // the ratio rose to the upper bound: A is better by D
};

// The ratio is checked from this many differences on. A variance estimated from fewer is too rough to
// stop on, and two engines that score exactly alike would otherwise stop at the first deal.
inline constexpr int kSprtMinimumPairs = 10;

class CSprt {
public:
    explicit CSprt(const CSprtSettings& settings);

    // Adds one paired difference and checks the ratio; returns the decision. Once decided, the test
    // stands: later differences (games that were still being played) change nothing.
    int Add(double difference);

    int Decision() const { return m_nDecision; }
    int Pairs() const { return m_nPairs; }
    // The log-likelihood ratio of H1 against H0; -infinity or +infinity when every difference so far is
    // exactly 0 or exactly D, 0 before the first.
    double Ratio() const;
    double LowerBound() const { return m_dLower; }
    double UpperBound() const { return m_dUpper; }
    // The mean difference a deal and the half width of its 95% interval (0 before two differences).
    double Mean() const { return m_dMean; }
    double HalfWidth() const;
    const CSprtSettings& Settings() const { return m_settings; }

    // The test's state for a progress line: "LLR +1.23 [-2.94, +2.94]".
    std::string Progress() const;
    // The test's result for the standings, with the engines' names: which hypothesis was accepted after
    // how many deals, or that neither was yet, with the mean difference and its interval.
    std::string Verdict(const std::string& a, const std::string& b) const;

    // The decided test as the record keeps it, and the test again from what the record kept.
    CRecordVerdict RecordVerdict(const std::string& a, const std::string& b) const;
    static CSprt FromRecord(const CRecordVerdict& verdict);

private:
    CSprtSettings m_settings;
    double m_dLower;
    double m_dUpper;
    int m_nPairs = 0;
    double m_dMean = 0;
    double m_dSquares = 0; // sum of squared deviations from the mean (Welford's update keeps it exact)
    int m_nDecision = kSprtContinue;
};

// Turns the games of a match into the paired differences of engines A and B. A deal (set, deal) gives its
// difference once every group holding both engines has played every seating of it: A's score summed over
// those games minus B's, over the number of groups, so a difference is in points a deal whatever the size
// of the pool. Games may come in any order; a group's seating seen again before its deal is complete
// counts once.
class CDealPairing {
public:
    // `seatings`: 3 when the seatings rotate, 6 when all orders are played; `groups`: how many groups of
    // the match hold both engines.
    CDealPairing(const std::string& a, const std::string& b, int seatings, int groups);

    // Takes one finished game; true, with the deal's difference, when it completes a deal.
    bool Add(const CGameRecord& game, double& difference);

private:
    struct COpenDeal {
        std::set<std::pair<int, int>> m_seen; // group and seating
        long long m_nSumA = 0;
        long long m_nSumB = 0;
    };

    std::string m_strA;
    std::string m_strB;
    int m_nSeatings;
    int m_nGroups;
    std::map<std::pair<int, int>, COpenDeal> m_deals; // by set and deal, until complete
};
