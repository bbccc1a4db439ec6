// The engine link: the conversation with one engine over a channel (the engine program as a child
// process with its standard input and output on two pipes, or any other way to reach an engine), and the
// game log of every line that passes through it.
#pragma once

#include "engine/channel.h"
#include "engine/childchannel.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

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
    // Takes what the engine has written, at most `size` bytes, into `buffer` (which holds size + 1
    // bytes, for the terminating NUL) and mirrors it; 1 taken, 0 nothing waiting. Never waits. Called as
    // Receive(nullptr, 0) it is ReceiveAck().
    int Receive(char* buffer, int size);
    // Waits for the engine's acknowledgement of a line: its next write, of which at most 20 bytes are
    // taken and mirrored; 1 read, 0 failed (the engine's output has ended, or it stayed silent longer
    // than the owner's acknowledgement time), which is reported.
    int ReceiveAck();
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
    // Ends the engine and every process it started in its group now, and reaps it; the conversation is
    // over.
    void Terminate();
    // True while the engine process runs.
    bool IsRunning() const;
    // True once nothing more can come from the engine: its output has ended (it exited, closed its
    // standard output, or never started) and everything it wrote has been taken.
    bool OutputEnded() const;
    // How the engine ended, once it has; not ended while it runs or after it was ended here.
    CEngineEnd HowEnded() const;
    // The descriptor to wait on for the engine's output, or -1 when its channel raises a wakeup instead
    // (CEngineChannel::WaitHandle).
    int WaitHandle() const { return m_pChannel->WaitHandle(); }
    // A line of the referee's own in the engine's standard error log, where one is kept.
    void Mark(const std::string& text) { m_pChannel->Mark(text); }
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
