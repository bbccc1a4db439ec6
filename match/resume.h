// Going on with a record (--resume): which games of this shard it holds already, after checking that its
// header is this match's and each of its games one of this match's shard, there once. A last line cut
// short by a crash is dropped from the file, so the games that follow start on a line of their own.
#pragma once

#include "match/plan.h"
#include "match/standings.h"
#include "record/header.h"

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct CGameSetup;

struct CHeldGames {
    bool m_bHasLines = false;
    std::string m_strVerdict;          // the last verdict line of the sequential test there, if any
    std::vector<std::size_t> m_vSlots; // the slots (places among the shard's games) of the games held
    CStandings m_standings;            // of the games held
    // By game: the games held, for the sequential test (when `keepGames`), and the engines (match
    // indices) at fault in each, a withdrawal not counted.
    std::map<long long, CGameRecord> m_games;
    std::map<long long, std::vector<int>> m_faults;
};

// Reads the record at `path`, whose games belong to the match of `header` and its `plan`, shard `shard`
// of `shards`; `setupOf` gives the setup of a game of the match. False with `error` for a record that does
// not exist, one of another match or of games numbered in another order (begun by an older runner), a line
// every reader refuses (a game that is not this shard's as the plan has it, a game there twice), or a cut
// last line that cannot be dropped.
bool ReadHeldGames(const QString& path, const CMatchHeader& header, const CMatchPlan& plan, int shard,
                   int shards, const std::function<CGameSetup(long long)>& setupOf, bool keepGames,
                   CHeldGames& held, std::string& error);
