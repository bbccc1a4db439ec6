// A child program in a process group of its own, with its standard input and output on two pipes that
// this object owns, and the ending of such programs in the background. This is the one place below the
// window that calls the operating system: porting the console to another system means porting this file.
#pragma once

#include <string>
#include <vector>

class CChildProcess {
public:
    enum StartResult : int {
        kStarted,
        kNoProgram,  // the path names no regular file that may be executed; nothing was opened
        kNoPipes,    // the pipes could not be made
        kNotStarted, // the system refused to start the program
    };

    CChildProcess() = default;
    // Closes the pipes; a program still owned here is ended with its group at once.
    ~CChildProcess();

    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts the program at `path` (a relative path names a file in the working directory) with
    // `arguments` after its name and the console's environment, standard error and working directory.
    // It inherits no other descriptor of the console.
    StartResult Start(const std::string& path, const std::vector<std::string>& arguments = {});

    // Writes all `length` bytes, waiting at most `timeoutMs` for room in the pipe; false when they could
    // not all be written (the program reads no more, or its input is closed). Never raises SIGPIPE.
    bool Write(const char* bytes, int length, int timeoutMs);
    // Waits at most `ms` for output; true when output is waiting. Returns at once when the output ends.
    bool WaitReadable(int ms);
    // One read of at most `size` bytes: the count read, 0 when nothing is waiting, -1 once the output
    // has ended and all of it has been read. Never waits; nothing is read ahead.
    int Read(char* buffer, int size);
    // True once nothing more can be read: the output has ended (or was never there) and all was read.
    bool OutputEnded() const;
    // True while the program runs (it has not ended, or not yet been found ended).
    bool IsRunning() const;
    // The program's process id, which is also its group's id; -1 when no program is owned.
    int ProcessId() const { return m_nPid; }
    // How an ended program ended, looked at without reaping it.
    enum EndKind : int {
        kNotEnded, // it runs, or no program is owned
        kExited,   // it exited; `value` is its exit code
        kSignalled // a signal ended it; `value` is the signal
    };
    EndKind HowEnded(int* value) const;

    // The program sees the end of its input; what it writes from now on goes nowhere.
    void CloseInput();
    void CloseOutput();

    // Ends the program and every process of its group now, and reaps it.
    void Kill();
    // Hands the program to the background: it gets `graceMs` to end by itself, then its group is
    // ended; either way its group is ended and it is reaped. Returns at once.
    void EndInBackground(int graceMs);
    // Waits until every program handed to the background has ended and been reaped. Thread-safe.
    static void WaitForBackgroundEnds();

private:
    int m_nPid = -1;
    int m_fdInput = -1;  // write end of the program's standard input
    int m_fdOutput = -1; // read end of the program's standard output
    bool m_bOutputEnded = false;
    mutable bool m_bExitSettled = false; // the program's end after its output's has been awaited
};
