// A whole match: the games of the plan handed to a fixed number of tables, each with its own engine
// processes; every finished game appended to the record and flushed; progress while it runs; the
// standings at the end.
#pragma once

#include "match/options.h"
#include "match/standings.h"

#include <atomic>
#include <cstdio>
#include <string>

class CMatchRunner {
public:
    // `stop` is set from outside (Ctrl-C) to end the run with the record intact.
    CMatchRunner(const CRunOptions& options, std::vector<CDealSet> sets, const std::atomic<bool>* stop);

    // Plays the match; returns the program's exit code. Errors go to `err`, the standings to `out`,
    // progress to `progress` (null for none).
    int Run(std::FILE* out, std::FILE* err, std::FILE* progress);

    // Table events and lines exchanged with the engines, for the benchmark.
    long long Events() const { return m_nEvents; }
    long long Exchanges() const { return m_nExchanges; }

private:
    struct CShared;

    bool ReadRecord(std::vector<char>& done, std::string& error);
    void PlayTable(int table, CShared& shared);

    CRunOptions m_options;
    std::vector<CDealSet> m_sets;
    const std::atomic<bool>* m_pStop;
    CMatchPlan m_plan;
    std::atomic<long long> m_nEvents{0};
    std::atomic<long long> m_nExchanges{0};
};

// Reads records into standings; false with `error` for a file that cannot be read or a line that is not
// a game record.
bool ReadStandings(const QString& path, CStandings& standings, std::string& error);
