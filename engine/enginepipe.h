// The engine link: the conversation with one engine over a channel (the engine program as a child
// process with its standard input and output on two pipes, or any other way to reach an engine), and the
// game log of every line that passes through it.
#pragma once

#include "engine/childprocess.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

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
// The start result of a child program as the link's.
EngineStart EngineStartOf(CChildProcess::StartResult result);

// The way to one engine, below the link. One write is one line, one read one reply: nothing is read ahead.
class CEngineChannel {
public:
    virtual ~CEngineChannel() = default;

    virtual EngineStart Start() = 0;
    // Writes all `length` bytes, waiting at most `timeoutMs` for room; false when they could not all be
    // written (the engine reads no more).
    virtual bool Write(const char* bytes, int length, int timeoutMs) = 0;
    // Waits at most `ms` for the engine's next write and takes at most `size` bytes of it: the count,
    // 0 when nothing came in time, -1 once nothing more can ever come. 0 ms never waits.
    virtual int Read(char* buffer, int size, int ms) = 0;
    // Waits at most `ms` for the engine to write something, taking nothing; true when something waits.
    // Returns at once when its output has ended.
    virtual bool WaitReadable(int ms) = 0;
    // True once nothing more can come from the engine and everything it wrote has been taken.
    virtual bool OutputEnded() const = 0;
    // True while the engine runs.
    virtual bool IsRunning() const = 0;
    // How the engine ended, once it has: "exited with code 3", "killed by signal 11"; empty while it runs
    // or after it was ended here.
    virtual std::string HowEnded() const = 0;
    // Ends the engine now, with whatever it started.
    virtual void End() = 0;
    // The conversation is over: the engine sees the end of its input and has `graceMs` to end by itself
    // before it is ended; returns at once.
    virtual void Release(int graceMs) = 0;
    // The engine's process id where it has one; -1 otherwise.
    virtual int ProcessId() const { return -1; }
    // A descriptor that becomes readable when the engine writes or its output ends, for waiting on several
    // engines at once; -1 when there is none (the engine is then looked at without waiting).
    virtual int WaitHandle() const { return -1; }
};

// The engine program as a child process in a process group of its own, on two pipes.
class CChildChannel final : public CEngineChannel {
public:
    // `path` in the file system's encoding; a relative path names a file in the working directory. The
    // program gets no arguments, and this program's environment, folder and standard error.
    explicit CChildChannel(std::string path) : m_strPath(std::move(path)) {}
    // A whole command line: program (looked for on PATH), arguments, folder, environment, standard error.
    explicit CChildChannel(CChildCommand command) : m_command(std::move(command)), m_bCommand(true) {}

    EngineStart Start() override;
    bool Write(const char* bytes, int length, int timeoutMs) override;
    int Read(char* buffer, int size, int ms) override;
    bool WaitReadable(int ms) override { return m_child.WaitReadable(ms); }
    bool OutputEnded() const override { return m_child.OutputEnded(); }
    bool IsRunning() const override { return m_child.IsRunning(); }
    std::string HowEnded() const override;
    void End() override { m_child.Kill(); }
    void Release(int graceMs) override;
    int ProcessId() const override { return m_child.ProcessId(); }
    int WaitHandle() const override { return m_child.OutputHandle(); }

private:
    std::string m_strPath;
    CChildCommand m_command;
    bool m_bCommand = false;
    CChildProcess m_child;
};

// What the link needs of the window that owns it.
class CLinkOwner {
public:
    // A new last entry in the visible log list.
    virtual void AddLogEntry(const char* text) = 0;
    // A modal message with one OK button.
    virtual void ShowMessage(const char* text) = 0;
    // Lets the window repaint while the link waits for the engine; takes no user input.
    virtual void KeepPainting() = 0;
    // How long an acknowledgement may take before the read counts as failed.
    virtual int AckTimeoutMs() = 0;

protected:
    ~CLinkOwner() = default;
};

// One engine and the conversation with it. A link is used by one thread at a time and needs no event
// loop; links in different threads share nothing but the background that ends released engines.
class CEnginePipe {
public:
    // Starts the engine program as a child process. Always yields a link; a failed start is reported and
    // leaves a link that writes nothing and reads nothing.
    CEnginePipe(const QString& enginePath, CLinkOwner* owner);
    // Starts the engine behind `channel`, as above.
    CEnginePipe(std::unique_ptr<CEngineChannel> channel, CLinkOwner* owner);
    // Tells the engine "Exit\n" and closes the pipes; the engine then has kExitGraceMs to end by itself
    // before it is ended, in the background, so this returns at once.
    ~CEnginePipe();

    CEnginePipe(const CEnginePipe&) = delete;
    CEnginePipe& operator=(const CEnginePipe&) = delete;

    // How starting the engine went.
    EngineStart StartResult() const { return m_nStart; }
    // Mirrors the line, then writes it in one piece: 1 written, 0 failed.
    int Send(const char* text);
    // Poll mode (buffer, size > 0): takes what the engine has written, at most `size` bytes, into
    // `buffer` (which holds size + 1 bytes, for the terminating NUL) and mirrors it; 1 taken, 0 nothing
    // waiting. Never waits.
    // Acknowledgement mode (nullptr, 0): waits for the engine's next write, takes at most 20 bytes and
    // mirrors them; 1 read, 0 failed (the engine's output has ended, or it stayed silent too long).
    int Receive(char* buffer, int size);
    // What a read with a time limit found.
    enum ReadOutcome : int {
        kReadOk,       // a reply was taken and mirrored
        kReadEnded,    // the engine's output has ended: nothing will ever come
        kReadTimedOut, // the engine stayed silent for the whole time
    };
    // Waits at most `ms` for the engine's next write and takes at most `size` bytes of it into `buffer`
    // (which holds size + 1 bytes, for the terminating NUL), mirrored; 0 ms never waits. Shows nothing.
    ReadOutcome ReadReply(char* buffer, int size, int ms);
    // Waits at most `ms` for the engine to write something; true when something is waiting. Returns at
    // once when the engine's output has ended.
    bool WaitForOutput(int ms);
    // Waits at most `ms` until one of `count` engines has written something or its output has ended;
    // the mask of those that have (bit i for links[i]), 0 when none did in time. A link whose engine
    // cannot be waited on counts as one that has, so a read without waiting looks at it.
    static unsigned WaitForAnyOutput(CEnginePipe* const* links, int count, int ms);
    // Ends the engine and every process it started in its group now, and reaps it; the conversation is
    // over.
    void Terminate();
    // True while the engine process runs.
    bool IsRunning() const;
    // True once nothing more can come from the engine: its output has ended (it exited, closed its
    // standard output, or never started) and everything it wrote has been taken.
    bool OutputEnded() const;
    // How the engine ended, once it has: "exited with code 3", "killed by signal 11"; empty while it runs
    // or after it was ended here.
    std::string HowEnded() const;
    // The engine's process id, also the id of its process group; -1 once it has been ended here or
    // handed to the background, or when it never started.
    int ProcessId() const { return m_pChannel->ProcessId(); }
    // Waits until every engine released so far has ended, by itself within its grace period or ended
    // after it. Closing the console does this; nothing else has to.
    static void WaitForEnginesToEnd();

    // The game log: every line in the list and in the log file.
    void MirrorLine(const char* text);
    int LogLine(const char* text);
    // The file every line is appended to, Gamelog.log in the working directory unless set; an empty path
    // keeps no file.
    void SetLogFile(const QString& path);

private:
    void Start();
    void SendExit();
    bool Write(const char* text);
    void Report(const char* text);

    std::unique_ptr<CEngineChannel> m_pChannel;
    EngineStart m_nStart = kEngineNotStarted;
    CLinkOwner* m_pOwner;
    QByteArray m_logFileName = "Gamelog.log";
    bool m_bTerminated = false;  // ended on purpose: nobody reads its input any more
    bool m_bInputBroken = false; // a write failed: the engine's input is gone
};

// How long an engine has for ending by itself after "Exit\n" (saving what it learned, say).
inline constexpr int kExitGraceMs = 5000;
