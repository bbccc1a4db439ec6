// The standings of one match's records, and a record put in game order.
#include "match/records.h"
#include "deals/outputfile.h"
#include "match/plan.h"
#include "match/recordcheck.h"
#include "record/textformat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <vector>

namespace {

// Splits up to this many shards are counted shard by shard; the shards of a finer split, into which
// every split among the records falls, stand for them all.
constexpr long long kMostCountedShards = 1 << 20;

// What the records lack of their match: the games neither there nor left unplayed by a decided test of
// their shard, in runs of indices, and for every split among the records the shards that would hold them.
// Its cost grows with the games present and the shards, never with the match's games alone: the shards'
// counts come from the shard rule's arithmetic, and the runs are the gaps between the games present,
// walked a block of seatings at a time only where a decided shard's games come between, and no further
// than the last missing game.
CMatchCoverage Coverage(const CMatchHeader& header, const std::set<long long>& games,
                        const std::set<std::pair<int, int>>& shardsSeen,
                        const std::set<std::pair<int, int>>& decided) {
    const CShardRule rule{header.m_nOrder, std::max(1LL, header.m_nGroups),
                          header.m_strSeatings == "all" ? 6 : 3};
    const long long total = std::max(0LL, header.m_nGames);
    // The games that share a shard: a block of seatings in the order by deal, one game in the other.
    const long long unit = rule.m_nOrder == kOrderByGroup ? 1 : rule.m_nSeatings;
    std::set<int> splits;
    for (const auto& [shard, shards] : shardsSeen)
        splits.insert(shards);
    CMatchCoverage coverage;
    coverage.m_nMatchGames = total;
    long long held = 0;
    for (long long game : games)
        held += game >= 0 && game < total;

    // Each split's shards that lack games, and how many are missing. Every split divides the least common
    // multiple of them all, and a game's shard of a split N is its shard k of that finer split, as
    // (k - 1) mod N + 1: shard by shard of the finer split, the games not held are missing or left
    // unplayed by a decided shard.
    std::map<std::pair<int, int>, long long> lacks; // by split and shard
    long long finest = 1;
    for (int split : splits)
        finest = finest > kMostCountedShards ? finest : std::lcm(finest, static_cast<long long>(split));
    const bool counted = finest <= kMostCountedShards;
    long long missing = 0;
    if (counted) {
        std::vector<long long> heldIn(static_cast<std::size_t>(finest) + 1, 0);
        for (long long game : games)
            if (game >= 0 && game < total)
                ++heldIn[static_cast<std::size_t>(rule.ShardOf(game, static_cast<int>(finest)))];
        for (int k = 1; k <= finest; ++k) {
            const long long notHeld =
                rule.GamesBefore(total, k, static_cast<int>(finest)) - heldIn[static_cast<std::size_t>(k)];
            if (notHeld == 0 ||
                std::any_of(decided.begin(), decided.end(),
                            [&](const std::pair<int, int>& d) { return (k - 1) % d.second + 1 == d.first; }))
                continue;
            missing += notHeld;
            for (int split : splits)
                lacks[{split, (k - 1) % split + 1}] += notHeld;
        }
    }

    // The runs of missing games: the gaps between the games present, less the games of decided shards,
    // walked only as far as the last missing game when the count is known.
    long long found = 0;
    auto lacking = [&](long long first, long long last) {
        found += last - first + 1;
        if (!coverage.m_vRanges.empty() && coverage.m_vRanges.back().second == first - 1)
            coverage.m_vRanges.back().second = last;
        else
            coverage.m_vRanges.emplace_back(first, last);
    };
    auto isDecided = [&](long long game) {
        return std::any_of(decided.begin(), decided.end(), [&](const std::pair<int, int>& shard) {
            return rule.ShardOf(game, shard.second) == shard.first;
        });
    };
    auto gap = [&](long long first, long long last) {
        if (decided.empty())
            return lacking(first, last);
        for (long long game = first; game <= last && (!counted || found < missing);) {
            const long long end = std::min(last, (game / unit + 1) * unit - 1);
            if (!isDecided(game))
                lacking(game, end);
            game = end + 1;
        }
    };
    long long from = 0;
    for (long long game : games) {
        if (game < from || game >= total)
            continue;
        if (counted && found == missing)
            break;
        if (game > from)
            gap(from, game - 1);
        from = game + 1;
    }
    if (from < total && (!counted || found < missing))
        gap(from, total - 1);
    coverage.m_nMissing = counted ? missing : found;
    coverage.m_nUnplayed = total - held - coverage.m_nMissing;
    if (!counted)
        for (const auto& [first, last] : coverage.m_vRanges)
            for (long long game = first; game <= last;) {
                const long long end = std::min(last, (game / unit + 1) * unit - 1);
                for (int split : splits)
                    lacks[{split, rule.ShardOf(game, split)}] += end - game + 1;
                game = end + 1;
            }
    for (const auto& [shard, count] : lacks)
        coverage.m_vShards.push_back(
            {shard.second, shard.first, count, shardsSeen.count({shard.second, shard.first}) > 0});
    return coverage;
}

} // namespace

bool ReadStandings(const QStringList& paths, bool mixed, CStandings& standings, std::string& error) {
    // The first header seen stands for the match; games are told apart by their index, and with `mixed` by
    // their match too.
    CRecordCheck check(mixed);
    std::set<std::pair<int, int>> shardsSeen, decided; // shard and split
    std::set<long long> games;
    for (const QString& path : paths) {
        std::pair<int, int> shard{1, 1}; // the shard of the header the lines below belong to
        const bool read = check.ReadFile(
            path,
            [&](const CRecordLine& line, std::string&) {
                if (line.m_bHeader) {
                    for (const CHeaderEngine& engine : line.m_header.m_vEngines)
                        if (engine.m_bRemote)
                            standings.MarkRemote(engine.m_strName);
                    shard = {line.m_header.m_nShard, line.m_header.m_nShards};
                    shardsSeen.insert(shard);
                    return true;
                }
                // A verdict decided the games of the shard it follows.
                if (line.m_bVerdict) {
                    decided.insert(shard);
                    standings.AddVerdict(line.m_verdict, shard.first, shard.second);
                    return true;
                }
                games.insert(line.m_game.m_nGame);
                standings.Add(line.m_game);
                return true;
            },
            error);
        if (!read) {
            if (check.OtherMatch())
                error += ": give standings --mixed to join them all the same";
            return false;
        }
    }
    if (check.Match() != nullptr && !mixed)
        standings.SetCoverage(Coverage(*check.Match(), games, shardsSeen, decided));
    return true;
}

bool SortRecord(const QString& path, std::string& error) {
    std::string header, verdicts;
    std::vector<std::pair<long long, std::string>> games;
    bool sorted = true;
    const bool read = ReadRecordFile(
        path,
        [&](const CRecordLine& line, std::string&) {
            if (line.m_bHeader) {
                sorted = sorted && header.empty() && games.empty();
                if (header.empty())
                    header = line.m_strText;
                return true;
            }
            if (line.m_bVerdict) {
                verdicts += line.m_strText;
                return true;
            }
            sorted =
                sorted && verdicts.empty() && (games.empty() || games.back().first < line.m_game.m_nGame);
            games.emplace_back(line.m_game.m_nGame, line.m_strText);
            return true;
        },
        error);
    if (!read)
        return false;
    if (sorted)
        return true;
    std::stable_sort(games.begin(), games.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string problem =
        WriteFileReplacing(QFile::encodeName(path).toStdString(), [&](std::ostream& file) {
            file.write(header.data(), static_cast<std::streamsize>(header.size()));
            for (const auto& [game, text] : games)
                file.write(text.data(), static_cast<std::streamsize>(text.size()));
            file.write(verdicts.data(), static_cast<std::streamsize>(verdicts.size()));
            return static_cast<bool>(file);
        });
    if (!problem.empty())
        error = path.toStdString() + ": the record cannot be put in game order: " + problem;
    return problem.empty();
}
