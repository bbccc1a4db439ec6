// The seat server: a listener on the network's own thread, with an event loop, that admits seat clients
// by token and carries the frames between them and the remote engines' seats. Nothing a client sends is
// kept beyond one frame, nothing it is sent beyond a bound, and every connection has a deadline for each
// thing it owes, so no client can hold more than its own seat.
#include "match/seatserver.h"

#include <QElapsedTimer>
#include <QFile>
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

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int kMaxWaitingConnections = 64; // still to show a token; the oldest gives way to a new one
constexpr int kClosingMs = 1000;           // a refused client's time to take its refusal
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
            connection.pSocket->write(EncodeFrame(0, kFrameBye));
            connection.pSocket->flush();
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
        GiveWay();
        QTcpSocket* socket = m_bTls ? new QSslSocket(this) : new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const quint64 id = ++m_nLastId;
        CConnection& connection = m_connections[id];
        connection.pSocket = socket;
        connection.strAddress = AddressText(socket->peerAddress(), socket->peerPort());
        connection.nOpenedMs = connection.nHeardMs = Now();
        ++m_nOpen;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setReadBufferSize(kSocketReadBuffer);
        connect(socket, &QIODevice::readyRead, this, [this, id] { OnReadable(id); });
        ScheduleSweep();
        connect(socket, &QAbstractSocket::disconnected, this,
                [this, id] { Close(id, "it closed the connection"); });
        connect(socket, &QAbstractSocket::errorOccurred, this,
                [this, id, socket](QAbstractSocket::SocketError) {
                    Close(id, socket->errorString().toStdString());
                });
        if (m_bTls) {
            auto* secure = static_cast<QSslSocket*>(socket);
            secure->setSslConfiguration(m_tls);
            secure->startServerEncryption();
        }
    }

private:
    struct CConnection {
        QTcpSocket* pSocket = nullptr;
        CFrameReader reader{kFromClient, kMaxTokenBytes};
        std::shared_ptr<CRemoteSeat> pSeat; // once its token was shown
        std::string strAddress;
        qint64 nOpenedMs = 0;
        qint64 nHeardMs = 0;
        qint64 nPartialMs = -1; // when the frame still incomplete began
        qint64 nPingedMs = 0;
        int nPingsOwed = 0;
        qint64 nClosingMs = -1; // refused or told goodbye: closing since
        bool bDead = false;     // closed; the record goes at the next turn of the event loop
        std::string strCut;     // why it is to be cut off, found while its frames were read
    };

    struct COutbox {
        std::mutex mutex;
        QByteArray bytes;
        bool bPosted = false; // the network's thread has been asked to empty it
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
        m_connections[id].nClosingMs = Now();
        ScheduleSweep();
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

    // The oldest connection still to show a token gives way when too many wait.
    void GiveWay() {
        int waiting = 0;
        quint64 oldest = 0;
        for (const auto& [id, connection] : m_connections) {
            if (connection.bDead || connection.pSeat != nullptr)
                continue;
            if (waiting++ == 0)
                oldest = id;
        }
        if (waiting >= kMaxWaitingConnections)
            Close(oldest, "too many connections waiting to show a token");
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
        connection.pSeat = seat;
        connection.reader.SetMaxPayload(kMaxFramePayload);
        connection.nPingedMs = Now();
        QByteArray welcome(1, static_cast<char>(kWireVersion));
        welcome.append(QByteArray::fromStdString(seat->Name()).left(kMaxReasonBytes));
        connection.pSocket->write(
            EncodeFrame(0, kFrameWelcome, welcome.constData(), static_cast<int>(welcome.size())));
        connection.pSocket->flush();
        // The tables' frames gather in an outbox that the network's thread empties in one write, so a
        // line and the read that follows it go out together.
        auto outbox = std::make_shared<COutbox>();
        seat->Connect(
            [this, id, outbox](QByteArray frame) {
                std::lock_guard<std::mutex> lock(outbox->mutex);
                outbox->bytes.append(frame);
                if (outbox->bPosted)
                    return;
                outbox->bPosted = true;
                QMetaObject::invokeMethod(
                    this,
                    [this, id, outbox] {
                        QByteArray bytes;
                        {
                            std::lock_guard<std::mutex> taken(outbox->mutex);
                            bytes.swap(outbox->bytes);
                            outbox->bPosted = false;
                        }
                        Send(id, bytes);
                    },
                    Qt::QueuedConnection);
            },
            connection.strAddress);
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
        if (it != m_connections.end() && !it->second.bDead)
            it->second.nPartialMs = it->second.reader.HasPartial()
                                        ? (it->second.nPartialMs >= 0 ? it->second.nPartialMs : Now())
                                        : -1;
        ScheduleSweep();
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
        // A sweep already due sooner stands; one just past its deadline is one millisecond off.
        const int wait = static_cast<int>(std::clamp<qint64>(soonest - Now() + 1, 0, 1 << 30));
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

    void Send(quint64 id, const QByteArray& frame) {
        const auto it = m_connections.find(id);
        if (it == m_connections.end() || it->second.bDead || it->second.nClosingMs >= 0)
            return;
        CConnection& connection = it->second;
        if (connection.pSocket->bytesToWrite() + frame.size() > kMaxUnsentBytes) {
            connection.strCut = "reads nothing of what it is sent";
            Cut(id);
            return;
        }
        connection.pSocket->write(frame);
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
                if (now - connection.nOpenedMs > kTokenDeadlineMs)
                    Close(id, "showed no token within " + std::to_string(kTokenDeadlineMs / 1000) + " s");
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
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            error = "cannot read " +
                    (certFile.isOpen() ? settings.m_strTlsKey : settings.m_strTlsCert).toStdString();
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
    QString why;
    QMetaObject::invokeMethod(
        m_pListener,
        [&] {
            listening = m_pListener->Start(address, settings.m_nPort, why);
            m_nPort = m_pListener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        error = "cannot listen on " + settings.m_strHost.toStdString() + ":" +
                std::to_string(settings.m_nPort) + ": " + why.toStdString();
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
