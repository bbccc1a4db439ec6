// The engine program as a child process, and why a program cannot be started.
#include "engine/childchannel.h"

#include "engine/errorlog.h"

// Each listed child result maps to the link result of the same name; kNotStarted, and any value
// not listed, leaves the switch and becomes kEngineNotStarted.
EngineStart EngineStartOf(CChildProcess::StartResult result) {
    switch (result) {
    case CChildProcess::kStarted:
        return kEngineStarted;
    case CChildProcess::kNoProgram:
        return kEngineNoProgram;
    case CChildProcess::kNoPipes:
        return kEngineNoPipes;
    case CChildProcess::kIsFolder:
        return kEngineIsFolder;
    case CChildProcess::kNotAFile:
        return kEngineNotAFile;
    case CChildProcess::kNotExecutable:
        return kEngineNotExecutable;
    case CChildProcess::kBadFormat:
        return kEngineBadFormat;
    case CChildProcess::kNoInterpreter:
        return kEngineNoInterpreter;
    case CChildProcess::kNoWorkingDir:
        return kEngineNoWorkingDir;
    case CChildProcess::kNotStarted:
        break;
    }
    return kEngineNotStarted;
}

EngineStart CChildChannel::Start() {
    // Only the command constructor sets m_bCommand, so only that form searches PATH; the path form
    // checks the one file it names.
    return EngineStartOf(m_bCommand ? m_child.Start(m_command) : m_child.Start(m_strPath));
}

bool CChildChannel::Write(const char* bytes, int length, int timeoutMs) {
    return m_child.Write(bytes, length, timeoutMs);
}

int CChildChannel::Read(char* buffer, int size, int ms) {
    // The first read never waits, so bytes already in the pipe return at once. It waits only after
    // a read of 0 when ms > 0, then reads once more. A -1 means the output ended and is returned
    // without waiting. A wait that times out gives 0.
    const int n = m_child.Read(buffer, size);
    if (n != 0 || ms <= 0 || !m_child.WaitReadable(ms))
        return n;
    return m_child.Read(buffer, size);
}

CEngineEnd CChildChannel::HowEnded() const {
    CEngineEnd end;
    // The value is filled only when the child has ended. kNotEnded leaves m_nHow at kEndNotEnded,
    // and this channel never reports kEndLinkLost.
    switch (m_child.HowEnded(&end.m_nValue)) {
    case CChildProcess::kExited:
        end.m_nHow = kEndExited;
        break;
    case CChildProcess::kSignalled:
        end.m_nHow = kEndSignalled;
        break;
    case CChildProcess::kNotEnded:
        end.m_nValue = 0;
        break;
    }
    return end;
}

std::string CChildChannel::StartFailure(const std::string& name, EngineStart result) const {
    // In the path form m_command is default, so the copy takes the path as its program.
    // StartProblem then sees its '/' and gets no interpreter. For path "./a" and kEngineNoProgram
    // the text is: cannot start engine a (./a): "./a" does not exist: check the path.
    const std::string program = m_bCommand ? m_command.m_strProgram : m_strPath;
    CChildCommand command = m_command;
    command.m_strProgram = program;
    return "cannot start engine " + name + " (" + program + "): " + StartProblem(result, command, program);
}

void CChildChannel::Mark(const std::string& text) {
    // Without an error log the mark is dropped. With one, the drain first writes what the child's
    // standard error has sent so far, then the mark.
    if (m_command.m_pErrorLog != nullptr)
        m_command.m_pErrorLog->Mark(text);
}

// The engine sees the end of its input; nothing more is read from it.
void CChildChannel::Release(int graceMs) {
    // Closing the input gives the engine end of file. The reaper then ends its group after graceMs
    // if it has not ended. EndInBackground clears the id, so IsRunning and End later see no
    // process here.
    m_child.CloseInput();
    m_child.CloseOutput();
    m_child.EndInBackground(graceMs);
}

std::string StartProblem(EngineStart result, const CChildCommand& command, const std::string& file,
                         const std::string& interpreter) {
    const std::string program = "\"" + command.m_strProgram + "\"";
    const std::string found = "\"" + file + "\"";
    switch (result) {
    case kEngineStarted:
        return "it can be started";
    case kEngineNoProgram:
        // A program without '/' was looked for on PATH, so the text names the program as given
        // rather than a file.
        return command.m_strProgram.find('/') == std::string::npos
                   ? program + " is in no folder of PATH: give its path, or add its folder to PATH"
                   : found + " does not exist: check the path";
    case kEngineIsFolder:
        return found + " is a folder, not a program: name the program in it";
    case kEngineNotAFile:
        return found + " is not a file that can be run";
    case kEngineNotExecutable:
        return found + " may not be run: make it runnable with chmod +x " + file +
               ", or give its interpreter as the program (cmd=python3 args=" + file + ")";
    case kEngineBadFormat:
        return found + " is not a program this system can run: neither a program built for this machine nor "
                       "a script whose first line (#!/bin/sh, say) names its interpreter";
    case kEngineNoInterpreter:
        // The interpreter is passed only by callers that found it. StartFailure passes none, so
        // its text has no parenthesis.
        return found + " is a script whose #! line names an interpreter that cannot be run" +
               (interpreter.empty() ? std::string() : " (" + interpreter + ")") +
               ": correct that line, or give the interpreter as the program";
    case kEngineNoWorkingDir:
        return "its folder \"" + command.m_strDir + "\" does not exist";
    case kEngineNoPipes:
        return "the pipes to it could not be made (too many open files?)";
    case kEngineNotStarted:
        break;
    }
    // kEngineNotStarted and any unlisted value come here.
    return "the system refused to start " + found;
}
