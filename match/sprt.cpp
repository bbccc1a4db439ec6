// The sequential test's statistics and the pairing of games into deals.
#include "match/sprt.h"
#include "match/standings.h"
#include "record/textformat.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Two decimals with an explicit sign. Infinite ratios, where every difference is exactly 0 or
// exactly D, print as +inf or -inf.
std::string Signed(double value) {
    if (std::isinf(value))
        return value > 0 ? "+inf" : "-inf";
    return Printf("%+.2f", value);
}

} // namespace

std::string CheckSprtSettings(const CSprtSettings& s) {
    // Written as !(x > 0) so that NaN, which fails every comparison, is rejected as well.
    if (!(s.m_dDelta > 0) || !std::isfinite(s.m_dDelta))
        return "--sprt-delta: the difference to detect must be a number of points above 0";
    if (!(s.m_dAlpha > 0 && s.m_dAlpha < 1))
        return "--sprt-alpha: must lie between 0 and 1";
    if (!(s.m_dBeta > 0 && s.m_dBeta < 1))
        return "--sprt-beta: must lie between 0 and 1";
    // Otherwise the lower bound would not lie below 0 and the upper above it.
    if (!(s.m_dAlpha + s.m_dBeta < 1))
        return "--sprt-alpha and --sprt-beta must add up to less than 1";
    return {};
}

// The lower bound is log(b / (1 - a)) and the upper is log((1 - b) / a). With a = b = 0.05 that
// gives about -2.94 and +2.94.
CSprt::CSprt(const CSprtSettings& settings)
    : m_settings(settings), m_dLower(std::log(settings.m_dBeta / (1 - settings.m_dAlpha))),
      m_dUpper(std::log((1 - settings.m_dBeta) / settings.m_dAlpha)) {}

int CSprt::Add(double difference) {
    if (m_nDecision != kSprtContinue)
        return m_nDecision;
    // This is Welford's update: the mean moves by step / n, and m_dSquares gains step times the
    // distance from the new mean. For differences 2 then 4, the mean goes 2 then 3 and the squares
    // go 0 then 0 + 2 * 1 = 2.
    ++m_nPairs;
    const double step = difference - m_dMean;
    m_dMean += step / m_nPairs;
    m_dSquares += step * (difference - m_dMean);
    // Below kSprtMinimumPairs a difference is counted but neither bound is checked.
    if (m_nPairs < kSprtMinimumPairs)
        return m_nDecision;
    const double ratio = Ratio();
    if (ratio <= m_dLower)
        m_nDecision = kSprtAcceptH0;
    else if (ratio >= m_dUpper)
        m_nDecision = kSprtAcceptH1;
    return m_nDecision;
}

// For normal differences with mean m and unknown variance, the likelihood at its best variance is
// (2 pi e v_m)^(-n/2), where v_m = s2 + (mean - m)^2 is the mean squared distance of the differences from
// m and s2 their own variance. The ratio of H1 (m = D) against H0 (m = 0) is then
// n/2 * log(v_0 / v_1).
double CSprt::Ratio() const {
    if (m_nPairs == 0)
        return 0;
    // This variance divides by n, the maximum-likelihood estimate the ratio needs, not by n - 1.
    const double variance = m_dSquares / m_nPairs;
    const double toH0 = variance + m_dMean * m_dMean;
    const double toH1 = variance + (m_dMean - m_settings.m_dDelta) * (m_dMean - m_settings.m_dDelta);
    // A zero distance to H0 means every difference so far is exactly 0, so H0 is unboundedly
    // likely. Because D > 0, toH0 and toH1 cannot both be 0.
    if (toH0 == 0)
        return -std::numeric_limits<double>::infinity();
    if (toH1 == 0)
        return std::numeric_limits<double>::infinity();
    // For 10 differences with mean 2, variance 1 and D = 2: v0 = 1 + 4 = 5 and v1 = 1, so the
    // ratio is 5 * log 5 ≈ 8.05. That is above +2.94, so H1 is accepted.
    return m_nPairs / 2.0 * std::log(toH0 / toH1);
}

double CSprt::HalfWidth() const {
    // The interval of the standings, from the same sums.
    double mean = 0, half = 0;
    // MeanInterval takes the plain sum and sum of squares, so both are rebuilt: sum = mean * n,
    // and sum of squares = m_dSquares + n * mean².
    MeanInterval(m_nPairs, m_dMean * m_nPairs, m_dSquares + m_dMean * m_dMean * m_nPairs, mean, half);
    return half;
}

std::string CSprt::Progress() const {
    return "LLR " + Signed(Ratio()) + " [" + Signed(m_dLower) + ", " + Signed(m_dUpper) + "]";
}

std::string CSprt::Verdict(const std::string& a, const std::string& b) const {
    std::string text = Printf("SPRT %s vs %s (D = %g, a = %g, b = %g): ", a.c_str(), b.c_str(),
                              m_settings.m_dDelta, m_settings.m_dAlpha, m_settings.m_dBeta);
    const std::string deals = std::to_string(m_nPairs) + (m_nPairs == 1 ? " deal" : " deals");
    if (m_nDecision == kSprtAcceptH1)
        text += "H1 accepted after " + deals + ": " + a + " scores " + Printf("%g", m_settings.m_dDelta) +
                " a deal more than " + b;
    else if (m_nDecision == kSprtAcceptH0)
        text += "H0 accepted after " + deals + ": " + a + " does not score " +
                Printf("%g", m_settings.m_dDelta) + " a deal more than " + b;
    else
        text += "no decision after " + deals;
    return text + Printf("; mean difference %+.1f ± %.1f a deal; ", m_dMean, HalfWidth()) + Progress();
}

CRecordVerdict CSprt::RecordVerdict(const std::string& a, const std::string& b) const {
    CRecordVerdict v;
    v.m_strA = a;
    v.m_strB = b;
    v.m_dDelta = m_settings.m_dDelta;
    v.m_dAlpha = m_settings.m_dAlpha;
    v.m_dBeta = m_settings.m_dBeta;
    v.m_bH1 = m_nDecision == kSprtAcceptH1;
    v.m_nDeals = m_nPairs;
    v.m_dMean = m_dMean;
    // The variance kept divides by n. FromRecord multiplies it back by the deal count to restore
    // m_dSquares.
    v.m_dVariance = m_nPairs > 0 ? m_dSquares / m_nPairs : 0;
    return v;
}

CSprt CSprt::FromRecord(const CRecordVerdict& v) {
    CSprt test({v.m_dDelta, v.m_dAlpha, v.m_dBeta});
    test.m_nPairs = v.m_nDeals;
    test.m_dMean = v.m_dMean;
    test.m_dSquares = v.m_dVariance * v.m_nDeals;
    // Any record that does not say H1 is read back as H0 accepted, so a test taken from a record
    // is always decided.
    test.m_nDecision = v.m_bH1 ? kSprtAcceptH1 : kSprtAcceptH0;
    return test;
}

CDealPairing::CDealPairing(const std::string& a, const std::string& b, int seatings, int groups)
    : m_strA(a), m_strB(b), m_nSeatings(seatings), m_nGroups(std::max(1, groups)) {}

bool CDealPairing::Add(const CGameRecord& game, double& difference) {
    bool holdsA = false, holdsB = false;
    for (const std::string& engine : game.m_aEngines) {
        holdsA = holdsA || engine == m_strA;
        holdsB = holdsB || engine == m_strB;
    }
    // A game without both engines, or with a seating outside 0..seatings-1, is ignored and opens
    // no deal.
    if (!holdsA || !holdsB || game.m_nSeating < 0 || game.m_nSeating >= m_nSeatings)
        return false;
    const auto key = std::make_pair(game.m_nSet, game.m_nDeal);
    COpenDeal& deal = m_deals[key];
    // A (group, seating) pair seen before adds no score. The game still leaves the deal's entry in
    // m_deals.
    if (!deal.m_seen.emplace(game.m_nGroup, game.m_nSeating).second)
        return false;
    // Every seat is checked, so an engine sitting in several seats of one game counts each of
    // them.
    for (int s = 0; s < kSeats; ++s) {
        if (game.m_aEngines[s] == m_strA)
            deal.m_nSumA += game.m_aScores[s];
        if (game.m_aEngines[s] == m_strB)
            deal.m_nSumB += game.m_aScores[s];
    }
    // A deal is complete once groups × seatings distinct pairs are seen, for example 2 groups × 3
    // seatings = 6 games. The long long product cannot overflow.
    if (static_cast<long long>(deal.m_seen.size()) < static_cast<long long>(m_nGroups) * m_nSeatings)
        return false;
    // With A's sum 30 and B's sum 10 over 2 groups, the difference is 10 points a deal.
    difference = static_cast<double>(deal.m_nSumA - deal.m_nSumB) / m_nGroups;
    // The finished deal is erased, so a later game of the same set and deal opens a fresh deal
    // instead of adding to a reported one.
    m_deals.erase(key);
    return true;
}
