// A remote engine: an engine program that runs on an entrant's machine under a seat client, reached
// through the client's connection. A table talks to it through a CRemoteChannel exactly as it talks to a
// child process: the client makes the same single read, with the same byte limit, that the table would
// make of a local engine, and only when the table asks.
#pragma once

#include "engine/channel.h"
#include "engine/remotewire.h"
#include "engine/wakeup.h"

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// One remote engine's seat, across the connections its client makes. The network's thread feeds it what
// the client sends and raises the wakeup of the table an answer is for; each table's thread asks through
// its channel; neither thread ever waits on the other.
class CRemoteSeat {
public:
    explicit CRemoteSeat(std::string name) : m_strName(std::move(name)) {}

    CRemoteSeat(const CRemoteSeat&) = delete;
    CRemoteSeat& operator=(const CRemoteSeat&) = delete;

    const std::string& Name() const { return m_strName; }

    // The network's side. A client showed this seat's token: frames for it go to `send` from now on,
    // which any thread may call and which must not block.
    void Connect(std::function<void(QByteArray)> send, std::string address);
    // The connection is gone: every engine started through it reads as ended.
    void Drop();
    // A frame from the client about one of its tables. False when nobody asked for it or it does not fit
    // what was asked (a reply longer than the read, say): the client is to be cut off.
    bool OnFrame(const CFrame& frame);

    // The runner's side.
    bool IsConnected() const;
    // The client's address, "127.0.0.1:41234", of the connection now or the last one; empty before.
    std::string Address() const;
    // How many times a client has connected.
    int Connections() const;
    // Waits at most `ms` for a client to be connected; true when one is.
    bool WaitConnected(int ms) const;

    // How a start that did not start the engine went: its client was not there or its connection dropped
    // meanwhile, it did not answer in time, or it answered why not.
    enum FailedStart : int { kStartNotFailed, kStartUnreached, kStartUnanswered, kStartRefused };
    // How the last start through this seat that failed went, at whichever table.
    FailedStart LastFailedStart() const;

private:
    friend class CRemoteChannel;

    enum Ask : int { kAskNone, kAskStart, kAskRead, kAskAwait };

    // The engine the client runs for one table, as far as the runner knows it.
    struct CSlot {
        quint32 nStart = 0;  // the start number of the channel that holds the table
        int nConnection = 0; // the connection it was started through
        Ask nAsk = kAskNone; // what the client is to answer next
        int nReadSize = 0;
        bool bStarted = false; // the client answered this start
        EngineStart nStartResult = kEngineNotStarted;
        int nStartCode =
            kEngineNotStarted; // the client's answer as it came: an EngineStart or kStartedNoRoom
        bool bClosed = false;  // ended or released here
        QByteArray held;       // bytes of a read that came after the table stopped waiting for them
        bool bAvailable = false;
        bool bOutputEnded = false;
        bool bInputBroken = false;
        CEngineState state;
        int nStale = 0; // answers to questions withdrawn (an engine ended mid-read) that may still come
        CWakeup* pWakeup = nullptr; // raised when an answer comes or the connection goes; null: none
    };

    // Starts the table's engine; `failure` and `code` say how a start that failed went.
    EngineStart Start(int table, quint32& start, CWakeup* wakeup, FailedStart& failure, int& code);
    EngineStart StartLocked(std::unique_lock<std::mutex>& lock, int table, quint32& start, CWakeup* wakeup,
                            FailedStart& failure, int& code);
    bool Write(int table, quint32 start, const char* bytes, int length, int timeoutMs);
    int Read(int table, quint32 start, char* buffer, int size, int ms);
    bool WaitReadable(int table, quint32 start, int ms);
    bool OutputEnded(int table, quint32 start) const;
    bool IsRunning(int table, quint32 start) const;
    CEngineEnd HowEnded(int table, quint32 start) const;
    void Close(int table, quint32 start, char kind, int graceMs);

    // The slot `table` when the channel with `start` holds it; null otherwise. Under the lock.
    CSlot* Held(int table, quint32 start);
    const CSlot* Held(int table, quint32 start) const;
    bool Lost(const CSlot& slot) const { return !m_bConnected || slot.nConnection != m_nConnection; }
    void Send(const QByteArray& frame);
    bool TakeAnswer(CSlot& slot, const CFrame& frame);
    static void Wake(const CSlot& slot) {
        if (slot.pWakeup != nullptr)
            slot.pWakeup->Raise();
    }

    std::string m_strName;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::function<void(QByteArray)> m_send;
    bool m_bConnected = false;
    int m_nConnection = 0; // counts connections
    std::string m_strAddress;
    quint32 m_nLastStart = 0;
    FailedStart m_nLastFailure = kStartNotFailed;
    std::map<int, CSlot> m_slots; // by table
};

// The engine of one table behind a seat client, as a table sees it.
class CRemoteChannel final : public CEngineChannel {
public:
    CRemoteChannel(std::shared_ptr<CRemoteSeat> seat, int table)
        : m_pSeat(std::move(seat)), m_nTable(table) {}
    // An engine neither ended nor released is ended.
    ~CRemoteChannel() override;

    // Asks the client to start (or start afresh) its program for this table; not started when no client
    // is connected or it does not answer within the answer time.
    EngineStart Start() override;
    std::string StartFailure(const std::string& name, EngineStart result) const override;
    // Sends the bytes on; false once the client has said a line could not be written, or the engine is
    // gone. Whether these bytes could be written shows at the next read.
    bool Write(const char* bytes, int length, int timeoutMs) override;
    // Reads are at most kMaxFramePayload bytes: a larger `size` takes that many.
    int Read(char* buffer, int size, int ms) override;
    bool WaitReadable(int ms) override;
    bool OutputEnded() const override;
    bool IsRunning() const override;
    // As a child's, and kEndLinkLost when the client's connection dropped.
    CEngineEnd HowEnded() const override;
    void End() override;
    void Release(int graceMs) override;
    // The engine's answers come on the network's thread: the table's wakeup is raised when one comes.
    void WakeOn(CWakeup* wakeup) override { m_pWakeup = wakeup; }

private:
    std::shared_ptr<CRemoteSeat> m_pSeat;
    int m_nTable;
    quint32 m_nStart = 0;
    CWakeup* m_pWakeup = nullptr;
    CRemoteSeat::FailedStart m_nFailure = CRemoteSeat::kStartNotFailed;
    int m_nStartCode = kEngineStarted;
};

// How a remote engine whose client's connection dropped ended.
inline constexpr char kTextConnectionLost[] = "lost its connection";

// Why a remote engine's seat client did not start it, from how the start went and the client's answer
// (an EngineStart or kStartedNoRoom), with the reasons the runner gives for a local program.
std::string RemoteStartProblem(CRemoteSeat::FailedStart failure, int code);
