// The standings of one match's records, and a record put in game order.
#include "match/records.h"
#include "record/textformat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

std::string Where(const QString& path, int line) {
    return path.toStdString() + ", line " + std::to_string(line);
}

// The games of shard `shard` of `shards` in a match of `games`.
long long ShardGames(long long games, int shard, int shards) {
    return games >= shard ? (games - shard) / shards + 1 : 0;
}

// What the records lack of the match: how many games, and which shards are absent or unfinished.
std::string MissingText(const CMatchHeader& header, const std::set<long long>& games,
                        const std::set<int>& shardsSeen, bool oneDivision) {
    const long long missing = header.m_nGames - static_cast<long long>(games.size());
    if (missing <= 0)
        return {};
    std::string text = "Missing " + std::to_string(missing) + " of the match's " +
                       std::to_string(header.m_nGames) + " games";
    const int shards = header.m_nShards;
    if (!oneDivision || shards == 1)
        return text + ": resume the run that has not finished\n";
    std::vector<long long> present(static_cast<std::size_t>(shards), 0);
    for (long long game : games)
        ++present[static_cast<std::size_t>(game % shards)];
    std::vector<std::string> absent, unfinished;
    for (int k = 1; k <= shards; ++k) {
        const std::string name = std::to_string(k) + "/" + std::to_string(shards);
        const long long lacking =
            ShardGames(header.m_nGames, k, shards) - present[static_cast<std::size_t>(k - 1)];
        if (shardsSeen.count(k) == 0)
            absent.push_back(name);
        else if (lacking > 0)
            unfinished.push_back(name + " lacks " + std::to_string(lacking));
    }
    if (!absent.empty())
        text += "; not among the records: shard" + std::string(absent.size() > 1 ? "s " : " ") +
                Joined(absent, ", ");
    if (!unfinished.empty())
        text += "; unfinished (resume them): shard " + Joined(unfinished, ", shard ");
    return text + "\n";
}

} // namespace

bool ReadStandings(const QStringList& paths, bool mixed, CStandings& standings, std::string& error) {
    // The first header seen stands for the match; games are told apart by their index, and with `mixed` by
    // their match too.
    bool haveMatch = false;
    CMatchHeader match;
    std::set<int> shardsSeen;
    bool oneDivision = true;
    std::set<long long> games;
    std::map<std::pair<std::string, long long>, std::string> seenAt;
    for (const QString& path : paths) {
        std::string identity; // the header the lines below belong to, with `mixed`
        const bool read = ReadRecordFile(
            path,
            [&](const CRecordLine& line, std::string& why) {
                if (line.m_bHeader) {
                    if (!haveMatch) {
                        haveMatch = true;
                        match = line.m_header;
                    }
                    const std::vector<std::string> differences =
                        HeaderDifferences(match, line.m_header, false);
                    if (!differences.empty() && !mixed) {
                        why = Where(path, line.m_nLine) + ": a record of another match than the first (" +
                              Joined(differences, "; ") +
                              "): give standings --mixed to join them all the same";
                        return false;
                    }
                    if (mixed)
                        identity = FormatHeaderLine([&] {
                            CMatchHeader h = line.m_header;
                            h.m_strDate.clear();
                            h.m_strVersion.clear();
                            h.m_vArguments.clear();
                            h.m_nShard = h.m_nShards = 1;
                            return h;
                        }());
                    for (const CHeaderEngine& engine : line.m_header.m_vEngines)
                        if (engine.m_bRemote)
                            standings.MarkRemote(engine.m_strName);
                    shardsSeen.insert(line.m_header.m_nShard);
                    oneDivision = oneDivision && line.m_header.m_nShards == match.m_nShards;
                    return true;
                }
                const std::string here = Where(path, line.m_nLine);
                const auto [at, added] = seenAt.emplace(std::make_pair(identity, line.m_game.m_nGame), here);
                if (!added) {
                    why = here + ": game " + std::to_string(line.m_game.m_nGame) + " is there already, at " +
                          at->second;
                    return false;
                }
                games.insert(line.m_game.m_nGame);
                standings.Add(line.m_game);
                return true;
            },
            error);
        if (!read)
            return false;
    }
    if (haveMatch && !mixed)
        standings.SetMissing(MissingText(match, games, shardsSeen, oneDivision));
    return true;
}

bool SortRecord(const QString& path, std::string& error) {
    std::string header;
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
            sorted = sorted && (games.empty() || games.back().first < line.m_game.m_nGame);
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
    if (!file.commit()) {
        error = path.toStdString() +
                ": the record cannot be put in game order: " + file.errorString().toStdString();
        return false;
    }
    return true;
}
