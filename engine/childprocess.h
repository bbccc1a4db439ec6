// A child program in a process group of its own, with its standard input and output on two pipes that
// this object owns, and the ending of such programs in the background: the portable interface. Its one
// implementation is engine/posix/, the only code below the window that calls the operating system, so
// porting the console to another system means porting that folder.
#pragma once

// A command's standard error may go into a log, which whoever fills the command makes.
#include "engine/errorlog.h"

#include <memory>
#include <string>
#include <vector>

// What to start: the program, its arguments, where and with what environment, and where its standard
// error goes.
struct CChildCommand {
    // A path (a relative one taken from `m_strDir` when that is set, else from the working directory),
    // or a name without "/" that is looked for in the folders of PATH.
    std::string m_strProgram;
    std::vector<std::string> m_vArgs; // after the program's own name
    std::string m_strDir;             // the program's working folder; empty: this program's
    std::vector<std::string> m_vEnv;  // KEY=VALUE, added to this program's environment (replacing KEY)
    enum ErrorOutput : int {
        kErrorsShared,    // this program's own standard error
        kErrorsDiscarded, // nowhere
        kErrorsLogged,    // into m_pErrorLog
    };
    int m_nErrors = kErrorsShared;
    std::shared_ptr<CErrorLog> m_pErrorLog;
};

class CChildProcess {
public:
    enum StartResult : int {
        kStarted,
        kNoProgram,     // no such file, or the name is in no folder of PATH; nothing was opened
        kNoPipes,       // the pipes could not be made
        kNotStarted,    // the system refused to start the program
        kIsFolder,      // the program names a folder
        kNotAFile,      // the program names something that is neither a file nor a folder (a pipe, a device)
        kNotExecutable, // the file has no permission to be run
        kBadFormat,     // the file is neither a program for this machine nor a script with a "#!" line
        kNoInterpreter, // the script's "#!" line names an interpreter that cannot be run
        kNoWorkingDir,  // the working folder does not exist or cannot be entered
    };

    // The file a command would start, and whether it can be: the PATH search and the checks a start
    // makes first, and (with `checkFormat`) also the file's first bytes: a compiled program, or a script
    // whose interpreter can be run.
    struct CProgramFile {
        StartResult m_nResult = kNoProgram;
        std::string m_strFile;        // the file found, absolute; the path tried when there is none
        std::string m_strInterpreter; // a script's interpreter, as its "#!" line names it
    };
    static CProgramFile FindProgram(const CChildCommand& command, bool checkFormat);

    CChildProcess() = default;
    // Closes the pipes; a program still owned here is ended with its group at once.
    ~CChildProcess();

    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts the program at `path` (a relative path names a file in the working directory) with no
    // arguments and the console's environment, standard error and working directory.
    StartResult Start(const std::string& path);
    // Starts the command. Either way the program inherits no other descriptor of this program, and it is
    // ended when the thread that starts every child program ends, which is when this program ends.
    StartResult Start(const CChildCommand& command);

    // Writes all `length` bytes, waiting at most `timeoutMs` for room in the pipe; false when they could
    // not all be written (the program reads no more, or its input is closed). Never raises SIGPIPE.
    bool Write(const char* bytes, int length, int timeoutMs);
    // Writes what fits in the pipe now, without waiting: the count written (0 while the pipe is full), -1
    // once nothing more can be written (the program reads no more, or its input is closed). Never raises
    // SIGPIPE.
    int WriteSome(const char* bytes, int length);
    // The descriptor the program's input is written to, for waiting until it has room; -1 when closed.
    int InputHandle() const { return m_fdInput; }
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
    // The descriptor the program's output is read from, for waiting on several programs at once; -1 when
    // there is none.
    int OutputHandle() const { return m_bOutputEnded ? -1 : m_fdOutput; }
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

    // Waits at most `ms` until one of the `count` descriptors (OutputHandle of several programs; -1
    // entries are skipped) has output waiting or has ended; returns the mask of those that have (bit i for
    // handles[i]), 0 when none did in time.
    static unsigned WaitForAnyOutput(const int* handles, int count, int ms);

    // Makes this program the reaper of every process its child programs leave behind, so a helper that
    // left its engine's process group comes back here when the engine ends, and is ended (Linux; false
    // where the system has no such thing). From then on every ending of a child program also ends what it
    // left behind.
    static bool AdoptOrphans();
    // Ends and reaps every process adopted so far that is not a child program owned here.
    static void EndAdopted();

private:
    // Starts `file`, the program the command names, found.
    StartResult Launch(const CChildCommand& command, const std::string& file);

    int m_nPid = -1;
    int m_fdInput = -1;  // write end of the program's standard input
    int m_fdOutput = -1; // read end of the program's standard output
    bool m_bOutputEnded = false;
    mutable bool m_bExitSettled = false; // the program's end after its output's has been awaited
};
