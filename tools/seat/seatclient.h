// The seat client: the entrant's end of a seat over the network. It holds one connection to the runner,
// and for each table the runner plays at once one local process of the entrant's program, started with
// the child-process code the runner uses for a local engine. Everything happens on the one thread that
// reads the connection: a line goes from the socket to its engine, and the engine's answer from its pipe
// to the socket, as each becomes ready, with no hand-off in between.
#pragma once

#include "cli/commandline.h"
#include "engine/childprocess.h"
#include "engine/remotewire.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QSslError;
class QTcpSocket;

// What the client holds of what a runner sends, whatever it sends: past a bound it reads no more from the
// connection until the engines have taken their lines and the runner its answers, and it drops a
// connection that stays past one for kSilenceLimitMs.
inline constexpr int kMaxEngines = 256;                  // processes at once, those still ending included
inline constexpr qint64 kMaxTableQueueBytes = 64 * 1024; // frames of one table still to carry out
inline constexpr qint64 kMaxQueuedBytes = 1024 * 1024;   // of every table, and answers still to send
inline constexpr int kFirstBackoffMs =
    500; // the first wait before connecting again; it doubles up to the last
inline constexpr int kLastBackoffMs = 4000;

struct CSeatClientSettings {
    QString m_strHost;
    quint16 m_nPort = 0;
    // Without TLS: the address of this machine the host was found to be, connected to as it is; null with
    // TLS, where the host is looked up at each connection and the certificate decides.
    QHostAddress m_address;
    QByteArray m_token;
    QString m_strCaFile;             // the organiser's certificate, pinned; empty: no TLS
    QList<QSslCertificate> m_pinned; // its certificates
    std::string m_strProgram;        // the engine program, an absolute path
    std::vector<std::string> m_vArguments;
    int m_nMaxEngines = kMaxEngines;
};

class CSeatClient;

// One table's engine: the runner's frames for the table carried out in order, a line written as the
// engine's input has room for it (within the line's time limit), and a read made once the engine has
// written something. A kill goes before everything still to do; nothing else does.
class CTableEngine {
public:
    CTableEngine(int table, CSeatClient& client);
    // Ends the engine at once.
    ~CTableEngine();

    CTableEngine(const CTableEngine&) = delete;
    CTableEngine& operator=(const CTableEngine&) = delete;

    void Take(const CRunnerAsk& frame);
    // Bytes of frames still to carry out.
    qint64 QueuedBytes() const { return m_nQueued; }
    // True while an engine process of this table runs and has not been let go.
    bool HoldsEngine() const { return m_pChild != nullptr; }
    // Ends the engine now, dropping what was still to do; true when one ran.
    bool EndNow();
    // Lets the engine go with `graceMs` to end by itself, dropping what was still to do; true when one ran.
    bool LetGo(int graceMs);

private:
    void Pump();
    bool WriteLine(const CRunnerAsk& frame);
    void Ask(const CRunnerAsk& frame);
    void Start(const CRunnerAsk& frame);
    void OnOutput();
    void OnLineTimeUp();
    void Answer(char kind, const QByteArray& payload = {});
    void Watch();
    void Pop();
    void Clear();
    void Unwatch();
    bool Kill();
    bool Release(int graceMs);
    CEngineState State();

    int m_nTable;
    CSeatClient& m_client;
    std::unique_ptr<CChildProcess> m_pChild;
    std::unique_ptr<QSocketNotifier> m_pOutput; // the engine's output, while a question waits for it
    std::unique_ptr<QSocketNotifier> m_pRoom;   // its input, while a line waits for room
    QTimer m_lineTime;                          // the time limit of the line that waits for room
    std::deque<CRunnerAsk> m_queue;
    qint64 m_nQueued = 0;
    int m_nLineDone = 0;         // bytes of the first line still to write that are written
    bool m_bLineTimed = false;   // that line's time limit runs
    bool m_bInputBroken = false; // a line could not be written: every read is answered so
    char m_cAsked = 0;           // kFrameRead or kFrameAwait still to answer; 0 none
    int m_nReadSize = 0;
};

class CSeatClient final : public QObject {
public:
    // The codes of the table every program shares.
    enum ExitCode : int {
        kExitMatchOver = ::kExitDone,
        kExitInterrupted = ::kExitStopped,
        kExitBadUsage = ::kExitBadUsage,
        kExitRefused = ::kExitSeatRefused,     // the runner has no seat with this token
        kExitCertificate = ::kExitCertificate, // the runner's certificate is not the pinned one
    };

    explicit CSeatClient(CSeatClientSettings settings);
    ~CSeatClient() override;

    // Connects; the event loop does the rest, and ends with an ExitCode.
    void Begin();
    // Ends every engine and process still ending at once, and quits (SIGINT, SIGTERM).
    void Interrupt();
    // A child process has ended: the processes still ending are looked at.
    void LookAtEndings();

    // ---- For the tables ----------------------------------------------------------------------------
    const CSeatClientSettings& Settings() const { return m_settings; }
    // An answer, written to the connection at once.
    void Send(const QByteArray& frame);
    // Bytes a table holds changed by `delta`; when they shrank, reading may go on.
    void Queued(qint64 delta);
    // Room for one more engine process: the oldest of those still ending is ended at once when there is
    // none; false when every place is taken by a running engine.
    bool MakeRoom();
    // A process let go: it has `graceMs` to end by itself, then it is ended with its group.
    void Ending(std::unique_ptr<CChildProcess> child, int graceMs);
    int GamePlayed() { return ++m_nGames; }

private:
    struct CEnding {
        std::unique_ptr<CChildProcess> pChild;
        qint64 nDeadlineMs;
    };

    void Connect();
    void OnConnected();
    void OnSslErrors(const QList<QSslError>& errors);
    void OnReadable();
    bool OnFrame(const CFrame& frame);
    bool OverBounds() const;
    void GoOnReading();
    void Drop(const std::string& why);
    void CloseSocket();
    int EndEngines();
    int EndEndings();
    void Finish(int code);
    void Watch();
    std::string Where() const;

    CSeatClientSettings m_settings;
    QTcpSocket* m_pSocket = nullptr;
    CFrameReader m_reader{kFromRunner};
    bool m_bWelcomed = false;
    bool m_bFinished = false;
    bool m_bReading = false; // in OnReadable: a table that made room needs no new call
    bool m_bPaused = false;  // past a bound: the connection is not read
    bool m_bMatchOver = false;
    bool m_bRunnerWithoutTls = false; // it answered the TLS greeting as a runner without TLS does
    int m_nEndedAtBye = 0;
    std::map<int, std::unique_ptr<CTableEngine>> m_tables;
    qint64 m_nQueued = 0; // bytes every table holds
    std::deque<CEnding> m_endings;
    QElapsedTimer m_clock;
    QTimer m_retry;
    QTimer m_watch;
    QTimer m_stalled; // the connection has been past a bound this long
    QTimer m_endingTime;
    QElapsedTimer m_heard;
    int m_nBackoffMs;
    int m_nGames = 0;
};

// A line of what the client does, on standard output at once.
void SayLine(const std::string& text);
