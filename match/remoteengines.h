// The engines of a match some of which run under seat clients on entrants' machines: the seat server
// they connect to, a remote engine's channel at a table through it, their clients waited for at the start
// and before each game, and withdrawn when they do not come back. Local engines are child programs, as
// ever.
#pragma once

#include "match/engines.h"

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSeatServer;
struct CRunOptions;

class CRemoteEngines final : public CEngineFactory {
public:
    // The engines of `options`, whose remote ones get a seat server when the match opens. `say` gets the
    // lines worth showing the organiser; `stop` ends every wait.
    CRemoteEngines(const CRunOptions& options, const std::atomic<bool>* stop,
                   std::function<void(const std::string&)> say);
    // The seats of a server already listening, for tables played without a runner.
    explicit CRemoteEngines(CSeatServer& server);
    ~CRemoteEngines() override;

    std::unique_ptr<CEngineChannel> MakeChannel(const CSeatEngine& engine, int table,
                                                const std::shared_ptr<CErrorLog>& errors) override;
    bool RunsHere(const CSeatEngine& engine) const override;
    bool Open(CMatchHeader& header, std::string& error, int& exitCode) override;
    void Close(bool matchOver) override;
    bool AwaitEngines(const CGameSetup& setup) override;
    std::string AwayWithdrawal(int index) const override;
    bool StartAgain(const CGameSetup& setup, int seat, int tries) override;
    bool Mendable(int index) const override;

    // Whether any engine of the match is remote.
    bool Any() const;

private:
    bool IsRemote(int index) const;
    bool Stopping() const { return m_pStop != nullptr && m_pStop->load(); }

    const CRunOptions* m_pOptions = nullptr;
    const std::atomic<bool>* m_pStop = nullptr;
    std::function<void(const std::string&)> m_say;
    CLocalEngines m_local;
    std::unique_ptr<CSeatServer> m_pOwned; // the server of a run, while it runs
    CSeatServer* m_pServer = nullptr;

    // By engine: since when (on m_clock) a table has missed its client, -1 while it is connected; and why
    // it is withdrawn once its client did not come back in time. Of the game being begun again: since
    // when its starts have missed the client, and how many its connected client did not answer.
    mutable std::mutex m_mutex;
    std::vector<qint64> m_aMissedMs;
    std::vector<std::string> m_aGone;
    std::vector<qint64> m_aStartMissedMs;
    std::vector<int> m_aUnanswered;
    QElapsedTimer m_clock;
};
