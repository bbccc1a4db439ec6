// A whole match: the games of the plan handed to a fixed number of tables, each with its own engine
// processes; every finished game appended to the record in game order and flushed, after the header
// that says what match it is; faults reported as they happen and engines withdrawn by the fault policy;
// progress while it runs; the standings at the end.
#pragma once

#include "deals/dealset.h"
#include "match/options.h"
#include "match/records.h"
#include "match/standings.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

class CSeatServer;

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
    struct CShared;

    bool ReadRecord(const CMatchHeader& header, CShared& shared, bool& hasGames, std::string& error);
    CGameSetup Setup(long long game) const;
    void PlayTable(int table, CShared& shared);
    void Finish(CShared& shared, std::size_t slot, CGameRecord record);
    void WriteInOrder(CShared& shared);
    void Withdraw(CShared& shared, CGameRecord& record);
    void Test(CShared& shared, const CGameRecord& record);
    void Report(CShared& shared);
    void Say(CShared& shared, const std::string& line);
    // Remote engines: the seat server, their clients waited for, before a game and at the end.
    bool OpenSeats(CShared& shared, CMatchHeader& header, std::string& error, int& exitCode);
    bool AwaitClients(CShared& shared, const CGameSetup& setup);
    GameResult PlayAtTable(CMatchTable& table, CShared& shared, const CGameSetup& setup, CGameRecord& record);
    void CloseSeats(bool matchOver);

    CRunOptions m_options;
    std::vector<DealSetCodes> m_sets;
    const std::atomic<bool>* m_pStop;
    CMatchPlan m_plan;
    std::unique_ptr<CSeatServer> m_pSeats; // while a match with remote engines runs
    std::atomic<long long> m_nEvents{0};
    std::atomic<long long> m_nExchanges{0};
};

// The standings of one record, as the run prints them at its end.
bool ReadStandings(const QString& path, CStandings& standings, std::string& error);
