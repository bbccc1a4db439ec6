// The seat client: the entrant's end of a seat over the network. It holds one connection to the runner,
// and for each table the runner plays at once one local process of the entrant's program, run by a
// thread of its own with the child-process code the runner uses for a local engine.
#pragma once

#include "cli/commandline.h"
#include "engine/childprocess.h"
#include "engine/remotewire.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QSslError;
class QTcpSocket;

struct CSeatClientSettings {
    QString m_strHost;
    quint16 m_nPort = 0;
    QByteArray m_token;
    QString m_strCaFile;             // the organiser's certificate, pinned; empty: no TLS
    QList<QSslCertificate> m_pinned; // its certificates
    std::string m_strProgram;        // the engine program, an absolute path
    std::vector<std::string> m_vArguments;
};

// One table's engine: a thread that carries out the runner's frames for the table in order, and makes
// each read the runner asks for once the engine has written something.
class CTableEngine {
public:
    CTableEngine(int table, const CSeatClientSettings& settings, std::function<void(QByteArray)> send,
                 std::atomic<int>& games);
    // Stops as Stop(true) does.
    ~CTableEngine();

    CTableEngine(const CTableEngine&) = delete;
    CTableEngine& operator=(const CTableEngine&) = delete;

    // A frame for this table, carried out after those before it.
    void Post(const CFrame& frame);
    // Ends the thread. `kill`: the engine is ended now and what was still to do is dropped; otherwise
    // what was given is done first and an engine still held gets its grace to end by itself. Returns
    // once the thread has ended.
    void Stop(bool kill);
    // True while an engine of this table runs or has not been ended by the runner.
    bool HoldsEngine() const { return m_bHolds.load(); }

private:
    void Run();
    void Carry(const CFrame& frame);
    void Serve();
    CEngineState State();
    void Answer(char kind, const QByteArray& payload = {});
    void EndEngine();

    int m_nTable;
    const CSeatClientSettings& m_settings;
    std::function<void(QByteArray)> m_send;
    std::atomic<int>& m_nGames;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<CFrame> m_queue;
    bool m_bStopping = false;
    bool m_bKill = false;
    std::thread m_thread;

    // The thread's own.
    CChildProcess m_child;
    bool m_bInputBroken = false; // a line could not be written: every read is answered so
    char m_cAsked = 0;           // kFrameRead or kFrameAwait still to answer; 0 none
    int m_nReadSize = 0;
    std::atomic<bool> m_bHolds{false};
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
    // Ends every engine at once and quits (SIGINT, SIGTERM).
    void Interrupt();

private:
    void Connect();
    void OnConnected();
    void OnSslErrors(const QList<QSslError>& errors);
    void OnReadable();
    bool OnFrame(const CFrame& frame);
    void Drop(const std::string& why);
    int EndEngines(bool kill);
    void Finish(int code);
    void Watch();
    std::string Where() const;

    CSeatClientSettings m_settings;
    QTcpSocket* m_pSocket = nullptr;
    CFrameReader m_reader{kFromRunner};
    int m_nConnection = 0; // counts connections: an answer made for an earlier one is dropped
    bool m_bWelcomed = false;
    bool m_bFinished = false;
    std::map<int, std::unique_ptr<CTableEngine>> m_tables;
    QTimer m_retry;
    QTimer m_watch;
    QElapsedTimer m_heard;
    int m_nBackoffMs;
    std::atomic<int> m_nGames{0};
};

// A line of what the client does, on standard output at once; any thread may say one.
void SayLine(const std::string& text);
