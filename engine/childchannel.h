// The engine program as a child process of this program, in a process group of its own, on two pipes.
#pragma once

#include "engine/channel.h"
#include "engine/childprocess.h"

#include <string>

class CChildChannel final : public CEngineChannel {
public:
    // `path` in the file system's encoding; a relative path names a file in the working directory. The
    // program gets no arguments, and this program's environment, folder and standard error.
    explicit CChildChannel(std::string path) : m_strPath(std::move(path)) {}
    // A whole command line: program (looked for on PATH), arguments, folder, environment, standard error.
    explicit CChildChannel(CChildCommand command) : m_command(std::move(command)), m_bCommand(true) {}

    EngineStart Start() override;
    std::string StartFailure(const std::string& name, EngineStart result) const override;
    bool Write(const char* bytes, int length, int timeoutMs) override;
    int Read(char* buffer, int size, int ms) override;
    bool WaitReadable(int ms) override { return m_child.WaitReadable(ms); }
    bool OutputEnded() const override { return m_child.OutputEnded(); }
    bool IsRunning() const override { return m_child.IsRunning(); }
    CEngineEnd HowEnded() const override;
    void End() override { m_child.Kill(); }
    void Release(int graceMs) override;
    int ProcessId() const override { return m_child.ProcessId(); }
    int WaitHandle() const override { return m_child.OutputHandle(); }
    void Mark(const std::string& text) override;

private:
    std::string m_strPath;
    CChildCommand m_command;
    bool m_bCommand = false;
    CChildProcess m_child;
};

// The start result of a child program as the link's.
EngineStart EngineStartOf(CChildProcess::StartResult result);

// Why an engine's program cannot be started, and what to do about it: `file` the file tried, and for a
// script the interpreter its "#!" line names.
std::string StartProblem(EngineStart result, const CChildCommand& command, const std::string& file,
                         const std::string& interpreter = std::string());
