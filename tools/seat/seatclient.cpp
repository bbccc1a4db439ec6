// The seat client's connection and its tables' engines, all on the event loop of the main thread: the
// connection's bytes, each engine's input and output and the processes still ending are waited on there
// together, so a line reaches its engine and the answer the runner as soon as each is ready, and a slow
// engine or a full pipe holds up nothing else.
#include "tools/seat/seatclient.h"

#include "engine/childchannel.h"
#include "protocol/lines.h"
#include "tools/seat/seatsetup.h"
#include "tools/seat/seatsignals.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWatchMs = 1000;
constexpr int kReadChunkBytes = 16 * 1024;
constexpr qint64 kSocketReadBuffer = 64 * 1024; // what the socket takes in while the client reads nothing

std::string TableName(int table) { return "table " + std::to_string(table); }

} // namespace

void SayLine(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---- One table's engine ---------------------------------------------------------------------------------

CTableEngine::CTableEngine(int table, CSeatClient& client) : m_nTable(table), m_client(client) {
    m_lineTime.setSingleShot(true);
    QObject::connect(&m_lineTime, &QTimer::timeout, [this] { OnLineTimeUp(); });
}

CTableEngine::~CTableEngine() { EndNow(); }

void CTableEngine::Take(const CRunnerAsk& frame) {
    if (frame.m_cKind == kFrameKill) {
        // Now, whatever waits: a line the engine does not read, a question it does not answer.
        if (m_pChild != nullptr)
            SayLine(TableName(m_nTable) + ": engine ended by the runner");
        EndNow();
        return;
    }
    m_queue.push_back(frame);
    m_nQueued += frame.m_nFrameBytes;
    m_client.Queued(frame.m_nFrameBytes);
    Pump();
}

void CTableEngine::Pop() {
    const qint64 bytes = m_queue.front().m_nFrameBytes;
    m_queue.pop_front();
    m_nQueued -= bytes;
    m_client.Queued(-bytes);
}

void CTableEngine::Clear() {
    const qint64 bytes = m_nQueued;
    m_queue.clear();
    m_nQueued = 0;
    m_client.Queued(-bytes);
}

// The frames in order, as far as they go without waiting: a line waits for room in the engine's input, and
// what follows it waits with it. A question stays open while the lines after it are written (the runner
// writes on when an answer is late), and the engine's next write answers it.
void CTableEngine::Pump() {
    while (!m_queue.empty()) {
        if (m_queue.front().m_cKind == kFrameLine) {
            if (!m_bInputBroken && !WriteLine(m_queue.front())) {
                Watch();
                return;
            }
            Pop();
            continue;
        }
        const CRunnerAsk frame = m_queue.front();
        Pop();
        switch (frame.m_cKind) {
        case kFrameRead:
        case kFrameAwait:
            Ask(frame);
            break;
        case kFrameStart:
            Start(frame);
            break;
        case kFrameRelease:
            Release(frame.m_nMs);
            break;
        default:
            break;
        }
    }
    Watch();
}

// True once the line is written, or can never be (its input broken); false while it waits for room.
bool CTableEngine::WriteLine(const CRunnerAsk& frame) {
    const char* bytes = frame.m_line.constData();
    const int length = static_cast<int>(frame.m_line.size());
    const int n = m_pChild != nullptr ? m_pChild->WriteSome(bytes + m_nLineDone, length - m_nLineDone) : -1;
    if (n < 0) {
        m_bInputBroken = true;
    } else if (m_nLineDone + n < length) {
        m_nLineDone += n;
        if (!m_bLineTimed) {
            m_bLineTimed = true;
            m_lineTime.start(frame.m_nMs);
        }
        return false;
    } else if (length == static_cast<int>(sizeof kLineGameOver) - 1 &&
               std::memcmp(bytes, kLineGameOver, static_cast<size_t>(length)) == 0) {
        SayLine(TableName(m_nTable) + ": game over; games played: " + std::to_string(m_client.GamePlayed()));
    }
    m_nLineDone = 0;
    m_bLineTimed = false;
    m_lineTime.stop();
    return true;
}

void CTableEngine::OnLineTimeUp() {
    if (!m_bLineTimed)
        return;
    // As a local link's write that found no room in time: part of the line may be in, and no more goes.
    m_bInputBroken = true;
    m_bLineTimed = false;
    m_nLineDone = 0;
    Pop();
    Pump();
}

void CTableEngine::Ask(const CRunnerAsk& frame) {
    if (m_bInputBroken) {
        Answer(kFrameWriteFailed, EncodeState(State()));
        return;
    }
    if (m_pChild == nullptr || m_pChild->OutputHandle() < 0) {
        Answer(kFrameEnded, EncodeState(State()));
        return;
    }
    m_cAsked = frame.m_cKind;
    m_nReadSize = frame.m_nReadSize;
}

// What the engine wrote, as the runner asked: one read of at most the bytes asked for, or word that
// something waits, or its end.
void CTableEngine::OnOutput() {
    if (m_cAsked == 0) {
        m_pOutput->setEnabled(false);
        return;
    }
    if (m_cAsked == kFrameRead) {
        char buffer[kMaxFramePayload];
        const int n = m_pChild->Read(buffer, m_nReadSize);
        if (n == 0)
            return;
        m_cAsked = 0;
        if (n > 0) {
            Answer(kFrameOutput, QByteArray(buffer, n));
        } else {
            const CEngineState state = State();
            Answer(kFrameEnded, EncodeState(state));
            if (!state.m_bRunning)
                SayLine(TableName(m_nTable) + ": engine ended (" + EndedText(state.m_nHow, state.m_nValue) +
                        ")");
        }
    } else if (m_cAsked == kFrameAwait) {
        if (m_pChild->WaitReadable(0)) {
            m_cAsked = 0;
            Answer(kFrameAvailable);
        } else if (m_pChild->OutputEnded()) {
            m_cAsked = 0;
            Answer(kFrameEnded, EncodeState(State()));
        } else {
            return;
        }
    }
    Pump();
}

void CTableEngine::Start(const CRunnerAsk& frame) {
    const bool again = Kill();
    m_bInputBroken = false;
    const std::string table = TableName(m_nTable);
    const CSeatClientSettings& settings = m_client.Settings();
    auto answer = [&](int result) {
        const char code = static_cast<char>(result);
        m_client.Send(EncodeFrame(m_nTable, kFrameStarted, frame.m_nStart, &code, 1));
    };
    if (!m_client.MakeRoom()) {
        answer(kStartedNoRoom);
        SayLine(table + ": not started: " + std::to_string(settings.m_nMaxEngines) +
                " engines run already, those still ending included (--max-engines)");
        return;
    }
    CChildCommand command;
    command.m_strProgram = settings.m_strProgram;
    command.m_vArgs = settings.m_vArguments;
    auto child = std::make_unique<CChildProcess>();
    const EngineStart result = EngineStartOf(child->Start(command));
    if (result == kEngineStarted) {
        HoldEngineGroup(child->ProcessId());
        m_pChild = std::move(child);
    }
    answer(result);
    if (result == kEngineStarted)
        SayLine(table + ": engine " + (again ? "restarted" : "started") + " (pid " +
                std::to_string(m_pChild->ProcessId()) + ")");
    else if (const CChildProcess::CProgramFile found = CChildProcess::FindProgram(command, true); true)
        SayLine(table + ": the engine could not be started: " +
                ProgramProblem(result, settings.m_strProgram, found.m_strFile, found.m_strInterpreter));
}

void CTableEngine::Answer(char kind, const QByteArray& payload) {
    m_client.Send(EncodeFrame(m_nTable, kind, payload.constData(), static_cast<int>(payload.size())));
}

// The engine's output is watched while it runs, but an engine that writes unasked is watched no more
// until it is asked: nothing of it is read before then, and it waits on its full pipe. Its input is
// watched while a line waits for room.
void CTableEngine::Watch() {
    const int output = m_pChild != nullptr ? m_pChild->OutputHandle() : -1;
    if (output >= 0 && m_pOutput == nullptr) {
        m_pOutput = std::make_unique<QSocketNotifier>(output, QSocketNotifier::Read);
        QObject::connect(m_pOutput.get(), &QSocketNotifier::activated, [this] { OnOutput(); });
    }
    // An ended output stays readable: it is watched no more (the notifier goes with the engine).
    if (m_pOutput != nullptr && output < 0)
        m_pOutput->setEnabled(false);
    else if (m_pOutput != nullptr && m_cAsked != 0 && !m_pOutput->isEnabled())
        m_pOutput->setEnabled(true);
    const bool room = m_bLineTimed && m_pChild != nullptr && m_pChild->InputHandle() >= 0;
    if (room && m_pRoom == nullptr) {
        m_pRoom = std::make_unique<QSocketNotifier>(m_pChild->InputHandle(), QSocketNotifier::Write);
        QObject::connect(m_pRoom.get(), &QSocketNotifier::activated, [this] { Pump(); });
    }
    if (m_pRoom != nullptr && m_pRoom->isEnabled() != room)
        m_pRoom->setEnabled(room);
}

// Nothing is waited for any more: no question, no line, no pipe.
void CTableEngine::Unwatch() {
    m_pOutput.reset();
    m_pRoom.reset();
    m_cAsked = 0;
    m_nLineDone = 0;
    m_bLineTimed = false;
    m_lineTime.stop();
}

bool CTableEngine::Kill() {
    Unwatch();
    if (m_pChild == nullptr)
        return false;
    const int pid = m_pChild->ProcessId();
    m_pChild->CloseInput();
    m_pChild->CloseOutput();
    m_pChild->Kill();
    LetGoEngineGroup(pid);
    m_pChild.reset();
    return true;
}

// The engine sees the end of its input and has its grace; frames after the release wait for the next start.
bool CTableEngine::Release(int graceMs) {
    Unwatch();
    if (m_pChild == nullptr)
        return false;
    m_pChild->CloseInput();
    m_pChild->CloseOutput();
    m_client.Ending(std::move(m_pChild), graceMs);
    return true;
}

bool CTableEngine::EndNow() {
    Clear();
    return Kill();
}

bool CTableEngine::LetGo(int graceMs) {
    Clear();
    return Release(graceMs);
}

// As the runner's link would find its local engine: whether it runs is settled first, then its output.
CEngineState CTableEngine::State() {
    CEngineState state;
    if (m_pChild == nullptr) {
        state.m_bOutputEnded = true;
        return state;
    }
    state.m_bRunning = m_pChild->IsRunning();
    state.m_bOutputEnded = m_pChild->OutputEnded();
    int value = 0;
    switch (m_pChild->HowEnded(&value)) {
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

// ---- The connection -------------------------------------------------------------------------------------

CSeatClient::CSeatClient(CSeatClientSettings settings)
    : m_settings(std::move(settings)), m_retry(this), m_watch(this), m_stalled(this), m_endingTime(this),
      m_nBackoffMs(kFirstBackoffMs) {
    m_clock.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { Connect(); });
    connect(&m_watch, &QTimer::timeout, this, [this] { Watch(); });
    m_stalled.setSingleShot(true);
    connect(&m_stalled, &QTimer::timeout, this, [this] {
        Drop("the runner sent more than this client holds, for " + std::to_string(kSilenceLimitMs / 1000) +
             " s");
    });
    m_endingTime.setSingleShot(true);
    connect(&m_endingTime, &QTimer::timeout, this, [this] { LookAtEndings(); });
}

CSeatClient::~CSeatClient() {
    EndEngines();
    EndEndings();
}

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
    m_bWelcomed = false;
    m_bPaused = false;
    m_bRunnerWithoutTls = false;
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
        // A runner without TLS answers a TLS greeting with this alert, so the entrant learns what to mend
        // once the handshake has failed (the socket is in the midst of it here).
        connect(secure, &QSslSocket::alertReceived, this,
                [this](QSsl::AlertLevel level, QSsl::AlertType type, const QString&) {
                    m_bRunnerWithoutTls =
                        level == QSsl::AlertLevel::Fatal && type == QSsl::AlertType::ProtocolVersion;
                });
        m_pSocket = secure;
    }
    m_pSocket->setReadBufferSize(kSocketReadBuffer);
    QTcpSocket* socket = m_pSocket;
    connect(socket, &QIODevice::readyRead, this, [this] { OnReadable(); });
    connect(socket, &QIODevice::bytesWritten, this, [this] { GoOnReading(); });
    connect(socket, &QAbstractSocket::disconnected, this,
            [this] { Drop("the runner closed the connection"); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                Drop(error == QAbstractSocket::RemoteHostClosedError ? "the runner closed the connection"
                                                                     : socket->errorString().toStdString());
            });
    if (auto* secure = qobject_cast<QSslSocket*>(m_pSocket))
        secure->connectToHostEncrypted(m_settings.m_strHost, m_settings.m_nPort);
    else if (!m_settings.m_address.isNull())
        m_pSocket->connectToHost(m_settings.m_address, m_settings.m_nPort);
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

bool CSeatClient::OverBounds() const {
    if (m_nQueued + (m_pSocket != nullptr ? m_pSocket->bytesToWrite() : 0) > kMaxQueuedBytes)
        return true;
    return std::any_of(m_tables.begin(), m_tables.end(),
                       [](const auto& table) { return table.second->QueuedBytes() > kMaxTableQueueBytes; });
}

void CSeatClient::OnReadable() {
    if (m_bReading || m_pSocket == nullptr)
        return;
    m_bReading = true;
    char chunk[kReadChunkBytes];
    while (m_pSocket != nullptr && !m_bFinished) {
        if (OverBounds()) {
            // Read no more: the socket's own buffer fills, and the runner can send no more than it holds.
            m_bPaused = true;
            if (!m_stalled.isActive())
                m_stalled.start(kSilenceLimitMs);
            break;
        }
        const qint64 n = m_pSocket->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        m_heard.start();
        bool stop = false;
        if (!m_reader.Feed(chunk, n, [&](const CFrame& frame) { return !(stop = !OnFrame(frame)); })) {
            Drop("the runner sent what this client does not understand");
            break;
        }
        if (stop)
            break;
    }
    m_bReading = false;
}

// Reading goes on once a table has taken what it held, or the runner what it was sent.
void CSeatClient::GoOnReading() {
    if (!m_bPaused || m_bReading || m_pSocket == nullptr || OverBounds())
        return;
    m_bPaused = false;
    m_stalled.stop();
    QMetaObject::invokeMethod(
        this, [this] { OnReadable(); }, Qt::QueuedConnection);
}

void CSeatClient::Queued(qint64 delta) {
    m_nQueued += delta;
    if (delta < 0)
        GoOnReading();
}

void CSeatClient::Send(const QByteArray& frame) {
    if (m_pSocket == nullptr || !m_bWelcomed)
        return;
    m_pSocket->write(frame);
    m_pSocket->flush();
}

// False once the frame ended the connection.
bool CSeatClient::OnFrame(const CFrame& received) {
    const CRunnerAsk frame = ReadRunnerFrame(received);
    switch (frame.m_cKind) {
    case kFrameWelcome: {
        const int version = frame.m_nVersion;
        if (version != kWireVersion) {
            SayLine("the runner speaks version " + std::to_string(version) +
                    " of the seat wire; this client speaks " + std::to_string(kWireVersion));
            Finish(kExitRefused);
            return false;
        }
        m_bWelcomed = true;
        m_nBackoffMs = kFirstBackoffMs;
        SayLine("connected to " + Where() + " as seat " + frame.m_strText +
                (m_settings.m_strCaFile.isEmpty() ? "" : " (TLS)"));
        return true;
    }
    case kFrameRefused: {
        const int reason = frame.m_nReason;
        const std::string& why = frame.m_strText;
        if (reason == kRefusedTaken) {
            Drop("refused: " + why);
            return false;
        }
        if (reason == kRefusedNeedsTls) {
            SayLine("the runner speaks TLS: give --tls-ca");
            Finish(kExitBadUsage);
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
        // The engines get their grace; the client ends once the last has ended.
        m_bMatchOver = true;
        m_nEndedAtBye = 0;
        for (auto& [table, engine] : m_tables)
            m_nEndedAtBye += engine->LetGo(kMaxGraceMs) ? 1 : 0;
        m_tables.clear();
        CloseSocket();
        m_retry.stop();
        LookAtEndings();
        return false;
    }
    default:
        break;
    }
    if (!m_bWelcomed || frame.m_nTable > kMaxEngines) {
        Drop("the runner sent a table's frame this client cannot take");
        return false;
    }
    std::unique_ptr<CTableEngine>& engine = m_tables[frame.m_nTable];
    if (engine == nullptr)
        engine = std::make_unique<CTableEngine>(frame.m_nTable, *this);
    engine->Take(frame);
    return m_pSocket != nullptr && !m_bFinished;
}

int CSeatClient::EndEngines() {
    int ended = 0;
    for (auto& [table, engine] : m_tables)
        ended += engine->EndNow() ? 1 : 0;
    m_tables.clear();
    return ended;
}

bool CSeatClient::MakeRoom() {
    auto running = [this] {
        return static_cast<int>(std::count_if(m_tables.begin(), m_tables.end(),
                                              [](const auto& table) { return table.second->HoldsEngine(); }));
    };
    while (running() + static_cast<int>(m_endings.size()) >= m_settings.m_nMaxEngines && !m_endings.empty()) {
        CChildProcess& oldest = *m_endings.front().pChild;
        const int pid = oldest.ProcessId();
        oldest.Kill();
        LetGoEngineGroup(pid);
        m_endings.pop_front();
    }
    return running() + static_cast<int>(m_endings.size()) < m_settings.m_nMaxEngines;
}

void CSeatClient::Ending(std::unique_ptr<CChildProcess> child, int graceMs) {
    m_endings.push_back({std::move(child), m_clock.elapsed() + std::max(graceMs, 0)});
    LookAtEndings();
}

// Each process still ending is reaped with its group once it has ended by itself or its grace is over;
// the next look comes at the soonest end of a grace, or when a child ends.
void CSeatClient::LookAtEndings() {
    const qint64 now = m_clock.elapsed();
    qint64 soonest = -1;
    for (auto it = m_endings.begin(); it != m_endings.end();) {
        int value = 0;
        if (now >= it->nDeadlineMs || it->pChild->HowEnded(&value) != CChildProcess::kNotEnded) {
            const int pid = it->pChild->ProcessId();
            it->pChild->Kill();
            LetGoEngineGroup(pid);
            it = m_endings.erase(it);
            continue;
        }
        soonest = soonest < 0 ? it->nDeadlineMs : std::min(soonest, it->nDeadlineMs);
        ++it;
    }
    if (soonest >= 0)
        m_endingTime.start(static_cast<int>(soonest - now + 1));
    else
        m_endingTime.stop();
    if (m_bMatchOver && m_endings.empty() && !m_bFinished) {
        SayLine("the match is over; games played: " + std::to_string(m_nGames) +
                (m_nEndedAtBye > 0 ? "; engines ended: " + std::to_string(m_nEndedAtBye) : std::string()));
        Finish(kExitMatchOver);
    }
}

int CSeatClient::EndEndings() {
    const int ended = static_cast<int>(m_endings.size());
    for (CEnding& ending : m_endings) {
        const int pid = ending.pChild->ProcessId();
        ending.pChild->Kill();
        LetGoEngineGroup(pid);
    }
    m_endings.clear();
    m_endingTime.stop();
    return ended;
}

// The connection is gone: its engines are ended (the runner counts them ended), and the client connects
// again after a wait that grows with every failed try, up to a few seconds.
void CSeatClient::Drop(const std::string& why) {
    if (m_pSocket == nullptr || m_bFinished)
        return;
    if (m_bRunnerWithoutTls) {
        SayLine("this runner does not speak TLS");
        Finish(kExitBadUsage);
        return;
    }
    const bool welcomed = m_bWelcomed;
    CloseSocket();
    const int engines = EndEngines();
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
    if (m_pSocket == nullptr || m_bFinished || m_bPaused)
        return;
    if (m_bWelcomed ? m_heard.elapsed() > kSilenceLimitMs : m_heard.elapsed() > 2 * kTokenDeadlineMs)
        Drop("nothing heard from the runner for " + std::to_string(m_heard.elapsed() / 1000) + " s");
}

void CSeatClient::Interrupt() {
    if (m_bFinished)
        return;
    const int engines = EndEngines() + EndEndings();
    SayLine("interrupted; engines ended: " + std::to_string(engines));
    Finish(kExitInterrupted);
}

void CSeatClient::Finish(int code) {
    if (m_bFinished)
        return;
    m_bFinished = true;
    EndEngines();
    EndEndings();
    m_retry.stop();
    m_watch.stop();
    CloseSocket();
    QCoreApplication::exit(code);
}

// The socket goes at the next turn of the event loop: one of its own signals may be running now.
void CSeatClient::CloseSocket() {
    m_bWelcomed = false;
    m_bPaused = false;
    m_stalled.stop();
    if (m_pSocket == nullptr)
        return;
    m_pSocket->disconnect(this);
    m_pSocket->abort();
    m_pSocket->deleteLater();
    m_pSocket = nullptr;
}
