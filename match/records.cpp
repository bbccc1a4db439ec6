// The standings of one match's records, and a record put in game order.
#include "match/records.h"
#include "match/plan.h"
#include "match/recordcheck.h"
#include "record/textformat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

// What the records lack of their match: the games neither there nor left unplayed by a decided test of
// their shard, in runs of indices, and for every split among the records the shards that would hold them.
CMatchCoverage Coverage(const CMatchHeader& header, const std::set<long long>& games,
                        const std::set<std::pair<int, int>>& shardsSeen,
                        const std::set<std::pair<int, int>>& decided) {
    const CShardRule rule{header.m_nOrder, std::max(1LL, header.m_nGroups),
                          header.m_strSeatings == "all" ? 6 : 3};
    std::set<int> splits;
    for (const auto& [shard, shards] : shardsSeen)
        splits.insert(shards);
    CMatchCoverage coverage;
    coverage.m_nMatchGames = header.m_nGames;
    std::map<std::pair<int, int>, long long> lacks; // by split and shard
    auto held = games.begin();
    for (long long game = 0; game < header.m_nGames; ++game) {
        while (held != games.end() && *held < game)
            ++held;
        if (held != games.end() && *held == game)
            continue;
        if (std::any_of(decided.begin(), decided.end(), [&](const std::pair<int, int>& shard) {
                return rule.ShardOf(game, shard.second) == shard.first;
            })) {
            ++coverage.m_nUnplayed;
            continue;
        }
        ++coverage.m_nMissing;
        if (!coverage.m_vRanges.empty() && coverage.m_vRanges.back().second == game - 1)
            coverage.m_vRanges.back().second = game;
        else
            coverage.m_vRanges.emplace_back(game, game);
        for (int split : splits)
            ++lacks[{split, rule.ShardOf(game, split)}];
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = path.toStdString() +
                ": the record cannot be put in game order: " + file.errorString().toStdString();
        return false;
    }
    file.write(header.data(), static_cast<qint64>(header.size()));
    for (const auto& [game, text] : games)
        file.write(text.data(), static_cast<qint64>(text.size()));
    file.write(verdicts.data(), static_cast<qint64>(verdicts.size()));
    if (!file.commit()) {
        error = path.toStdString() +
                ": the record cannot be put in game order: " + file.errorString().toStdString();
        return false;
    }
    return true;
}
