// Standings of a match from its records: per engine the games, the total and mean score with a 95%
// confidence interval, the deals won as declarer and as defender, its mean and longest think time and its
// faults by kind; between each two engines that met, who did better on the same cards (the crosstable);
// what the records lack of their match; and the sequential test's verdict when the records hold one. As
// text for a reader, as JSON for a script, as CSV for a spreadsheet, all from the same numbers.
#pragma once

#include "match/sprt.h"
#include "record/record.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// What one match's records hold of it, when they say what match they are of (a header).
struct CMatchCoverage {
    long long m_nMatchGames = 0; // of every shard
    long long m_nMissing = 0;
    long long m_nUnplayed = 0; // left unplayed on purpose: the sequential test of their shard had decided
    std::vector<std::pair<long long, long long>> m_vRanges; // the missing games: first and last of each run
    // For every split among the records (--shard K/N, by N), the shards that would hold missing games.
    struct CShardLack {
        int m_nShard = 1;
        int m_nShards = 1;
        long long m_nLacks = 0;
        bool m_bAmongRecords = false; // its record is there, unfinished
    };
    std::vector<CShardLack> m_vShards; // by split, then by shard
};

enum StandingsFormat : int { kStandingsText, kStandingsJson, kStandingsCsv };

class CStandings {
public:
    void Add(const CGameRecord& record);

    int Games() const { return m_nGames; }
    // The engine with the highest total so far, with its total; empty before any game.
    std::string Leader() const;
    // The whole table, ready to print; Format() as text.
    std::string Format(int format) const;
    std::string Format() const { return Format(kStandingsText); }
    // What the records hold of their match, said under the first line.
    void SetCoverage(const CMatchCoverage& coverage) {
        m_coverage = coverage;
        m_bCoverage = true;
    }
    // A verdict the record holds, of the shard `shard` of `shards` (1 of 1: the whole match).
    void AddVerdict(const CRecordVerdict& verdict, int shard, int shards);
    // The engine played under a seat client on its entrant's machine: the table names it as remote.
    void MarkRemote(const std::string& name) { m_remote.insert(name); }

private:
    struct CEngineStats {
        long long m_nGames = 0;
        long long m_nTotal = 0;
        double m_dSquares = 0; // sum of squared scores
        int m_nDeclared = 0;
        int m_nDeclarerWon = 0;
        int m_nDefended = 0;
        int m_nDefenderWon = 0;
        long long m_nThinks = 0; // bids and plays timed
        long long m_nThinkMs = 0;
        int m_nLongestMs = 0;
        std::map<std::string, int> m_faults; // by kind
    };
    struct CDealSums {
        int m_nGames = 0;
        std::map<std::string, long long> m_sums; // each engine's score over the deal's seatings
    };
    // Two engines on the deals they played together in every seating.
    struct CPair {
        int m_nDeals = 0, m_nBetter = 0, m_nWorse = 0;
        double m_dSum = 0, m_dSquares = 0;
    };
    struct CVerdict {
        std::string m_strA, m_strB;
        CSprt m_test;
        int m_nShard, m_nShards;
    };

    std::vector<std::string> Ranked() const;
    std::map<std::pair<std::string, std::string>, CPair> Pairs() const;
    std::string CoverageText() const;
    std::string Text() const;
    std::string Json() const;
    std::string Csv() const;

    int m_nGames = 0;
    int m_nSeatings = 3; // 6 once a mirrored seating is seen
    bool m_bCoverage = false;
    CMatchCoverage m_coverage;
    std::vector<CVerdict> m_verdicts;
    std::set<std::string> m_remote;
    std::map<std::string, CEngineStats> m_engines;
    std::map<std::tuple<int, int, int>, CDealSums> m_deals; // by group, set, deal
};

// Mean and half width of the 95% confidence interval of `count` values with this sum and sum of squares;
// the half width is 0 for fewer than two values.
void MeanInterval(long long count, double sum, double squares, double& mean, double& halfWidth);
