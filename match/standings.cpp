// Standings from the match records.
#include "match/standings.h"
#include "record/textformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// This is the normal quantile for a two-sided 95% interval.
constexpr double kZ95 = 1.96;
// The runs of missing games the text names; the JSON names them all.
constexpr std::size_t kRangesShown = 8;

// A run of missing game numbers prints as one number when it is a single game, else as
// "first-last", such as 5-9.
std::string Range(const std::pair<long long, long long>& range) {
    return range.first == range.second ? std::to_string(range.first)
                                       : std::to_string(range.first) + "-" + std::to_string(range.second);
}

std::string Quoted(const std::string& text) { return "\"" + JsonEscape(text) + "\""; }

// A field of a CSV row: quoted when it holds a comma, a quote or a line end, its quotes doubled.
std::string CsvField(const std::string& text) {
    // Text without a comma, quote, CR or LF is written bare. Otherwise it is quoted with its
    // quotes doubled: a,b"c becomes "a,b""c".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A number for JSON: null where it is none (a ratio that is infinite, a time never measured).
std::string JsonValue(double value, bool has = true) {
    // NaN, infinity and any value flagged as absent become null, since JSON has no literal for
    // them.
    return has && std::isfinite(value) ? JsonNumber(value) : std::string("null");
}

std::string CsvNumber(double value, bool has = true) {
    // CSV leaves such a field empty instead of writing null.
    return has && std::isfinite(value) ? JsonNumber(value) : "";
}

// Prints as "shard/shards", for example 2/4.
std::string ShardName(int shard, int shards) { return std::to_string(shard) + "/" + std::to_string(shards); }

} // namespace

void MeanInterval(long long count, double sum, double squares, double& mean, double& halfWidth) {
    // A count of 0 gives a mean of 0 rather than a division by zero.
    mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
    halfWidth = 0.0;
    // With fewer than two values there is no spread to estimate, so the half width stays 0.
    if (count < 2)
        return;
    // This is the sample variance from the sums, (Σx² − (Σx)²/n) / (n − 1), held at 0 because
    // rounding can push it slightly negative. For values 1 and 3: sum 4, squares 10, variance (10
    // − 8) / 1 = 2, half width 1.96 * sqrt(2 / 2) = 1.96.
    const double variance =
        std::max(0.0, (squares - sum * sum / static_cast<double>(count)) / static_cast<double>(count - 1));
    halfWidth = kZ95 * std::sqrt(variance / static_cast<double>(count));
}

void CStandings::Add(const CGameRecord& r) {
    ++m_nGames;
    // A seating number of 3 or more can only come from a match playing all six orders. Pairs
    // treats a deal as complete only when its game count equals m_nSeatings.
    if (r.m_nSeating >= 3)
        m_nSeatings = 6;
    // Deals are keyed by group, set and deal, so each group's copy of a deal sums on its own.
    // Pairs later merges the groups that played the same set and deal.
    CDealSums& deal = m_deals[{r.m_nGroup, r.m_nSet, r.m_nDeal}];
    ++deal.m_nGames;
    for (int s = 0; s < kSeats; ++s) {
        CEngineStats& e = m_engines[r.m_aEngines[s]];
        const int score = r.m_aScores[s];
        ++e.m_nGames;
        e.m_nTotal += score;
        e.m_dSquares += static_cast<double>(score) * score;
        deal.m_sums[r.m_aEngines[s]] += score;
        // A faulted game, or one with no declarer, still counts in games and totals but not in the
        // declarer and defender tallies.
        if (r.HasFault() || r.m_nDeclarer < 0)
            continue;
        if (s == r.m_nDeclarer) {
            ++e.m_nDeclared;
            // A positive score counts as a win for that side.
            e.m_nDeclarerWon += score > 0;
        } else {
            ++e.m_nDefended;
            e.m_nDefenderWon += score > 0;
        }
    }
    // Each fault counts under its engine and the name of its kind. operator[] adds an entry for an
    // engine that appears only in a fault.
    for (int i = 0; i < r.FaultCount(); ++i)
        ++m_engines[r.FaultAt(i).m_strEngine].m_faults[FaultKindName(r.FaultAt(i).m_nKind)];
    // A record without think times adds nothing to the think statistics. An engine with no timed
    // moves shows "-", null or an empty field.
    if (!r.m_bThinkTimes)
        return;
    // Each call is one timed move: it adds to the count and the sum, and keeps the longest.
    auto think = [&](int seat, int ms) {
        CEngineStats& e = m_engines[r.m_aEngines[seat]];
        ++e.m_nThinks;
        e.m_nThinkMs += ms;
        e.m_nLongestMs = std::max(e.m_nLongestMs, ms);
    };
    // The k-th time belongs to the k-th bid or play, and that entry's seat names the engine. The
    // loops run over the time vectors' sizes.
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
    // stable_sort keeps m_engines' iteration order among equal totals.
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return m_engines.at(a).m_nTotal > m_engines.at(b).m_nTotal;
    });
    return names;
}

std::string CStandings::Leader() const {
    const std::vector<std::string> names = Ranked();
    if (names.empty())
        return {};
    // The leader's name with its signed total, such as "alpha +120"; empty when no game has been
    // added.
    return names.front() + Printf(" %+lld", m_engines.at(names.front()).m_nTotal);
}

void CStandings::AddVerdict(const CRecordVerdict& verdict, int shard, int shards) {
    // Each verdict is rebuilt as a decided CSprt, so the formatters ask it for the ratio, bounds
    // and interval as they would a live test.
    m_verdicts.push_back({verdict.m_strA, verdict.m_strB, CSprt::FromRecord(verdict), shard, shards});
}

// Between two engines, on each deal they played in every seating: whose score over the seatings was
// higher. Luck of the cards cancels, so this says who beats whom. A deal played by several groups holding
// both is one difference, their mean: the groups share the cards' luck, so the deal is the unit the
// interval counts.
std::map<std::pair<std::string, std::string>, CStandings::CPair> CStandings::Pairs() const {
    std::map<std::tuple<std::string, std::string, int, int>, std::pair<double, int>> byDeal; // sum, groups
    for (const auto& [key, deal] : m_deals) {
        // Only a deal whose game count equals m_nSeatings gives a difference. A group that missed
        // a seating contributes nothing for that deal.
        if (deal.m_nGames != m_nSeatings)
            continue;
        // Each unordered pair of engines in the deal is taken once, in m_sums' iteration order.
        // The first engine is the pair's "a", and the difference is a minus b.
        for (auto a = deal.m_sums.begin(); a != deal.m_sums.end(); ++a)
            for (auto b = std::next(a); b != deal.m_sums.end(); ++b) {
                // The key keeps both names, set and deal but drops the group, so groups that
                // played the same cards add into one entry; `second` counts those groups.
                auto& sum = byDeal[{a->first, b->first, std::get<1>(key), std::get<2>(key)}];
                sum.first += static_cast<double>(a->second - b->second);
                ++sum.second;
            }
    }
    std::map<std::pair<std::string, std::string>, CPair> pairs;
    for (const auto& [key, sum] : byDeal) {
        CPair& p = pairs[{std::get<0>(key), std::get<1>(key)}];
        // The deal's difference is the mean over its groups. Two groups differing by 6 and −2 give
        // one difference of 2.
        const double diff = sum.first / sum.second;
        ++p.m_nDeals;
        // An exactly equal deal counts as neither better nor worse, and "even" is later computed
        // as deals minus both.
        p.m_nBetter += diff > 0;
        p.m_nWorse += diff < 0;
        p.m_dSum += diff;
        p.m_dSquares += diff * diff;
    }
    return pairs;
}

// What the records lack of their match, and what was left unplayed on purpose.
std::string CStandings::CoverageText() const {
    // Without coverage information there is nothing to say, so the text is empty.
    if (!m_bCoverage)
        return {};
    const CMatchCoverage& c = m_coverage;
    std::string text;
    const std::string total = " of the match's " + std::to_string(c.m_nMatchGames) + " games";
    if (c.m_nUnplayed > 0)
        text += "Not played: " + std::to_string(c.m_nUnplayed) + total +
                ", left out once the sequential test had decided\n";
    if (c.m_nMissing <= 0)
        return text;
    text += "Missing " + std::to_string(c.m_nMissing) + total;
    // Only adjacent repeats are dropped, so this lists each split once only if m_vShards keeps the
    // lacks of one split together.
    std::vector<int> splits;
    for (const CMatchCoverage::CShardLack& lack : c.m_vShards)
        if (splits.empty() || splits.back() != lack.m_nShards)
            splits.push_back(lack.m_nShards);
    // When every lack comes from an unsplit run, the only advice is to resume it.
    if (splits == std::vector<int>{1}) {
        text += ": resume the run that has not finished\n";
    } else {
        for (int split : splits) {
            std::vector<std::string> absent, unfinished;
            for (const CMatchCoverage::CShardLack& lack : c.m_vShards) {
                if (lack.m_nShards != split)
                    continue;
                const std::string name = ShardName(lack.m_nShard, lack.m_nShards);
                if (lack.m_bAmongRecords)
                    unfinished.push_back(name + " lacks " + std::to_string(lack.m_nLacks));
                else
                    absent.push_back(name);
            }
            text += ";";
            // The split is named only when lacks come from more than one split.
            if (splits.size() > 1)
                text += " of the split in " + std::to_string(split) + ":";
            if (!absent.empty())
                text += " not among the records: shard" + std::string(absent.size() > 1 ? "s " : " ") +
                        Joined(absent, ", ") + (unfinished.empty() ? "" : ";");
            if (!unfinished.empty())
                text += " unfinished (resume them): shard " + Joined(unfinished, ", shard ");
        }
        text += "\n";
    }
    std::vector<std::string> ranges;
    // At most kRangesShown runs are printed; the rest are only counted.
    for (std::size_t i = 0; i < c.m_vRanges.size() && i < kRangesShown; ++i)
        ranges.push_back(Range(c.m_vRanges[i]));
    text += "Games missing: " + Joined(ranges, ", ");
    if (c.m_vRanges.size() > kRangesShown)
        text += " and " + std::to_string(c.m_vRanges.size() - kRangesShown) + " more runs";
    return text + "\n";
}

std::string CStandings::Format(int format) const {
    // Any format other than JSON or CSV falls to the text table.
    return format == kStandingsJson ? Json() : format == kStandingsCsv ? Csv() : Text();
}

std::string CStandings::Text() const {
    auto shown = [&](const std::string& name) {
        // Remote engines are marked in the name column, and the mark counts toward the column
        // width.
        return m_remote.count(name) > 0 ? name + " (remote)" : name;
    };
    // The column is at least the width of the "engine" header, 6 characters.
    std::size_t width = 6;
    for (const auto& [name, stats] : m_engines)
        width = std::max(width, shown(name).size());
    const int w = static_cast<int>(width);
    std::string out = Printf("Standings after %d games\n", m_nGames) + CoverageText();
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
        // %-*s pads every name to the width w found above, so the columns line up.
        out += Printf("%-*s %7lld %9lld %+9.1f %9.1f %14s %14s %10s %9s  %s\n", w, shown(name).c_str(),
                      e.m_nGames, e.m_nTotal, mean, half,
                      Printf("%d of %d", e.m_nDeclarerWon, e.m_nDeclared).c_str(),
                      Printf("%d of %d", e.m_nDefenderWon, e.m_nDefended).c_str(), thinkMean.c_str(),
                      longest.c_str(), faults.empty() ? "none" : faults.c_str());
    }

    const auto pairs = Pairs();
    if (!pairs.empty())
        out += "\nPairwise, on the same cards (each deal's score summed over its seatings):\n";
    for (const auto& [names, p] : pairs) {
        double mean = 0, half = 0;
        MeanInterval(p.m_nDeals, p.m_dSum, p.m_dSquares, mean, half);
        // Only an interval wholly above or below 0 names a winner. 3 ± 2 says the first beats the
        // second; 1 ± 2 says no clear difference.
        const std::string verdict = mean - half > 0   ? names.first + " beats " + names.second
                                    : mean + half < 0 ? names.second + " beats " + names.first
                                                      : "no clear difference";
        out += Printf("%-*s vs %-*s %5d deals: better %d, worse %d, even %d; %+.1f ± %.1f a deal; ", w,
                      names.first.c_str(), w, names.second.c_str(), p.m_nDeals, p.m_nBetter, p.m_nWorse,
                      p.m_nDeals - p.m_nBetter - p.m_nWorse, mean, half) +
               verdict + "\n";
    }
    for (const CVerdict& v : m_verdicts)
        out += "\n" +
               (v.m_nShards > 1 ? "shard " + ShardName(v.m_nShard, v.m_nShards) + ": " : std::string()) +
               v.m_test.Verdict(v.m_strA, v.m_strB) + "\n";
    return out;
}

std::string CStandings::Json() const {
    // The JSON is assembled by hand. "match" is null when no coverage information was set.
    std::string out = "{\n  \"games\": " + std::to_string(m_nGames) + ",\n  \"match\": ";
    if (!m_bCoverage) {
        out += "null";
    } else {
        const CMatchCoverage& c = m_coverage;
        std::vector<std::string> ranges, shards;
        for (const auto& range : c.m_vRanges)
            ranges.push_back("[" + std::to_string(range.first) + ", " + std::to_string(range.second) + "]");
        for (const CMatchCoverage::CShardLack& lack : c.m_vShards)
            shards.push_back("{\"shard\": [" + std::to_string(lack.m_nShard) + ", " +
                             std::to_string(lack.m_nShards) +
                             "], \"lacks\": " + std::to_string(lack.m_nLacks) +
                             ", \"among_records\": " + (lack.m_bAmongRecords ? "true" : "false") + "}");
        out += "{\"games\": " + std::to_string(c.m_nMatchGames) +
               ", \"missing\": " + std::to_string(c.m_nMissing) +
               ", \"not_played_by_decision\": " + std::to_string(c.m_nUnplayed) + ", \"missing_ranges\": [" +
               Joined(ranges, ", ") + "], \"missing_by_shard\": [" + Joined(shards, ", ") + "]}";
    }

    std::vector<std::string> rows;
    for (const std::string& name : Ranked()) {
        const CEngineStats& e = m_engines.at(name);
        double mean = 0, half = 0;
        MeanInterval(e.m_nGames, static_cast<double>(e.m_nTotal), e.m_dSquares, mean, half);
        const bool timed = e.m_nThinks > 0;
        rows.push_back("    {\"name\": " + Quoted(name) +
                       ", \"remote\": " + (m_remote.count(name) > 0 ? "true" : "false") +
                       ", \"games\": " + std::to_string(e.m_nGames) +
                       ", \"total\": " + std::to_string(e.m_nTotal) + ", \"mean\": " + JsonValue(mean) +
                       ", \"ci95\": " + JsonValue(half) + ", \"declared\": " + std::to_string(e.m_nDeclared) +
                       ", \"declarer_won\": " + std::to_string(e.m_nDeclarerWon) +
                       ", \"defended\": " + std::to_string(e.m_nDefended) +
                       ", \"defender_won\": " + std::to_string(e.m_nDefenderWon) + ", \"think_mean_ms\": " +
                       JsonValue(timed ? static_cast<double>(e.m_nThinkMs) / e.m_nThinks : 0, timed) +
                       ", \"longest_ms\": " + JsonValue(e.m_nLongestMs, timed) + "}");
    }
    // An empty list becomes "[" and "]" on two lines; a non-empty one closes on its own indented
    // line.
    out += ",\n  \"engines\": [\n" + Joined(rows, ",\n") + (rows.empty() ? "]" : "\n  ]");

    rows.clear();
    for (const auto& [names, p] : Pairs()) {
        double mean = 0, half = 0;
        MeanInterval(p.m_nDeals, p.m_dSum, p.m_dSquares, mean, half);
        const std::string beats = mean - half > 0   ? Quoted(names.first)
                                  : mean + half < 0 ? Quoted(names.second)
                                                    : "null";
        rows.push_back("    {\"a\": " + Quoted(names.first) + ", \"b\": " + Quoted(names.second) +
                       ", \"deals\": " + std::to_string(p.m_nDeals) + ", \"better\": " +
                       std::to_string(p.m_nBetter) + ", \"worse\": " + std::to_string(p.m_nWorse) +
                       ", \"even\": " + std::to_string(p.m_nDeals - p.m_nBetter - p.m_nWorse) +
                       ", \"mean\": " + JsonValue(mean) + ", \"ci95\": " + JsonValue(half) +
                       ", \"beats\": " + beats + "}");
    }
    out += ",\n  \"crosstable\": [\n" + Joined(rows, ",\n") + (rows.empty() ? "]" : "\n  ]");

    rows.clear();
    for (const std::string& name : Ranked()) {
        std::string row = "    {\"engine\": " + Quoted(name);
        // Every kind from kBidFault through kWithdrawnFault is written, with 0 for kinds not seen,
        // so every engine's row carries the same keys.
        for (int kind = kBidFault; kind <= kWithdrawnFault; ++kind) {
            const auto count = m_engines.at(name).m_faults.find(FaultKindName(kind));
            row += std::string(", \"") + FaultKindName(kind) +
                   "\": " + std::to_string(count == m_engines.at(name).m_faults.end() ? 0 : count->second);
        }
        rows.push_back(row + "}");
    }
    out += ",\n  \"faults\": [\n" + Joined(rows, ",\n") + (rows.empty() ? "]" : "\n  ]");

    rows.clear();
    for (const CVerdict& v : m_verdicts) {
        const CSprt& t = v.m_test;
        rows.push_back("    {\"shard\": [" + std::to_string(v.m_nShard) + ", " + std::to_string(v.m_nShards) +
                       "], \"a\": " + Quoted(v.m_strA) + ", \"b\": " + Quoted(v.m_strB) + ", \"delta\": " +
                       JsonValue(t.Settings().m_dDelta) + ", \"alpha\": " + JsonValue(t.Settings().m_dAlpha) +
                       ", \"beta\": " + JsonValue(t.Settings().m_dBeta) +
                       ", \"accepted\": " + (t.Decision() == kSprtAcceptH1 ? "\"H1\"" : "\"H0\"") +
                       ", \"deals\": " + std::to_string(t.Pairs()) + ", \"mean\": " + JsonValue(t.Mean()) +
                       ", \"ci95\": " + JsonValue(t.HalfWidth()) + ", \"llr\": " + JsonValue(t.Ratio()) +
                       ", \"lower\": " + JsonValue(t.LowerBound()) +
                       ", \"upper\": " + JsonValue(t.UpperBound()) + "}");
    }
    out += ",\n  \"sequential_tests\": [\n" + Joined(rows, ",\n") + (rows.empty() ? "]" : "\n  ]");
    return out + "\n}\n";
}

// Tables one after another, a blank line between them, each with its row of names first.
std::string CStandings::Csv() const {
    // CSV output is several tables, each led by its own header row.
    std::string out = "engine,remote,games,total,mean,ci95,declared,declarer_won,defended,defender_won,"
                      "think_mean_ms,longest_ms\n";
    for (const std::string& name : Ranked()) {
        const CEngineStats& e = m_engines.at(name);
        double mean = 0, half = 0;
        MeanInterval(e.m_nGames, static_cast<double>(e.m_nTotal), e.m_dSquares, mean, half);
        const bool timed = e.m_nThinks > 0;
        out += Joined({CsvField(name), m_remote.count(name) > 0 ? "true" : "false",
                       std::to_string(e.m_nGames), std::to_string(e.m_nTotal), CsvNumber(mean),
                       CsvNumber(half), std::to_string(e.m_nDeclared), std::to_string(e.m_nDeclarerWon),
                       std::to_string(e.m_nDefended), std::to_string(e.m_nDefenderWon),
                       CsvNumber(timed ? static_cast<double>(e.m_nThinkMs) / e.m_nThinks : 0, timed),
                       CsvNumber(e.m_nLongestMs, timed)},
                      ",") +
               "\n";
    }
    out += "\na,b,deals,better,worse,even,mean,ci95,beats\n";
    for (const auto& [names, p] : Pairs()) {
        double mean = 0, half = 0;
        MeanInterval(p.m_nDeals, p.m_dSum, p.m_dSquares, mean, half);
        // Without a clear winner the beats field is left empty.
        const std::string beats = mean - half > 0 ? names.first : mean + half < 0 ? names.second : "";
        out += Joined({CsvField(names.first), CsvField(names.second), std::to_string(p.m_nDeals),
                       std::to_string(p.m_nBetter), std::to_string(p.m_nWorse),
                       std::to_string(p.m_nDeals - p.m_nBetter - p.m_nWorse), CsvNumber(mean),
                       CsvNumber(half), CsvField(beats)},
                      ",") +
               "\n";
    }
    out += "\nengine";
    for (int kind = kBidFault; kind <= kWithdrawnFault; ++kind)
        out += std::string(",") + FaultKindName(kind);
    out += "\n";
    for (const std::string& name : Ranked()) {
        out += CsvField(name);
        for (int kind = kBidFault; kind <= kWithdrawnFault; ++kind) {
            const auto count = m_engines.at(name).m_faults.find(FaultKindName(kind));
            out += "," + std::to_string(count == m_engines.at(name).m_faults.end() ? 0 : count->second);
        }
        out += "\n";
    }
    // The test table and its header appear only when there are verdicts. The other tables always
    // print their header, even with no rows.
    if (m_verdicts.empty())
        return out;
    out += "\nshard,a,b,delta,alpha,beta,accepted,deals,mean,ci95,llr,lower,upper\n";
    for (const CVerdict& v : m_verdicts) {
        const CSprt& t = v.m_test;
        out += Joined({ShardName(v.m_nShard, v.m_nShards), CsvField(v.m_strA), CsvField(v.m_strB),
                       CsvNumber(t.Settings().m_dDelta), CsvNumber(t.Settings().m_dAlpha),
                       CsvNumber(t.Settings().m_dBeta), t.Decision() == kSprtAcceptH1 ? "H1" : "H0",
                       std::to_string(t.Pairs()), CsvNumber(t.Mean()), CsvNumber(t.HalfWidth()),
                       CsvNumber(t.Ratio()), CsvNumber(t.LowerBound()), CsvNumber(t.UpperBound())},
                      ",") +
               "\n";
    }
    return out;
}
