// The engine link: the engine program as a child process with its standard input and output on two
// pipes, and the game log of every line that passes through them.
#pragma once

#include <QProcess>
#include <QString>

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

class CEnginePipe {
public:
    // Starts the engine program. Always yields a link; a failed start is reported and leaves a link that
    // writes nothing and reads nothing.
    CEnginePipe(const QString& enginePath, CLinkOwner* owner);
    // Tells the engine "Exit\n", closes the pipes, gives the engine a moment to end, then ends it.
    ~CEnginePipe();

    CEnginePipe(const CEnginePipe&) = delete;
    CEnginePipe& operator=(const CEnginePipe&) = delete;

    // 1 started, 0 not started.
    int StartProcess(const QString& enginePath);
    // Mirrors the line, then writes it in one piece: 1 written, 0 failed.
    int Send(const char* text);
    // Poll mode (buffer, size > 0): takes what the engine has written, at most `size` bytes, into
    // `buffer` (which holds size + 1 bytes, for the terminating NUL) and mirrors it; 1 taken, 0 nothing
    // waiting. Never waits.
    // Acknowledgement mode (nullptr, 0): waits for the engine's next write, takes at most 20 bytes and
    // mirrors them; 1 read, 0 failed (the engine ended or stayed silent too long).
    int Receive(char* buffer, int size);
    // Waits at most `ms` for the engine to write something; true when something is waiting.
    bool WaitForOutput(int ms);
    // Ends the engine process now and reaps it; the conversation is over.
    void Terminate();
    // True while the engine process runs.
    bool IsRunning() const;
    // True once nothing more can come from the engine: its output has ended and everything it wrote
    // has been taken.
    bool OutputEnded() const;

    // The game log: every line in the list and in the log file.
    void MirrorLine(const char* text);
    int LogLine(const char* text);
    // The file every line is appended to, Gamelog.log in the working directory unless set; an empty path
    // keeps no file.
    void SetLogFile(const QString& path);

private:
    void SendExit();
    bool Write(const char* text);
    void Report(const char* text);

    QProcess m_process;
    CLinkOwner* m_pOwner;
    QByteArray m_logFileName = "Gamelog.log";
    bool m_bTerminated = false;  // ended on purpose: nobody reads its input any more
    bool m_bInputBroken = false; // a write failed: the engine's input is gone
};

// Bytes one acknowledgement read takes.
inline constexpr int kAckBytes = 20;
// How long an engine has for an acknowledgement, and for ending by itself after "Exit\n".
inline constexpr int kAckTimeoutMs = 15000;
inline constexpr int kExitGraceMs = 2000;
