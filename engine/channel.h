// The way to one engine, below the engine link: a child process here, or an engine run by a seat client
// on another machine. A table and the console talk to every engine through this one interface and know
// nothing of which it is.
#pragma once

#include <string>

class CWakeup;

// How starting an engine went: started, or why not.
enum EngineStart : int {
    kEngineStarted,
    kEngineNoProgram,     // no such file, or the name is in no folder of PATH
    kEngineNoPipes,       // the pipes could not be made
    kEngineNotStarted,    // the system refused to start the program, or the engine could not be reached
    kEngineIsFolder,      // the program names a folder
    kEngineNotAFile,      // the program names neither a file nor a folder
    kEngineNotExecutable, // the file has no permission to be run
    kEngineBadFormat,     // neither a program for this machine nor a script with a "#!" line
    kEngineNoInterpreter, // the script's "#!" line names an interpreter that cannot be run
    kEngineNoWorkingDir,  // the engine's working folder does not exist
};

// How an engine ended.
enum EngineEndKind : int {
    kEndNotEnded,  // it runs, never started, or was ended here
    kEndExited,    // it exited; the value is its exit code
    kEndSignalled, // a signal ended it; the value is the signal
    kEndLinkLost,  // the way to it was lost (a seat client's connection dropped), not the engine
};
struct CEngineEnd {
    int m_nHow = kEndNotEnded;
    int m_nValue = 0;
};
// "exited with code 3", "killed by signal 11", "lost its connection"; empty when it has not ended.
std::string EngineEndText(const CEngineEnd& end);

class CEngineChannel {
public:
    virtual ~CEngineChannel() = default;

    virtual EngineStart Start() = 0;
    // Why a start failed with `result`, in the operator's words, naming the engine `name`: "cannot start
    // engine a (./a): ./a does not exist: check the path".
    virtual std::string StartFailure(const std::string& name, EngineStart result) const = 0;
    // Writes all `length` bytes, waiting at most `timeoutMs` for room; false when they could not all be
    // written (the engine reads no more). One write is one line.
    virtual bool Write(const char* bytes, int length, int timeoutMs) = 0;
    // Waits at most `ms` for the engine's next write and takes at most `size` bytes of it: the count,
    // 0 when nothing came in time, -1 once nothing more can ever come. 0 ms never waits. One read is one
    // reply: nothing is read ahead.
    virtual int Read(char* buffer, int size, int ms) = 0;
    // Waits at most `ms` for the engine to write something, taking nothing; true when something waits.
    // Returns at once when its output has ended.
    virtual bool WaitReadable(int ms) = 0;
    // True once nothing more can come from the engine and everything it wrote has been taken.
    virtual bool OutputEnded() const = 0;
    // True while the engine runs.
    virtual bool IsRunning() const = 0;
    // How the engine ended, once it has.
    virtual CEngineEnd HowEnded() const = 0;
    // Ends the engine now, with whatever it started.
    virtual void End() = 0;
    // The conversation is over: the engine sees the end of its input and has `graceMs` to end by itself
    // before it is ended; returns at once.
    virtual void Release(int graceMs) = 0;
    // The engine's process id where it has one here; -1 otherwise.
    virtual int ProcessId() const { return -1; }
    // A descriptor that becomes readable when the engine writes or its output ends, for waiting on all of
    // a table's engines at once; -1 when there is none. A channel without one raises the wakeup it is
    // given instead, whenever its engine may have something to read or has ended.
    virtual int WaitHandle() const { return -1; }
    virtual void WakeOn(CWakeup* /*wakeup*/) {}
    // A line of the referee's own among what the engine writes to its standard error, where that is kept
    // here (where a game begins).
    virtual void Mark(const std::string& /*text*/) {}
};
