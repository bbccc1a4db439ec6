// Engines as child programs.
#include "match/engines.h"

#include "engine/childchannel.h"
#include "engine/errorlog.h"

std::unique_ptr<CEngineChannel> CLocalEngines::MakeChannel(const CSeatEngine& engine, int /*table*/,
                                                           const std::shared_ptr<CErrorLog>& errors) {
    CChildCommand command = engine.m_command;
    // Standard error is kept in a log of its own, never mixed into the runner's terminal.
    command.m_nErrors = errors != nullptr ? CChildCommand::kErrorsLogged : CChildCommand::kErrorsDiscarded;
    command.m_pErrorLog = errors;
    return std::make_unique<CChildChannel>(std::move(command));
}
