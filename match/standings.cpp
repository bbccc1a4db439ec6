// Standings from the match records.
#include "match/standings.h"
#include "record/textformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kZ95 = 1.96;

} // namespace

void MeanInterval(long long count, double sum, double squares, double& mean, double& halfWidth) {
    mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
    halfWidth = 0.0;
    if (count < 2)
        return;
    const double variance =
        std::max(0.0, (squares - sum * sum / static_cast<double>(count)) / static_cast<double>(count - 1));
    halfWidth = kZ95 * std::sqrt(variance / static_cast<double>(count));
}

void CStandings::Add(const CGameRecord& r) {
    ++m_nGames;
    if (r.m_nSeating >= 3)
        m_nSeatings = 6;
    CDealSums& deal = m_deals[{r.m_nGroup, r.m_nSet, r.m_nDeal}];
    ++deal.m_nGames;
    for (int s = 0; s < kSeats; ++s) {
        CEngineStats& e = m_engines[r.m_aEngines[s]];
        const int score = r.m_aScores[s];
        ++e.m_nGames;
        e.m_nTotal += score;
        e.m_dSquares += static_cast<double>(score) * score;
        deal.m_sums[r.m_aEngines[s]] += score;
        if (r.HasFault() || r.m_nDeclarer < 0)
            continue;
        if (s == r.m_nDeclarer) {
            ++e.m_nDeclared;
            e.m_nDeclarerWon += score > 0;
        } else {
            ++e.m_nDefended;
            e.m_nDefenderWon += score > 0;
        }
    }
    for (int i = 0; i < r.FaultCount(); ++i)
        ++m_engines[r.FaultAt(i).m_strEngine].m_faults[FaultKindName(r.FaultAt(i).m_nKind)];
    if (!r.m_bThinkTimes)
        return;
    auto think = [&](int seat, int ms) {
        CEngineStats& e = m_engines[r.m_aEngines[seat]];
        ++e.m_nThinks;
        e.m_nThinkMs += ms;
        e.m_nLongestMs = std::max(e.m_nLongestMs, ms);
    };
    for (std::size_t k = 0; k < r.m_vBidMs.size(); ++k)
        think(r.m_vBids[k].m_nSeat, r.m_vBidMs[k]);
    for (std::size_t k = 0; k < r.m_vPlayMs.size(); ++k)
        think(r.m_vPlays[k].m_nSeat, r.m_vPlayMs[k]);
}

// Highest total first; equal totals by name.
std::vector<std::string> CStandings::Ranked() const {
    std::vector<std::string> names;
    for (const auto& [name, stats] : m_engines)
        names.push_back(name);
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return m_engines.at(a).m_nTotal > m_engines.at(b).m_nTotal;
    });
    return names;
}

std::string CStandings::Leader() const {
    const std::vector<std::string> names = Ranked();
    if (names.empty())
        return {};
    return names.front() + Printf(" %+lld", m_engines.at(names.front()).m_nTotal);
}

std::string CStandings::Format() const {
    auto shown = [&](const std::string& name) {
        return m_remote.count(name) > 0 ? name + " (remote)" : name;
    };
    std::size_t width = 6;
    for (const auto& [name, stats] : m_engines)
        width = std::max(width, shown(name).size());
    const int w = static_cast<int>(width);
    std::string out = Printf("Standings after %d games\n", m_nGames) + m_strMissing;
    out += Printf("%-*s %7s %9s %9s %9s %14s %14s %10s %9s  %s\n", w, "engine", "games", "total", "mean",
                  "95% CI", "declarer won", "defender won", "think mean", "longest", "faults");
    for (const std::string& name : Ranked()) {
        const CEngineStats& e = m_engines.at(name);
        double mean = 0, half = 0;
        MeanInterval(e.m_nGames, static_cast<double>(e.m_nTotal), e.m_dSquares, mean, half);
        std::string faults;
        for (const auto& [kind, count] : e.m_faults)
            faults += (faults.empty() ? "" : ", ") + kind + " " + std::to_string(count);
        // Records written before think times were kept have none to show.
        const std::string thinkMean =
            e.m_nThinks > 0 ? Printf("%.0f ms", static_cast<double>(e.m_nThinkMs) / e.m_nThinks) : "-";
        const std::string longest = e.m_nThinks > 0 ? Printf("%d ms", e.m_nLongestMs) : "-";
        out += Printf("%-*s %7lld %9lld %+9.1f %9.1f %14s %14s %10s %9s  %s\n", w, shown(name).c_str(),
                      e.m_nGames, e.m_nTotal, mean, half,
                      Printf("%d of %d", e.m_nDeclarerWon, e.m_nDeclared).c_str(),
                      Printf("%d of %d", e.m_nDefenderWon, e.m_nDefended).c_str(), thinkMean.c_str(),
                      longest.c_str(), faults.empty() ? "none" : faults.c_str());
    }

    // Between two engines, on each deal they played in every seating: whose score over the seatings was
    // higher. Luck of the cards cancels, so this says who beats whom.
    struct CPair {
        int m_nDeals = 0, m_nBetter = 0, m_nWorse = 0;
        double m_dSum = 0, m_dSquares = 0;
    };
    std::map<std::pair<std::string, std::string>, CPair> pairs;
    for (const auto& [key, deal] : m_deals) {
        if (deal.m_nGames != m_nSeatings)
            continue;
        for (auto a = deal.m_sums.begin(); a != deal.m_sums.end(); ++a)
            for (auto b = std::next(a); b != deal.m_sums.end(); ++b) {
                CPair& p = pairs[{a->first, b->first}];
                const double diff = static_cast<double>(a->second - b->second);
                ++p.m_nDeals;
                p.m_nBetter += diff > 0;
                p.m_nWorse += diff < 0;
                p.m_dSum += diff;
                p.m_dSquares += diff * diff;
            }
    }
    if (pairs.empty())
        return out;
    out += "\nPairwise, on the same cards (each deal's score summed over its seatings):\n";
    for (const auto& [names, p] : pairs) {
        double mean = 0, half = 0;
        MeanInterval(p.m_nDeals, p.m_dSum, p.m_dSquares, mean, half);
        const std::string verdict = mean - half > 0   ? names.first + " beats " + names.second
                                    : mean + half < 0 ? names.second + " beats " + names.first
                                                      : "no clear difference";
        out += Printf("%-*s vs %-*s %5d deals: better %d, worse %d, even %d; %+.1f ± %.1f a deal; ", w,
                      names.first.c_str(), w, names.second.c_str(), p.m_nDeals, p.m_nBetter, p.m_nWorse,
                      p.m_nDeals - p.m_nBetter - p.m_nWorse, mean, half) +
               verdict + "\n";
    }
    return out;
}
