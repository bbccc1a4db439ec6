// The seat server: the runner's end of seats over the network. It listens for seat clients on a thread
// of its own, lets in only a client that shows a remote engine's token within kTokenDeadlineMs, one
// client per token, and hands the runner a channel per (engine, table) that a table uses as it uses a
// child process. Anyone else is cut off without touching a table: a wrong or missing token, a second
// client for a connected seat, frames over the limit, a frame that takes too long, bytes that are no
// frame, answers nobody asked for.
#pragma once

#include "engine/remotechannel.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThread;

// Places for connections still to show a token, from one source (an IPv4 address, an IPv6 /64) and from
// all: a newcomer displaces the oldest of its own source, and only when every place is taken the oldest of
// the source that holds the most, so a flood from one source never keeps out a client from another.
inline constexpr int kMaxWaitingPerSource = 16;
inline constexpr int kMaxWaitingConnections = 256;

struct CSeatServerSettings {
    // An address of this machine, "localhost", or "*" for every address.
    QString m_strHost = QStringLiteral("127.0.0.1");
    quint16 m_nPort = 0; // 0: any free port, which Port() then names
    // The organiser's certificate (its chain may follow it) and private key, PEM files; both or neither.
    QString m_strTlsCert;
    QString m_strTlsKey;
    // Without TLS the server listens on this machine only, unless this allows more.
    bool m_bInsecure = false;
    // Where the server says what it does, a line at a time without its line break, on the network's
    // thread. No token is ever in a line.
    std::function<void(const std::string&)> m_report;
};

class CSeatServer {
public:
    // Needs a QCoreApplication.
    CSeatServer();
    // Tells every client the match is over and stops listening.
    ~CSeatServer();

    CSeatServer(const CSeatServer&) = delete;
    CSeatServer& operator=(const CSeatServer&) = delete;

    // A remote engine and its token, before Listen. False for a token too weak (CheckSeatToken) or held
    // by another seat, or a name given twice.
    bool AddSeat(const std::string& name, const std::string& token, std::string& error);
    bool Listen(const CSeatServerSettings& settings, std::string& error);
    // The port it listens on.
    quint16 Port() const { return m_nPort; }

    // The channel to the remote engine `name` at `table` (1..65535); null for a name with no seat.
    std::unique_ptr<CEngineChannel> MakeChannel(const std::string& name, int table) const;
    // Whether `name` has a seat here: a remote engine of the match.
    bool HasSeat(const std::string& name) const { return Seat(name) != nullptr; }
    bool IsConnected(const std::string& name) const;
    // The address its client connects from now, or did last: "192.0.2.7:50412"; empty before.
    std::string ClientAddress(const std::string& name) const;
    // How many times its client has connected.
    int Connections(const std::string& name) const;
    // How the last start of `name`'s engine that failed went (CRemoteSeat::FailedStart).
    CRemoteSeat::FailedStart LastFailedStart(const std::string& name) const;

    // Waits at most `ms` until every remote engine's client is connected, calling `waiting` with the
    // names still missing at the start and then every `reportEveryMs`; returns the names still missing
    // (none: all are there). Returns early, with the names missing, once `stop` is set.
    std::vector<std::string> WaitForSeats(int ms, int reportEveryMs,
                                          const std::function<void(const std::vector<std::string>&)>& waiting,
                                          const std::atomic<bool>* stop = nullptr) const;
    // Waits at most `ms` for the client of `name` to be connected (again); true when it is.
    bool WaitForSeat(const std::string& name, int ms, const std::atomic<bool>* stop = nullptr) const;

    // Ends the connection of `name`'s client (an engine withdrawn, say); it may connect again.
    void Disconnect(const std::string& name);
    // Tells every client the match is over, closes every connection and stops listening; waits at most
    // a moment for the clients to take the word.
    void EndMatch();
    // Connections open now, those that have still to show a token included.
    int OpenConnections() const { return m_nOpen.load(); }

private:
    class CListener;
    struct CSeatEntry {
        std::shared_ptr<CRemoteSeat> pSeat;
        QByteArray token;
    };

    std::shared_ptr<CRemoteSeat> Seat(const std::string& name) const;

    std::vector<CSeatEntry> m_seats;
    QThread* m_pThread = nullptr;
    CListener* m_pListener = nullptr;
    quint16 m_nPort = 0;
    std::atomic<int> m_nOpen{0};
};

// A fresh token: 128 bits from the system's cryptographic source, as 32 hexadecimal digits.
std::string MakeSeatToken();
// False, with the reason, for a token shorter than 32 characters, longer than kMaxTokenBytes, or with a
// character that is not printable ASCII (a space included).
bool CheckSeatToken(const std::string& token, std::string& error);
