// Standings of a match from its records: per engine the games, the total and mean score with a 95%
// confidence interval, the deals won as declarer and as defender, its mean and longest think time and its
// faults by kind; and between each two engines that met, who did better on the same cards.
#pragma once

#include "record/record.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class CStandings {
public:
    void Add(const CGameRecord& record);

    int Games() const { return m_nGames; }
    // The engine with the highest total so far, with its total; empty before any game.
    std::string Leader() const;
    // The whole table, ready to print.
    std::string Format() const;
    // A line on the games of the match the records lack, printed under the first line; empty for none.
    void SetMissing(std::string text) { m_strMissing = std::move(text); }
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

    std::vector<std::string> Ranked() const;

    int m_nGames = 0;
    int m_nSeatings = 3; // 6 once a mirrored seating is seen
    std::string m_strMissing;
    std::set<std::string> m_remote;
    std::map<std::string, CEngineStats> m_engines;
    std::map<std::tuple<int, int, int>, CDealSums> m_deals; // by group, set, deal
};

// Mean and half width of the 95% confidence interval of `count` values with this sum and sum of squares;
// the half width is 0 for fewer than two values.
void MeanInterval(long long count, double sum, double squares, double& mean, double& halfWidth);
