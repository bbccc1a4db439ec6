// Where a table's engines come from. A table asks for a channel whenever it starts an engine and knows
// nothing of what is behind it: a child program here, or an engine a seat client runs elsewhere.
#pragma once

#include "engine/channel.h"
#include "engine/childprocess.h"

#include <QString>

#include <memory>
#include <string>

class CErrorLog;
struct CGameSetup;
struct CMatchHeader;

// An engine as a table seats it.
struct CSeatEngine {
    int m_nIndex = 0; // the engine's index in the match, which keeps one process per table
    std::string m_strName;
    CChildCommand m_command; // the program found, its arguments, folder and environment
};

class CEngineFactory {
public:
    virtual ~CEngineFactory() = default;

    // A channel to `engine` for table `table` (1..65535), not yet started; its standard error goes into
    // `errors` where its program runs here and a log is kept (null: discarded).
    virtual std::unique_ptr<CEngineChannel> MakeChannel(const CSeatEngine& engine, int table,
                                                        const std::shared_ptr<CErrorLog>& errors) = 0;
    // Whether the engine's program runs on this machine, so that its standard error can be kept here.
    virtual bool RunsHere(const CSeatEngine& /*engine*/) const { return true; }

    // ---- Engines that can be away for a while (a seat client whose connection dropped) ---------------
    // Before the match: whatever the engines need to be reached (their seat clients connected); false,
    // with `error` and the exit code, when the match cannot begin. The header names where each is.
    virtual bool Open(CMatchHeader& /*header*/, std::string& /*error*/, int& /*exitCode*/) { return true; }
    // After it: the engines are let go, told whether the match is over.
    virtual void Close(bool /*matchOver*/) {}
    // Before a game: every engine of `setup` that is away is waited for, up to the time it has; false
    // when the run is stopping.
    virtual bool AwaitEngines(const CGameSetup& /*setup*/) { return true; }
    // Why engine `index` is withdrawn for staying away; empty while it is not.
    virtual std::string AwayWithdrawal(int /*index*/) const { return {}; }
    // The engine at `seat` of `setup` could not be started, for the `tries`-th time: true when the game is
    // to be begun again, the engine having gone away just as it started and being back now.
    virtual bool StartAgain(const CGameSetup& /*setup*/, int /*seat*/, int /*tries*/) { return false; }
    // Whether whoever runs the match can mend engine `index` when it cannot be started (its program is
    // here): a run stops for such an engine that never started, instead of withdrawing it.
    virtual bool Mendable(int /*index*/) const { return true; }
};

// Every engine a child program of this one.
class CLocalEngines final : public CEngineFactory {
public:
    std::unique_ptr<CEngineChannel> MakeChannel(const CSeatEngine& engine, int table,
                                                const std::shared_ptr<CErrorLog>& errors) override;
};
