// A whole match: the games of the plan handed to a fixed number of tables, each with its own engine
// processes, on worker threads; the event stream of every table fanned out to the record writer, the
// progress display and the events file; the standings at the end.
#pragma once

#include "deals/dealset.h"
#include "match/options.h"
#include "match/records.h"
#include "match/standings.h"
#include "match/table.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEngineFactory;
class CRecordWriter;

class CMatchRunner {
public:
    // `stop` is set from outside (Ctrl-C) to end the run with the record intact.
    CMatchRunner(const CRunOptions& options, std::vector<DealSetCodes> sets, const std::atomic<bool>* stop);
    ~CMatchRunner();

    // Plays the match; returns the program's exit code. Errors and faults go to `err`, the standings to
    // `out`, progress to `progress` (null for none).
    int Run(std::FILE* out, std::FILE* err, std::FILE* progress);

    // Table events and lines exchanged with the engines, for the benchmark.
    long long Events() const { return m_nEvents; }
    long long Exchanges() const { return m_nExchanges; }

private:
    class CFanOut;

    CGameSetup Setup(long long game) const;
    // The codes of deal `deal` of set `set`; `owner` keeps them alive when they were made for the call.
    const int* DealCodes(int set, int deal, std::shared_ptr<const void>& owner) const;
    // One table's worker: games handed out in plan order until none is left or the run halts.
    void PlayTable(int table, CRecordWriter& writer, CEngineFactory& engines, CTableEvents& events,
                   const CWakeup& stop, const QElapsedTimer& clock);
    // A game recorded unplayed, its engines withdrawn: told on the event stream as any game is.
    void RecordUnplayed(const CGameSetup& setup, const std::string (&details)[kSeats], CTableEvents& events,
                        const QElapsedTimer& clock);

    CRunOptions m_options;
    std::vector<DealSetCodes> m_sets;
    const std::atomic<bool>* m_pStop;
    int m_nSets;
    CMatchPlan m_plan;
    // The last set generated from the seed, as the games are set up one deal after another.
    mutable std::mutex m_madeMutex;
    mutable std::shared_ptr<DealSetCodes> m_pMadeSet;
    mutable int m_nMadeSet = 0;
    std::atomic<long long> m_nEvents{0};
    std::atomic<long long> m_nExchanges{0};
};

// The standings of one record, as the run prints them at its end.
bool ReadStandings(const QString& path, CStandings& standings, std::string& error);
