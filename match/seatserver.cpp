// The seat server: a listener on the network's own thread, with an event loop, that admits seat clients
// by token and carries the frames between them and the remote engines' seats. Nothing a client sends is
// kept beyond one frame, nothing it is sent beyond a bound, and every connection has a deadline for each
// thing it owes, so no client can hold more than its own seat.
#include "match/seatserver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int kListenBacklog = 1024;
constexpr int kClosingMs = 1000; // a refused client's time to take its refusal
constexpr qint64 kMaxUnsentBytes = 1 << 20;
constexpr qint64 kSocketReadBuffer = 64 * 1024;
constexpr int kReadChunkBytes = 16 * 1024;
constexpr int kFloodNoticesPerMinute = 10; // notices of refused strangers; the rest are only counted
constexpr int kEndMatchWaitMs = 2000;
constexpr int kWaitSliceMs = 50;

std::string AddressText(const QHostAddress& address, quint16 port) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    const QHostAddress shown = mapped ? QHostAddress(v4) : address;
    const QString text = shown.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + shown.toString() + QLatin1Char(']')
                             : shown.toString();
    return (text + QLatin1Char(':') + QString::number(port)).toStdString();
}

// The same time for every token of the same length, whichever bytes differ.
bool SameToken(const QByteArray& a, const QByteArray& b) {
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (int i = 0; i < kMaxTokenBytes; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        difference |= x ^ y;
    }
    return difference == 0;
}

// Where connections are counted together: an IPv4 address, or the /64 network of an IPv6 one (whoever
// holds one address of it holds them all).
std::string SourceOf(const QHostAddress& address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped || address.protocol() == QAbstractSocket::IPv4Protocol)
        return QHostAddress(v4).toString().toStdString();
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(bytes.c), 8).toHex().toStdString() + "::/64";
}

// What a TLS server says to a greeting in a version it does not speak: a fatal protocol_version alert.
// A runner without TLS answers a TLS greeting with it, which the seat client takes for what it is.
constexpr char kNoTlsAlert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x46};
constexpr char kTlsRecordHandshake = 0x16;

// A TLS handshake with this machine, the server's side with `config`: a private key that does not
// belong to the certificate fails here, before any client comes, not at every connection.
class CHandshakeProbe final : public QTcpServer {
public:
    explicit CHandshakeProbe(const QSslConfiguration& config) : m_config(config) {}

    bool Run(QString& why) {
        if (!listen(QHostAddress(QHostAddress::LocalHost), 0))
            return true; // no loopback to try it on: the first client will
        QSslSocket client;
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.setPeerVerifyMode(QSslSocket::VerifyNone);
        client.setSslConfiguration(trusting);
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop,
                [&] { Fail(loop, QStringLiteral("no handshake within 5 s")); });
        connect(&client, &QSslSocket::encrypted, &loop, [&] {
            m_bClientDone = true;
            Settle(loop);
        });
        connect(&client, &QAbstractSocket::errorOccurred, &loop,
                [&](QAbstractSocket::SocketError) { Fail(loop, client.errorString()); });
        m_pLoop = &loop;
        limit.start(kTokenDeadlineMs);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), serverPort());
        if (!m_bDone)
            loop.exec();
        m_pLoop = nullptr;
        client.abort();
        why = m_strWhy;
        return m_bOk;
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor))
            return;
        socket->setSslConfiguration(m_config);
        // The server's reason comes first: it names the key.
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
            if (m_pLoop != nullptr)
                Fail(*m_pLoop, socket->errorString());
        });
        connect(socket, &QSslSocket::encrypted, this, [this] {
            m_bServerDone = true;
            if (m_pLoop != nullptr)
                Settle(*m_pLoop);
        });
        socket->startServerEncryption();
    }

private:
    void Fail(QEventLoop& loop, const QString& why) {
        if (m_bDone)
            return;
        m_bDone = true;
        m_strWhy = why;
        loop.quit();
    }
    void Settle(QEventLoop& loop) {
        if (m_bDone || !m_bClientDone || !m_bServerDone)
            return;
        m_bDone = m_bOk = true;
        loop.quit();
    }

    QSslConfiguration m_config;
    QEventLoop* m_pLoop = nullptr;
    bool m_bClientDone = false;
    bool m_bServerDone = false;
    bool m_bDone = false;
    bool m_bOk = false;
    QString m_strWhy;
};

QByteArray RefusalFrame(RefusalReason reason, const char* text) {
    QByteArray payload(1, static_cast<char>(reason));
    payload.append(text);
    return EncodeFrame(0, kFrameRefused, payload.constData(), static_cast<int>(payload.size()));
}

} // namespace

// ---- The listener, on the network's thread ------------------------------------------------------------

class CSeatServer::CListener final : public QTcpServer {
public:
    CListener(const std::vector<CSeatEntry>& seats, std::atomic<int>& open,
              std::function<void(const std::string&)> report, const QSslConfiguration* tls)
        : m_seats(seats), m_nOpen(open), m_report(std::move(report)), m_bTls(tls != nullptr), m_sweep(this) {
        if (tls != nullptr)
            m_tls = *tls;
        m_clock.start();
    }

    bool Start(const QHostAddress& address, quint16 port, QString& error) {
        setListenBacklogSize(kListenBacklog);
        if (!listen(address, port)) {
            error = errorString();
            return false;
        }
        // The deadlines are looked at when the soonest of them comes, not at a pace: an idle server sleeps.
        m_sweep.setSingleShot(true);
        connect(&m_sweep, &QTimer::timeout, this, [this] { Sweep(); });
        ScheduleSweep();
        return true;
    }

    void Disconnect(const std::shared_ptr<CRemoteSeat>& seat) {
        for (auto& [id, connection] : m_connections)
            if (connection.pSeat == seat && !connection.bDead)
                Close(id, "ended by the runner");
    }

    // The match is over: no one more is let in, and every client is told so before its connection
    // closes.
    void SayBye() {
        close();
        for (auto& [id, connection] : m_connections) {
            if (connection.bDead)
                continue;
            if (connection.pSeat == nullptr || connection.nClosingMs >= 0) {
                Close(id, {});
                continue;
            }
            connection.pSeat->Drop();
            Send(id, EncodeFrame(0, kFrameBye));
            Closing(id);
        }
    }

    void Shutdown() {
        m_sweep.stop();
        close();
        for (auto& [id, connection] : m_connections)
            Close(id, {});
        for (auto& [id, connection] : m_connections)
            delete connection.pSocket;
        m_connections.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket = m_bTls ? new QSslSocket(this) : new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const std::string source = SourceOf(socket->peerAddress());
        GiveWay(source);
        const quint64 id = ++m_nLastId;
        CConnection& connection = m_connections[id];
        connection.pSocket = socket;
        connection.strAddress = AddressText(socket->peerAddress(), socket->peerPort());
        connection.strSource = source;
        connection.nOpenedMs = connection.nHeardMs = Now();
        connection.bWaiting = true;
        m_waiting[source].push_back(id);
        ++m_nWaiting;
        ++m_nOpen;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setReadBufferSize(kSocketReadBuffer);
        connect(socket, &QIODevice::readyRead, this, [this, id] { OnReadable(id); });
        Due(connection.nOpenedMs + kTokenDeadlineMs);
        connect(socket, &QAbstractSocket::disconnected, this,
                [this, id] { Close(id, "it closed the connection"); });
        connect(socket, &QAbstractSocket::errorOccurred, this,
                [this, id, socket](QAbstractSocket::SocketError) {
                    Close(id, socket->errorString().toStdString());
                });
        if (m_bTls) {
            auto* secure = static_cast<QSslSocket*>(socket);
            secure->setSslConfiguration(m_tls);
            // A token is due within kTokenDeadlineMs of the handshake's end, which has as long itself.
            connect(secure, &QSslSocket::encrypted, this, [this, id] {
                const auto it = m_connections.find(id);
                if (it == m_connections.end() || it->second.bDead)
                    return;
                it->second.bEncrypted = true;
                it->second.nOpenedMs = Now();
                Due(it->second.nOpenedMs + kTokenDeadlineMs);
            });
        }
    }

private:
    // What a client is sent once its token is shown, from any thread: written straight to a plain
    // connection's socket by the thread that sends it when nothing waits before it, so a table's line goes
    // out with no hand-off; otherwise (TLS, a full socket, bytes waiting) gathered for the network's
    // thread, which writes them through the socket in one piece.
    struct CWire {
        std::mutex mutex;
        qintptr fd = -1;      // a plain connection's socket; -1 over TLS
        QByteArray pending;   // for the network's thread to write
        bool bPosted = false; // it has been asked to
        bool bHeld = false;   // the socket holds bytes still to go: nothing is written past them
        bool bClosed = false;
    };

    struct CConnection {
        QTcpSocket* pSocket = nullptr;
        CFrameReader reader{kFromClient, kMaxTokenBytes};
        std::shared_ptr<CRemoteSeat> pSeat; // once its token was shown
        std::string strAddress;
        std::string strSource;   // where it is counted with others (SourceOf)
        bool bGreeted = false;   // its first byte has told whether it speaks TLS
        bool bEncrypted = false; // its TLS handshake is over
        bool bWaiting = false;   // in m_waiting: it holds a place of those still to show a token
        qint64 nOpenedMs = 0;    // connected, or, over TLS, its handshake over
        qint64 nHeardMs = 0;
        qint64 nPartialMs = -1; // when the frame still incomplete began
        qint64 nPingedMs = 0;
        int nPingsOwed = 0;
        qint64 nClosingMs = -1;       // refused or told goodbye: closing since
        bool bDead = false;           // closed; the record goes at the next turn of the event loop
        std::string strCut;           // why it is to be cut off, found while its frames were read
        std::shared_ptr<CWire> pWire; // once its token was shown
    };

    qint64 Now() const { return m_clock.elapsed(); }

    // Notices of strangers are counted, and only a few a minute shown, so a flood of them cannot flood
    // the runner's output.
    void Notice(const std::string& text, bool stranger) {
        if (!m_report)
            return;
        if (!stranger) {
            m_report(text);
            return;
        }
        const qint64 now = Now();
        if (now - m_nNoticeWindowMs >= 60000) {
            if (m_nUnshown > 0)
                m_report("(" + std::to_string(m_nUnshown) + " more connections refused in the last minute)");
            m_nNoticeWindowMs = now;
            m_nShown = m_nUnshown = 0;
        }
        if (m_nShown < kFloodNoticesPerMinute) {
            ++m_nShown;
            m_report(text);
        } else {
            ++m_nUnshown;
        }
    }

    // Closes at once; the record and the socket object go at the next turn of the event loop, so
    // whoever is reading the connection's frames still holds a valid record.
    void Close(quint64 id, const std::string& why) {
        const auto it = m_connections.find(id);
        if (it == m_connections.end() || it->second.bDead)
            return;
        CConnection& connection = it->second;
        StopWaiting(id, connection);
        if (connection.pWire != nullptr) {
            std::lock_guard<std::mutex> lock(connection.pWire->mutex);
            connection.pWire->bClosed = true;
        }
        connection.bDead = true;
        connection.pSocket->disconnect(this);
        connection.pSocket->abort();
        --m_nOpen;
        if (connection.pSeat != nullptr && connection.nClosingMs < 0) {
            connection.pSeat->Drop();
            Notice("seat " + connection.pSeat->Name() + ": its client at " + connection.strAddress +
                       " disconnected" + (why.empty() ? std::string() : ": " + why),
                   false);
        } else if (connection.pSeat == nullptr && !why.empty() && connection.nClosingMs < 0) {
            Notice("closed a connection from " + connection.strAddress + ": " + why, true);
        }
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                const auto dead = m_connections.find(id);
                if (dead == m_connections.end())
                    return;
                dead->second.pSocket->deleteLater();
                m_connections.erase(dead);
            },
            Qt::QueuedConnection);
    }

    // The connection is closed once what it was last sent is out, or after kClosingMs.
    void Closing(quint64 id) {
        CConnection& connection = m_connections[id];
        StopWaiting(id, connection);
        connection.nClosingMs = Now();
        Due(connection.nClosingMs + kClosingMs);
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                const auto it = m_connections.find(id);
                if (it != m_connections.end() && !it->second.bDead)
                    it->second.pSocket->disconnectFromHost();
            },
            Qt::QueuedConnection);
    }

    void Refuse(quint64 id, RefusalReason reason, const char* text) {
        CConnection& connection = m_connections[id];
        connection.pSocket->write(RefusalFrame(reason, text));
        connection.pSocket->flush();
        Closing(id);
    }

    // A newcomer from `source` takes a place among the connections still to show a token: the oldest of
    // its own source gives way when that source holds its share, and when every place is taken the oldest
    // of the source holding the most.
    void GiveWay(const std::string& source) {
        const auto own = m_waiting.find(source);
        if (own != m_waiting.end() && static_cast<int>(own->second.size()) >= kMaxWaitingPerSource) {
            Close(own->second.front(), "too many connections from its address waiting to show a token");
            return;
        }
        if (m_nWaiting < kMaxWaitingConnections)
            return;
        const auto most =
            std::max_element(m_waiting.begin(), m_waiting.end(),
                             [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
        Close(most->second.front(), "too many connections waiting to show a token");
    }

    void StopWaiting(quint64 id, CConnection& connection) {
        if (!connection.bWaiting)
            return;
        connection.bWaiting = false;
        --m_nWaiting;
        const auto it = m_waiting.find(connection.strSource);
        if (it == m_waiting.end())
            return;
        std::erase(it->second, id);
        if (it->second.empty())
            m_waiting.erase(it);
    }

    std::shared_ptr<CRemoteSeat> Match(const QByteArray& token) const {
        std::shared_ptr<CRemoteSeat> found;
        for (const CSeatEntry& entry : m_seats)
            if (SameToken(token, entry.token))
                found = entry.pSeat;
        return found;
    }

    void Admit(quint64 id, CConnection& connection, const QByteArray& token) {
        const std::shared_ptr<CRemoteSeat> seat = Match(token);
        if (seat == nullptr) {
            Notice("refused a connection from " + connection.strAddress + ": wrong token", true);
            Refuse(id, kRefusedToken, "no seat has this token");
            return;
        }
        if (seat->IsConnected()) {
            Notice("seat " + seat->Name() + ": refused a second client, from " + connection.strAddress +
                       ", while its client is connected",
                   false);
            Refuse(id, kRefusedTaken, "this seat's client is connected; try again once it has dropped");
            return;
        }
        StopWaiting(id, connection);
        connection.pSeat = seat;
        connection.reader.SetMaxPayload(kMaxFramePayload);
        connection.nPingedMs = Now();
        Due(connection.nPingedMs + kPingIntervalMs);
        QByteArray welcome(1, static_cast<char>(kWireVersion));
        welcome.append(QByteArray::fromStdString(seat->Name()).left(kMaxReasonBytes));
        connection.pSocket->write(
            EncodeFrame(0, kFrameWelcome, welcome.constData(), static_cast<int>(welcome.size())));
        connection.pSocket->flush();
        auto wire = std::make_shared<CWire>();
        if (!m_bTls)
            wire->fd = connection.pSocket->socketDescriptor();
        wire->bHeld = connection.pSocket->bytesToWrite() > 0;
        connection.pWire = wire;
        connect(connection.pSocket, &QIODevice::bytesWritten, this, [this, id] { Settle(id); });
        seat->Connect([this, id, wire](QByteArray frame) { Post(id, *wire, frame); }, connection.strAddress);
        Notice("seat " + seat->Name() + ": client connected from " + connection.strAddress +
                   (m_bTls ? " (TLS)" : ""),
               false);
    }

    // One frame from a client; false to read no further (it was refused or is to be cut off).
    bool OnFrame(quint64 id, CConnection& connection, const CFrame& frame) {
        connection.nPartialMs = -1;
        if (connection.pSeat == nullptr) {
            if (frame.m_cKind != kFrameHello) {
                connection.strCut = "sent something before its token";
                return false;
            }
            Admit(id, connection, frame.m_payload);
            return connection.pSeat != nullptr;
        }
        if (frame.m_nTable == 0 ? frame.m_cKind == kFramePong && connection.nPingsOwed-- > 0
                                : connection.pSeat->OnFrame(frame))
            return true;
        connection.strCut = "sent what nobody asked for";
        return false;
    }

    void OnReadable(quint64 id) {
        char chunk[kReadChunkBytes];
        for (;;) {
            auto it = m_connections.find(id);
            if (it == m_connections.end() || it->second.bDead)
                return;
            CConnection& connection = it->second;
            if (!connection.bGreeted && !Greet(id, connection))
                return;
            const qint64 n = connection.pSocket->read(chunk, sizeof chunk);
            if (n <= 0)
                break;
            connection.nHeardMs = Now();
            if (connection.nClosingMs >= 0)
                continue; // a refused client's last words are not read
            const bool good = connection.reader.Feed(
                chunk, n, [&](const CFrame& frame) { return OnFrame(id, connection, frame); });
            if (!good && connection.strCut.empty())
                connection.strCut = "sent what is not a frame it may send (too long, or no frame at all)";
            if (!connection.strCut.empty()) {
                Cut(id);
                return;
            }
        }
        const auto it = m_connections.find(id);
        if (it == m_connections.end() || it->second.bDead)
            return;
        CConnection& connection = it->second;
        connection.nPartialMs = connection.reader.HasPartial()
                                    ? (connection.nPartialMs >= 0 ? connection.nPartialMs : Now())
                                    : -1;
        if (connection.nPartialMs >= 0)
            Due(connection.nPartialMs + kFrameDeadlineMs);
    }

    // A connection's first byte tells whether it speaks TLS: a TLS greeting begins with a handshake
    // record, a seat client's frames with a length's high byte of 0. Each side without the other's TLS
    // hears why, in words its client understands, and the organiser reads it among the notices. True
    // when the connection's bytes are to be read as frames now.
    bool Greet(quint64 id, CConnection& connection) {
        char first = 0;
        if (connection.pSocket->peek(&first, 1) < 1)
            return false;
        connection.bGreeted = true;
        const bool tls = first == kTlsRecordHandshake;
        if (m_bTls && tls) {
            static_cast<QSslSocket*>(connection.pSocket)->startServerEncryption();
            return false;
        }
        if (m_bTls) {
            if (first != 0) {
                Close(id, "sent neither TLS nor frames");
                return false;
            }
            Notice(
                "refused a connection from " + connection.strAddress +
                    ": it speaks without TLS, and this runner speaks TLS (a seat client without --tls-ca?)",
                true);
            Refuse(id, kRefusedNeedsTls, "the runner speaks TLS: give --tls-ca");
            return false;
        }
        if (tls) {
            Notice("refused a connection from " + connection.strAddress +
                       ": it speaks TLS, and this runner does not speak TLS (a seat client given --tls-ca?)",
                   true);
            connection.pSocket->write(kNoTlsAlert, sizeof kNoTlsAlert);
            connection.pSocket->flush();
            Closing(id);
            return false;
        }
        return true;
    }

    // The sweep comes at the soonest deadline of any connection: its refusal's time up, its token due, a
    // frame begun and due whole, its silence too long, or its next ping.
    void ScheduleSweep() {
        if (!isListening() && m_connections.empty())
            return;
        qint64 soonest = -1;
        auto due = [&](qint64 at) { soonest = soonest < 0 ? at : std::min(soonest, at); };
        for (const auto& [id, connection] : m_connections) {
            if (connection.bDead)
                continue;
            if (connection.nClosingMs >= 0) {
                due(connection.nClosingMs + kClosingMs);
            } else if (connection.pSeat == nullptr) {
                due(connection.nOpenedMs + kTokenDeadlineMs);
            } else {
                if (connection.nPartialMs >= 0)
                    due(connection.nPartialMs + kFrameDeadlineMs);
                due(connection.nHeardMs + kSilenceLimitMs);
                due(connection.nPingedMs + kPingIntervalMs);
            }
        }
        if (soonest < 0) {
            m_sweep.stop();
            return;
        }
        m_sweep.stop();
        Due(soonest);
    }

    // The sweep comes by `at` at the latest. A new deadline is never sooner than those a sweep has seen
    // but for its own, so only it is looked at here; each sweep looks at them all.
    void Due(qint64 at) {
        // A sweep already due sooner stands; one just past its deadline is one millisecond off.
        const int wait = static_cast<int>(std::clamp<qint64>(at - Now() + 1, 0, 1 << 30));
        if (!m_sweep.isActive() || m_sweep.remainingTime() > wait)
            m_sweep.start(wait);
    }

    void Cut(quint64 id) {
        CConnection& connection = m_connections[id];
        if (connection.pSeat == nullptr)
            Close(id, connection.strCut);
        else
            Close(id, "cut off: it " + connection.strCut);
    }

    // A frame for a client, on the network's thread: through its wire once its token was shown.
    void Send(quint64 id, const QByteArray& frame) {
        const auto it = m_connections.find(id);
        if (it == m_connections.end() || it->second.bDead || it->second.nClosingMs >= 0)
            return;
        if (it->second.pWire != nullptr)
            Post(id, *it->second.pWire, frame);
        else
            Write(id, frame);
    }

    // Any thread.
    void Post(quint64 id, CWire& wire, const QByteArray& frame) {
        std::lock_guard<std::mutex> lock(wire.mutex);
        if (wire.bClosed)
            return;
        qint64 sent = 0;
        if (wire.fd >= 0 && wire.pending.isEmpty() && !wire.bHeld) {
            sent = ::send(static_cast<int>(wire.fd), frame.constData(), static_cast<size_t>(frame.size()),
                          MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent == frame.size())
                return;
            sent =
                std::max<qint64>(sent, 0); // a failure shows on the socket, which the network's thread reads
        }
        wire.pending.append(frame.constData() + sent, frame.size() - sent);
        if (wire.bPosted)
            return;
        wire.bPosted = true;
        QMetaObject::invokeMethod(
            this, [this, id] { Flush(id); }, Qt::QueuedConnection);
    }

    void Flush(quint64 id) {
        const auto it = m_connections.find(id);
        if (it == m_connections.end() || it->second.bDead || it->second.pWire == nullptr)
            return;
        QByteArray bytes;
        {
            std::lock_guard<std::mutex> lock(it->second.pWire->mutex);
            bytes.swap(it->second.pWire->pending);
            it->second.pWire->bPosted = false;
            it->second.pWire->bHeld = true;
        }
        Write(id, bytes);
        Settle(id);
    }

    // Once the socket has nothing left to write, the threads write straight to it again.
    void Settle(quint64 id) {
        const auto it = m_connections.find(id);
        if (it == m_connections.end() || it->second.bDead || it->second.pWire == nullptr ||
            it->second.pSocket->bytesToWrite() > 0)
            return;
        CWire& wire = *it->second.pWire;
        std::lock_guard<std::mutex> lock(wire.mutex);
        if (wire.pending.isEmpty())
            wire.bHeld = false;
    }

    void Write(quint64 id, const QByteArray& bytes) {
        CConnection& connection = m_connections[id];
        if (connection.pSocket->bytesToWrite() + bytes.size() > kMaxUnsentBytes) {
            connection.strCut = "reads nothing of what it is sent";
            Cut(id);
            return;
        }
        connection.pSocket->write(bytes);
        connection.pSocket->flush();
    }

    void Sweep() {
        const qint64 now = Now();
        std::vector<quint64> ids;
        for (const auto& [id, connection] : m_connections)
            if (!connection.bDead)
                ids.push_back(id);
        for (const quint64 id : ids) {
            CConnection& connection = m_connections[id];
            if (connection.bDead)
                continue;
            if (connection.nClosingMs >= 0) {
                if (now - connection.nClosingMs > kClosingMs)
                    Close(id, {});
            } else if (connection.pSeat == nullptr) {
                if (now - connection.nOpenedMs <= kTokenDeadlineMs)
                    continue;
                const std::string within = " within " + std::to_string(kTokenDeadlineMs / 1000) + " s";
                if (m_bTls && connection.bGreeted && !connection.bEncrypted)
                    Close(id, "did not finish its TLS handshake" + within);
                else
                    Close(id, "showed no token" + within);
            } else if (connection.nPartialMs >= 0 && now - connection.nPartialMs > kFrameDeadlineMs) {
                connection.strCut =
                    "took more than " + std::to_string(kFrameDeadlineMs / 1000) + " s over a frame";
                Cut(id);
            } else if (now - connection.nHeardMs > kSilenceLimitMs) {
                connection.strCut = "was silent for " + std::to_string(kSilenceLimitMs / 1000) + " s";
                Cut(id);
            } else if (now - connection.nPingedMs >= kPingIntervalMs) {
                connection.nPingedMs = now;
                ++connection.nPingsOwed;
                Send(id, EncodeFrame(0, kFramePing));
            }
        }
        ScheduleSweep();
    }

    const std::vector<CSeatEntry>& m_seats;
    std::atomic<int>& m_nOpen;
    std::function<void(const std::string&)> m_report;
    bool m_bTls;
    QSslConfiguration m_tls;
    QTimer m_sweep;
    QElapsedTimer m_clock;
    std::map<quint64, CConnection> m_connections;
    std::map<std::string, std::deque<quint64>> m_waiting; // by source, oldest first: still to show a token
    int m_nWaiting = 0;
    quint64 m_nLastId = 0;
    qint64 m_nNoticeWindowMs = -60000;
    int m_nShown = 0;
    int m_nUnshown = 0;
};

// ---- The server, on the runner's side -----------------------------------------------------------------

CSeatServer::CSeatServer() = default;

CSeatServer::~CSeatServer() {
    if (m_pListener == nullptr)
        return;
    EndMatch();
    QMetaObject::invokeMethod(
        m_pListener, [this] { m_pListener->Shutdown(); }, Qt::BlockingQueuedConnection);
    m_pThread->quit();
    m_pThread->wait();
    delete m_pThread;
}

bool CSeatServer::AddSeat(const std::string& name, const std::string& token, std::string& error) {
    if (m_pListener != nullptr) {
        error = "seats are added before the server listens";
        return false;
    }
    if (!CheckSeatToken(token, error)) {
        error = "the token of " + name + " " + error;
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(token);
    for (const CSeatEntry& entry : m_seats) {
        if (entry.pSeat->Name() == name) {
            error = "the remote engine " + name + " is given twice";
            return false;
        }
        if (SameToken(entry.token, bytes)) {
            error = "the remote engines " + entry.pSeat->Name() + " and " + name + " have the same token";
            return false;
        }
    }
    m_seats.push_back({std::make_shared<CRemoteSeat>(name), bytes});
    return true;
}

bool CSeatServer::Listen(const CSeatServerSettings& settings, std::string& error) {
    if (m_pListener != nullptr) {
        error = "the seat server listens already";
        return false;
    }
    QHostAddress address;
    if (settings.m_strHost == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (settings.m_strHost == QLatin1String("*"))
        address = QHostAddress(QHostAddress::Any);
    else if (!address.setAddress(settings.m_strHost)) {
        error = "cannot listen on " + settings.m_strHost.toStdString() +
                ": not an address (give one of this machine's addresses, localhost, or *)";
        return false;
    }
    const bool tls = !settings.m_strTlsCert.isEmpty() || !settings.m_strTlsKey.isEmpty();
    if (!tls && !address.isLoopback() && !settings.m_bInsecure) {
        error =
            "without TLS the seat server listens on this machine only (127.0.0.1 or ::1): give "
            "--tls-cert and --tls-key, or --insecure to send tokens and games in clear across the network";
        return false;
    }
    QSslConfiguration config;
    if (tls) {
        if (settings.m_strTlsCert.isEmpty() || settings.m_strTlsKey.isEmpty()) {
            error = "TLS needs both a certificate and its private key";
            return false;
        }
        if (!QSslSocket::supportsSsl()) {
            error = "TLS is not available here: the system's TLS library could not be loaded";
            return false;
        }
        QFile certFile(settings.m_strTlsCert);
        QFile keyFile(settings.m_strTlsKey);
        if (!QFileInfo(settings.m_strTlsCert).isFile() || !certFile.open(QIODevice::ReadOnly)) {
            error = "the certificate file " + settings.m_strTlsCert.toStdString() + " " +
                    SeatFileProblem(settings.m_strTlsCert);
            return false;
        }
        if (!QFileInfo(settings.m_strTlsKey).isFile() || !keyFile.open(QIODevice::ReadOnly)) {
            error = "the key file " + settings.m_strTlsKey.toStdString() + " " +
                    SeatFileProblem(settings.m_strTlsKey);
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromDevice(&certFile, QSsl::Pem);
        const QByteArray keyBytes = keyFile.readAll();
        QSslKey key(keyBytes, QSsl::Ec, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyBytes, QSsl::Rsa, QSsl::Pem);
        if (chain.isEmpty() || chain.front().isNull()) {
            error = settings.m_strTlsCert.toStdString() + " holds no PEM certificate";
            return false;
        }
        if (key.isNull()) {
            error = settings.m_strTlsKey.toStdString() +
                    " holds no PEM private key (EC or RSA, without a passphrase)";
            return false;
        }
        // Every client would refuse a certificate out of its dates, one connection after another.
        const std::string dates = CertificateDatesProblem(
            chain.front().effectiveDate(), chain.front().expiryDate(), QDateTime::currentDateTimeUtc());
        if (!dates.empty()) {
            error = "the certificate in " + settings.m_strTlsCert.toStdString() + " " + dates +
                    ": make a fresh one (openssl req -x509 ...) and give it to the entrants";
            return false;
        }
        config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(chain);
        config.setPrivateKey(key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        config.setProtocol(QSsl::TlsV1_2OrLater);
    }

    m_pThread = new QThread;
    m_pThread->setObjectName(QStringLiteral("seat server"));
    m_pListener = new CListener(m_seats, m_nOpen, settings.m_report, tls ? &config : nullptr);
    m_pListener->moveToThread(m_pThread);
    QObject::connect(m_pThread, &QThread::finished, m_pListener, &QObject::deleteLater);
    m_pThread->start();
    bool listening = false;
    bool matched = true;
    QString why;
    QMetaObject::invokeMethod(
        m_pListener,
        [&] {
            if (tls) {
                CHandshakeProbe probe(config);
                matched = probe.Run(why);
            }
            listening = matched && m_pListener->Start(address, settings.m_nPort, why);
            m_nPort = m_pListener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        error = matched
                    ? "cannot listen on " + settings.m_strHost.toStdString() + ":" +
                          std::to_string(settings.m_nPort) + ": " + why.toStdString()
                    : "the certificate in " + settings.m_strTlsCert.toStdString() + " and the key in " +
                          settings.m_strTlsKey.toStdString() +
                          " do not go together: a TLS handshake with them fails (" + why.toStdString() + ")";
        m_pThread->quit();
        m_pThread->wait();
        delete m_pThread;
        m_pThread = nullptr;
        m_pListener = nullptr;
        return false;
    }
    if (settings.m_report) {
        const std::string where = AddressText(address, m_nPort);
        if (tls)
            settings.m_report("listening for seat clients on " + where + " with TLS");
        else if (address.isLoopback())
            settings.m_report("listening for seat clients on " + where +
                              " without TLS: from this machine only");
        else
            settings.m_report("listening for seat clients on " + where +
                              " without TLS: tokens and games cross the network in clear");
    }
    return true;
}

std::shared_ptr<CRemoteSeat> CSeatServer::Seat(const std::string& name) const {
    for (const CSeatEntry& entry : m_seats)
        if (entry.pSeat->Name() == name)
            return entry.pSeat;
    return nullptr;
}

std::unique_ptr<CEngineChannel> CSeatServer::MakeChannel(const std::string& name, int table) const {
    std::shared_ptr<CRemoteSeat> seat = Seat(name);
    if (seat == nullptr || table < 1 || table > 65535)
        return nullptr;
    return std::make_unique<CRemoteChannel>(std::move(seat), table);
}

bool CSeatServer::IsConnected(const std::string& name) const {
    const std::shared_ptr<CRemoteSeat> seat = Seat(name);
    return seat != nullptr && seat->IsConnected();
}

std::string CSeatServer::ClientAddress(const std::string& name) const {
    const std::shared_ptr<CRemoteSeat> seat = Seat(name);
    return seat != nullptr ? seat->Address() : std::string();
}

int CSeatServer::Connections(const std::string& name) const {
    const std::shared_ptr<CRemoteSeat> seat = Seat(name);
    return seat != nullptr ? seat->Connections() : 0;
}

CRemoteSeat::FailedStart CSeatServer::LastFailedStart(const std::string& name) const {
    const std::shared_ptr<CRemoteSeat> seat = Seat(name);
    return seat != nullptr ? seat->LastFailedStart() : CRemoteSeat::kStartNotFailed;
}

std::vector<std::string>
CSeatServer::WaitForSeats(int ms, int reportEveryMs,
                          const std::function<void(const std::vector<std::string>&)>& waiting,
                          const std::atomic<bool>* stop) const {
    QElapsedTimer clock;
    clock.start();
    qint64 reported = -1;
    for (;;) {
        std::vector<std::string> missing;
        for (const CSeatEntry& entry : m_seats)
            if (!entry.pSeat->IsConnected())
                missing.push_back(entry.pSeat->Name());
        if (missing.empty() || clock.elapsed() >= ms || (stop != nullptr && stop->load()))
            return missing;
        if (waiting && (reported < 0 || clock.elapsed() - reported >= reportEveryMs)) {
            reported = clock.elapsed();
            waiting(missing);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
    }
}

bool CSeatServer::WaitForSeat(const std::string& name, int ms, const std::atomic<bool>* stop) const {
    const std::shared_ptr<CRemoteSeat> seat = Seat(name);
    if (seat == nullptr)
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = ms - clock.elapsed();
        if (seat->WaitConnected(static_cast<int>(std::clamp<qint64>(left, 0, kWaitSliceMs))))
            return true;
        if (left <= 0 || (stop != nullptr && stop->load()))
            return false;
    }
}

void CSeatServer::Disconnect(const std::string& name) {
    const std::shared_ptr<CRemoteSeat> seat = Seat(name);
    if (seat == nullptr || m_pListener == nullptr)
        return;
    QMetaObject::invokeMethod(
        m_pListener, [&] { m_pListener->Disconnect(seat); }, Qt::BlockingQueuedConnection);
}

void CSeatServer::EndMatch() {
    if (m_pListener == nullptr)
        return;
    QMetaObject::invokeMethod(
        m_pListener, [this] { m_pListener->SayBye(); }, Qt::BlockingQueuedConnection);
    QElapsedTimer clock;
    clock.start();
    while (m_nOpen.load() > 0 && clock.elapsed() < kEndMatchWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// ---- Tokens ---------------------------------------------------------------------------------------------

std::string MakeSeatToken() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    for (quint32 word : words)
        for (int shift = 28; shift >= 0; shift -= 4)
            token += kDigits[(word >> shift) & 0xF];
    return token;
}

bool CheckSeatToken(const std::string& token, std::string& error) {
    if (token.size() < 32) {
        error = "is too short: a token has at least 32 characters (128 random bits as hexadecimal digits)";
        return false;
    }
    if (token.size() > static_cast<size_t>(kMaxTokenBytes)) {
        error = "is too long: at most " + std::to_string(kMaxTokenBytes) + " characters";
        return false;
    }
    for (const char c : token)
        if (c <= ' ' || c > '~') {
            error = "holds a character that is not printable ASCII";
            return false;
        }
    return true;
}
