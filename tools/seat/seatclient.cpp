// The seat client's connection and its tables' engines. The connection lives on the main thread's event
// loop; each table's engine on a thread of its own, which is the only one that touches its process, so a
// slow engine or a full pipe never holds up the connection or another table.
#include "tools/seat/seatclient.h"

#include "engine/enginepipe.h"
#include "protocol/lines.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kServeSliceMs = 10;    // how often a waiting read looks for new frames of its table
constexpr int kFirstBackoffMs = 500; // the first wait before connecting again; it doubles up to the last
constexpr int kLastBackoffMs = 30000;
constexpr int kWatchMs = 1000;
constexpr int kMaxTables = 256;

std::mutex g_sayMutex;

std::string TableName(int table) { return "table " + std::to_string(table); }

} // namespace

void SayLine(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_sayMutex);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---- One table's engine ---------------------------------------------------------------------------------

CTableEngine::CTableEngine(int table, const CSeatClientSettings& settings,
                           std::function<void(QByteArray)> send, std::atomic<int>& games)
    : m_nTable(table), m_settings(settings), m_send(std::move(send)), m_nGames(games) {
    m_thread = std::thread([this] { Run(); });
}

CTableEngine::~CTableEngine() { Stop(true); }

void CTableEngine::Post(const CFrame& frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(frame);
    m_wake.notify_one();
}

void CTableEngine::Stop(bool kill) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_bKill = m_bKill || kill;
        if (kill)
            m_queue.clear();
        m_wake.notify_one();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void CTableEngine::Run() {
    for (;;) {
        CFrame frame;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_queue.empty() && !m_bStopping && m_cAsked == 0)
                m_wake.wait(lock, [this] { return !m_queue.empty() || m_bStopping; });
            if (m_bKill || (m_bStopping && m_queue.empty()))
                break;
            if (!m_queue.empty()) {
                frame = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        if (frame.m_cKind != 0)
            Carry(frame);
        else
            Serve();
    }
    if (m_bKill) {
        EndEngine();
    } else if (m_child.ProcessId() > 0) {
        m_child.CloseInput();
        m_child.CloseOutput();
        m_child.EndInBackground(kExitGraceMs);
        m_bHolds = false;
    }
}

void CTableEngine::Answer(char kind, const QByteArray& payload) {
    m_send(EncodeFrame(m_nTable, kind, payload.constData(), static_cast<int>(payload.size())));
}

void CTableEngine::EndEngine() {
    m_child.CloseInput();
    m_child.CloseOutput();
    m_child.Kill();
    m_bHolds = false;
}

// As the runner's link would find its local engine: whether it runs is settled first, then its output.
CEngineState CTableEngine::State() {
    CEngineState state;
    state.m_bRunning = m_child.IsRunning();
    state.m_bOutputEnded = m_child.OutputEnded();
    int value = 0;
    switch (m_child.HowEnded(&value)) {
    case CChildProcess::kExited:
        state.m_nHow = kEndedExit;
        break;
    case CChildProcess::kSignalled:
        state.m_nHow = kEndedSignal;
        break;
    case CChildProcess::kNotEnded:
        break;
    }
    state.m_nValue = value;
    return state;
}

void CTableEngine::Carry(const CFrame& frame) {
    const std::string table = TableName(m_nTable);
    switch (frame.m_cKind) {
    case kFrameStart: {
        const bool again = m_child.ProcessId() > 0;
        EndEngine();
        m_bInputBroken = false;
        m_cAsked = 0;
        CChildCommand command;
        command.m_strProgram = m_settings.m_strProgram;
        command.m_vArgs = m_settings.m_vArguments;
        const EngineStart result = EngineStartOf(m_child.Start(command));
        m_bHolds = result == kEngineStarted;
        QByteArray payload = frame.m_payload.left(4);
        payload.append(static_cast<char>(result));
        Answer(kFrameStarted, payload);
        if (result == kEngineStarted)
            SayLine(table + ": engine " + (again ? "restarted" : "started") + " (pid " +
                    std::to_string(m_child.ProcessId()) + ")");
        else
            SayLine(table + ": the engine could not be started: " + m_settings.m_strProgram);
        break;
    }
    case kFrameLine: {
        const int length = static_cast<int>(frame.m_payload.size()) - 4;
        const char* bytes = frame.m_payload.constData() + 4;
        if (!m_bInputBroken &&
            !m_child.Write(bytes, length,
                           static_cast<int>(std::min<quint32>(PayloadNumber(frame.m_payload), 1u << 30))))
            m_bInputBroken = true;
        if (length == static_cast<int>(sizeof kLineGameOver) - 1 &&
            std::memcmp(bytes, kLineGameOver, length) == 0)
            SayLine(table + ": game over; games played: " + std::to_string(++m_nGames));
        break;
    }
    case kFrameRead:
    case kFrameAwait:
        if (m_bInputBroken) {
            Answer(kFrameWriteFailed, EncodeState(State()));
            break;
        }
        m_cAsked = frame.m_cKind;
        m_nReadSize = std::clamp<int>(
            static_cast<int>(std::min<quint32>(PayloadNumber(frame.m_payload), kMaxFramePayload)), 1,
            kMaxFramePayload);
        break;
    case kFrameKill:
        m_cAsked = 0;
        if (m_child.ProcessId() > 0)
            SayLine(table + ": engine ended by the runner");
        EndEngine();
        break;
    case kFrameRelease:
        m_cAsked = 0;
        m_child.CloseInput();
        m_child.CloseOutput();
        m_child.EndInBackground(
            static_cast<int>(std::min<quint32>(PayloadNumber(frame.m_payload), 1u << 30)));
        m_bHolds = false;
        break;
    default:
        break;
    }
}

// One try at what the runner asked, then a short wait for the engine: a read takes the engine's next
// write, at most the bytes asked for, in one read, as the runner's link takes a local engine's.
void CTableEngine::Serve() {
    if (m_cAsked == kFrameRead) {
        char buffer[kMaxFramePayload];
        const int n = m_child.Read(buffer, m_nReadSize);
        if (n > 0) {
            m_cAsked = 0;
            Answer(kFrameOutput, QByteArray(buffer, n));
            return;
        }
        if (n < 0) {
            m_cAsked = 0;
            const CEngineState state = State();
            Answer(kFrameEnded, EncodeState(state));
            if (!state.m_bRunning)
                SayLine(TableName(m_nTable) + ": engine ended (" + EndedText(state.m_nHow, state.m_nValue) +
                        ")");
            return;
        }
    } else if (m_cAsked == kFrameAwait) {
        if (m_child.OutputEnded()) {
            m_cAsked = 0;
            Answer(kFrameEnded, EncodeState(State()));
            return;
        }
        if (m_child.WaitReadable(kServeSliceMs)) {
            m_cAsked = 0;
            Answer(kFrameAvailable);
        }
        return;
    }
    m_child.WaitReadable(kServeSliceMs);
}

// ---- The connection -------------------------------------------------------------------------------------

CSeatClient::CSeatClient(CSeatClientSettings settings)
    : m_settings(std::move(settings)), m_retry(this), m_watch(this), m_nBackoffMs(kFirstBackoffMs) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { Connect(); });
    connect(&m_watch, &QTimer::timeout, this, [this] { Watch(); });
}

CSeatClient::~CSeatClient() { EndEngines(true); }

std::string CSeatClient::Where() const {
    return (m_settings.m_strHost + QLatin1Char(':') + QString::number(m_settings.m_nPort)).toStdString();
}

void CSeatClient::Begin() {
    SayLine("playing " + m_settings.m_strProgram + " for the runner at " + Where() +
            (m_settings.m_strCaFile.isEmpty() ? " (no TLS)" : " (TLS)"));
    m_watch.start(kWatchMs);
    Connect();
}

void CSeatClient::Connect() {
    if (m_bFinished)
        return;
    ++m_nConnection;
    m_bWelcomed = false;
    m_reader = CFrameReader(kFromRunner);
    m_heard.start();
    if (m_settings.m_strCaFile.isEmpty()) {
        m_pSocket = new QTcpSocket(this);
        connect(m_pSocket, &QAbstractSocket::connected, this, [this] { OnConnected(); });
    } else {
        auto* secure = new QSslSocket(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(m_settings.m_pinned);
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        config.setProtocol(QSsl::TlsV1_2OrLater);
        secure->setSslConfiguration(config);
        connect(secure, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { OnSslErrors(errors); });
        connect(secure, &QSslSocket::encrypted, this, [this] { OnConnected(); });
        m_pSocket = secure;
    }
    QTcpSocket* socket = m_pSocket;
    connect(socket, &QIODevice::readyRead, this, [this] { OnReadable(); });
    connect(socket, &QAbstractSocket::disconnected, this,
            [this] { Drop("the runner closed the connection"); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                Drop(error == QAbstractSocket::RemoteHostClosedError ? "the runner closed the connection"
                                                                     : socket->errorString().toStdString());
            });
    if (auto* secure = qobject_cast<QSslSocket*>(m_pSocket))
        secure->connectToHostEncrypted(m_settings.m_strHost, m_settings.m_nPort);
    else
        m_pSocket->connectToHost(m_settings.m_strHost, m_settings.m_nPort);
}

// The certificate must be exactly the organiser's; then only the host name may differ from it (an
// organiser's own certificate seldom names the address it is reached at).
void CSeatClient::OnSslErrors(const QList<QSslError>& errors) {
    auto* secure = static_cast<QSslSocket*>(m_pSocket);
    const bool pinned = m_settings.m_pinned.contains(secure->peerCertificate());
    QList<QSslError> forgiven;
    QString unforgiven;
    for (const QSslError& error : errors) {
        const QSslError::SslError kind = error.error();
        if (pinned && (kind == QSslError::HostNameMismatch || kind == QSslError::SelfSignedCertificate ||
                       kind == QSslError::CertificateUntrusted))
            forgiven << error;
        else
            unforgiven += (unforgiven.isEmpty() ? QString() : QStringLiteral("; ")) + error.errorString();
    }
    if (pinned && unforgiven.isEmpty()) {
        secure->ignoreSslErrors(forgiven);
        return;
    }
    SayLine(pinned ? "the runner's certificate is refused: " + unforgiven.toStdString()
                   : "the runner's certificate is not the one in " + m_settings.m_strCaFile.toStdString() +
                         ": not connecting");
    Finish(kExitCertificate);
}

void CSeatClient::OnConnected() {
    if (auto* secure = qobject_cast<QSslSocket*>(m_pSocket);
        secure != nullptr && !m_settings.m_pinned.contains(secure->peerCertificate())) {
        SayLine("the runner's certificate is not the one in " + m_settings.m_strCaFile.toStdString() +
                ": not connecting");
        Finish(kExitCertificate);
        return;
    }
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_pSocket->write(EncodeFrame(0, kFrameHello, m_settings.m_token.constData(),
                                 static_cast<int>(m_settings.m_token.size())));
    m_pSocket->flush();
}

void CSeatClient::OnReadable() {
    char chunk[16 * 1024];
    while (m_pSocket != nullptr) {
        const qint64 n = m_pSocket->read(chunk, sizeof chunk);
        if (n <= 0)
            return;
        m_heard.start();
        bool stop = false;
        if (!m_reader.Feed(chunk, n, [&](const CFrame& frame) { return !(stop = !OnFrame(frame)); })) {
            Drop("the runner sent what this client does not understand");
            return;
        }
        if (stop)
            return;
    }
}

// False once the frame ended the connection.
bool CSeatClient::OnFrame(const CFrame& frame) {
    switch (frame.m_cKind) {
    case kFrameWelcome: {
        const int version = static_cast<unsigned char>(frame.m_payload[0]);
        if (version != kWireVersion) {
            SayLine("the runner speaks version " + std::to_string(version) +
                    " of the seat wire; this client speaks " + std::to_string(kWireVersion));
            Finish(kExitRefused);
            return false;
        }
        m_bWelcomed = true;
        m_nBackoffMs = kFirstBackoffMs;
        SayLine("connected to " + Where() + " as seat " + frame.m_payload.mid(1).toStdString() +
                (m_settings.m_strCaFile.isEmpty() ? "" : " (TLS)"));
        return true;
    }
    case kFrameRefused: {
        const std::string why = frame.m_payload.mid(1).toStdString();
        if (frame.m_payload[0] == kRefusedTaken) {
            Drop("refused: " + why);
            return false;
        }
        SayLine("the runner refused this client: " + why);
        Finish(kExitRefused);
        return false;
    }
    case kFramePing:
        m_pSocket->write(EncodeFrame(0, kFramePong));
        m_pSocket->flush();
        return true;
    case kFrameBye: {
        const int engines = EndEngines(false);
        CChildProcess::WaitForBackgroundEnds();
        SayLine("the match is over; games played: " + std::to_string(m_nGames.load()) +
                (engines > 0 ? "; engines ended: " + std::to_string(engines) : std::string()));
        Finish(kExitMatchOver);
        return false;
    }
    default:
        break;
    }
    if (!m_bWelcomed || frame.m_nTable > kMaxTables) {
        Drop("the runner sent a table's frame this client cannot take");
        return false;
    }
    std::unique_ptr<CTableEngine>& engine = m_tables[frame.m_nTable];
    if (engine == nullptr) {
        const int connection = m_nConnection;
        engine = std::make_unique<CTableEngine>(
            frame.m_nTable, m_settings,
            [this, connection](QByteArray answer) {
                QMetaObject::invokeMethod(
                    this,
                    [this, connection, answer = std::move(answer)] {
                        if (connection == m_nConnection && m_pSocket != nullptr && m_bWelcomed) {
                            m_pSocket->write(answer);
                            m_pSocket->flush();
                        }
                    },
                    Qt::QueuedConnection);
            },
            m_nGames);
    }
    engine->Post(frame);
    return true;
}

int CSeatClient::EndEngines(bool kill) {
    int held = 0;
    for (auto& [table, engine] : m_tables) {
        held += engine->HoldsEngine() ? 1 : 0;
        engine->Stop(kill);
    }
    m_tables.clear();
    return held;
}

// The connection is gone: its engines are ended (the runner counts them ended), and the client connects
// again after a wait that grows with every failed try.
void CSeatClient::Drop(const std::string& why) {
    if (m_pSocket == nullptr || m_bFinished)
        return;
    QTcpSocket* socket = m_pSocket;
    m_pSocket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    const bool welcomed = m_bWelcomed;
    m_bWelcomed = false;
    const int engines = EndEngines(true);
    const int waitMs =
        m_nBackoffMs + static_cast<int>(QRandomGenerator::global()->bounded(m_nBackoffMs / 4 + 1));
    m_nBackoffMs = std::min(m_nBackoffMs * 2, kLastBackoffMs);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", waitMs / 1000.0);
    SayLine((welcomed ? "disconnected: " : "not connected to " + Where() + ": ") + why +
            (engines > 0 ? "; engines ended: " + std::to_string(engines) : std::string()) +
            "; connecting again in " + seconds + " s");
    m_retry.start(waitMs);
}

// A runner that stays silent far longer than its pings come is gone, whatever the network says.
void CSeatClient::Watch() {
    if (m_pSocket == nullptr || m_bFinished)
        return;
    if (m_bWelcomed ? m_heard.elapsed() > kSilenceLimitMs : m_heard.elapsed() > 2 * kTokenDeadlineMs)
        Drop("nothing heard from the runner for " + std::to_string(m_heard.elapsed() / 1000) + " s");
}

void CSeatClient::Interrupt() {
    if (m_bFinished)
        return;
    const int engines = EndEngines(true);
    SayLine("interrupted; engines ended: " + std::to_string(engines));
    Finish(kExitInterrupted);
}

void CSeatClient::Finish(int code) {
    if (m_bFinished)
        return;
    m_bFinished = true;
    EndEngines(true);
    m_retry.stop();
    m_watch.stop();
    if (m_pSocket != nullptr) {
        m_pSocket->disconnect(this);
        m_pSocket->abort();
        m_pSocket->deleteLater();
        m_pSocket = nullptr;
    }
    QCoreApplication::exit(code);
}
