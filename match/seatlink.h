// One engine at a table: its link, started through the match's engine factory, its conversation log and
// standard error log, and whether it is due its version line or a fresh start. Nothing is shown: a failed
// start is told by its result, and a failed exchange by the fault.
#pragma once

#include "engine/enginepipe.h"
#include "match/engines.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class CWakeup;

class CSeatLink final : public CLinkOwner {
public:
    // `logDir` empty: no logs, and of standard error only the last lines are kept, in memory.
    CSeatLink(const CSeatEngine& engine, int table, const QString& logDir, long long errorLogBytes,
              int answerTimeoutMs, CEngineFactory& factory);
    CSeatLink(const CSeatLink&) = delete;
    CSeatLink& operator=(const CSeatLink&) = delete;

    // Starts the engine, with the table's `wakeup` for channels that raise one: started, or why not
    // (StartFailure() then says it in words).
    EngineStart Start(CWakeup& wakeup);
    const std::string& StartFailure() const { return m_strStartFailure; }
    // A line of the runner's own in the engine's standard error log: where a game begins.
    void Mark(const std::string& text);
    // The last `count` lines at most of what the engine's programs here wrote on standard error.
    std::vector<std::string> ErrorLines(int count);
    // Ends the engine at once, with whatever it started; the log still gets its "Exit".
    void End();

    bool Running() const { return m_pPipe != nullptr; }
    // The way to the engine was lost while it waited for the next game (a seat client's connection
    // dropped): no fault of the engine's, so it is started afresh as if it had never gone.
    bool LostBetweenGames() const;
    CEnginePipe& Pipe() { return *m_pPipe; }
    const CSeatEngine& Engine() const { return m_engine; }

    void AddLogEntry(const char*) override {}
    void ShowMessage(const char*) override {}
    void KeepPainting() override {}
    int AckTimeoutMs() override { return m_nTimeoutMs; }

    bool m_bFresh = true;   // its version line is still to be sent
    bool m_bBroken = false; // an exchange failed: it is ended and started afresh before the next game

private:
    CSeatEngine m_engine;
    int m_nTable;
    int m_nTimeoutMs;
    CEngineFactory& m_factory;
    QString m_strLogFile;
    std::shared_ptr<CErrorLog> m_pErrorLog;
    std::string m_strStartFailure;
    std::unique_ptr<CEnginePipe> m_pPipe;
};
