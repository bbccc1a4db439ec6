// Helpers of the seat tests: a seat server on the loopback interface with two remote engines, the real
// seat client as a child process, a TLS certificate made for the test, and a table's worth of exchange
// through an engine link.
#pragma once

#include "engine/enginepipe.h"
#include "match/seatserver.h"
#include "protocol/lines.h"
#include "support/children.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The seat client's exit codes.
inline constexpr int kSeatExitMatchOver = 0;
inline constexpr int kSeatExitInterrupted = 130;
inline constexpr int kSeatExitRefused = 4;
inline constexpr int kSeatExitCertificate = 5;

inline bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Waits at most `ms` for `done`, looking every 10 ms; true once it holds.
template <class F> bool Eventually(F done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The organiser's self-signed certificate and key, made with openssl in a temporary folder; valid for two
// days from now, or from `from` to `to` (openssl's YYYYMMDDHHMMSSZ) for one out of its dates.
class CTestCertificate {
public:
    explicit CTestCertificate(const char* from = nullptr, const char* to = nullptr) {
        const QString subject = QStringLiteral("/CN=karvelon test runner");
        if (from == nullptr) {
            m_bMade = Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                               "-nodes", "-keyout", Key(), "-out", Cert(), "-days", "2", "-subj", subject,
                               "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
            return;
        }
        // openssl req has no dates of its own choosing: a one-certificate authority signs its own request.
        const QString config = m_dir.filePath(QStringLiteral("ca.cnf"));
        Write(config, "[ca]\ndefault_ca = dated\n[dated]\ndatabase = index.txt\nnew_certs_dir = .\n"
                      "serial = serial\ndefault_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n");
        Write(m_dir.filePath(QStringLiteral("index.txt")), "");
        Write(m_dir.filePath(QStringLiteral("serial")), "01\n");
        const QString request = m_dir.filePath(QStringLiteral("runner.csr"));
        m_bMade = Openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", Key(), "-out", request, "-subj", subject}) &&
                  Openssl({"ca", "-config", config, "-selfsign", "-keyfile", Key(), "-in", request, "-out",
                           Cert(), "-startdate", QString::fromLatin1(from), "-enddate",
                           QString::fromLatin1(to), "-batch", "-notext"});
    }

    bool Made() const { return m_bMade; }
    const std::string& Output() const { return m_strOutput; }
    QString Cert() const { return m_dir.filePath(QStringLiteral("runner.pem")); }
    QString Key() const { return m_dir.filePath(QStringLiteral("runner.key")); }

private:
    bool Openssl(const QStringList& arguments) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("openssl"), arguments);
        const bool made = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        m_strOutput += openssl.readAll().toStdString();
        return made;
    }
    static void Write(const QString& path, const char* text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir m_dir;
    bool m_bMade = false;
    std::string m_strOutput;
};

// karvelon-seat as the entrant runs it; what it says on standard output and standard error, together.
class CSeatClientProcess {
public:
    CSeatClientProcess(quint16 port, const std::string& token, const QString& program,
                       const QStringList& arguments = {}, const QString& caFile = {},
                       const QStringList& options = {})
        : CSeatClientProcess(Words(port, token, caFile, options) << program << arguments) {}
    // The whole command line after the program's name, in an environment of its own.
    explicit CSeatClientProcess(const QStringList& words, const QProcessEnvironment& environment =
                                                              QProcessEnvironment::systemEnvironment()) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(SEAT_CLIENT_PATH), words);
        m_process.waitForStarted(10000);
    }
    // A client still running is ended as the entrant would end it, and then killed if it has to be.
    ~CSeatClientProcess() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    static QStringList Words(quint16 port, const std::string& token, const QString& caFile = {},
                             const QStringList& options = {}) {
        QStringList words = {QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(port)};
        if (!token.empty())
            words << QStringLiteral("--token") << QString::fromStdString(token);
        if (!caFile.isEmpty())
            words << QStringLiteral("--tls-ca") << caFile;
        return words << options;
    }

    int Pid() const { return static_cast<int>(m_process.processId()); }
    void Signal(int signal) { ::kill(static_cast<pid_t>(m_process.processId()), signal); }

    // Everything it printed so far.
    std::string Output() {
        m_strOutput += m_process.readAllStandardOutput().toStdString();
        return m_strOutput;
    }
    // Waits at most `ms` for a printed line holding `text`.
    bool WaitForLine(const std::string& text, int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (Output().find(text) == std::string::npos) {
            if (clock.elapsed() > ms)
                return false;
            m_process.waitForReadyRead(50);
        }
        return true;
    }
    // Its exit code once it has ended within `ms`; -1 otherwise.
    int WaitForExit(int ms = 10000) {
        if (!m_process.waitForFinished(ms))
            return -1;
        Output();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // The process ids of the engines it said it started.
    std::vector<int> EnginePids() {
        std::vector<int> pids;
        const std::string text = Output();
        static const std::regex kStarted("engine (?:re)?started \\(pid ([0-9]+)\\)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), kStarted); it != std::sregex_iterator();
             ++it)
            pids.push_back(std::stoi((*it)[1]));
        return pids;
    }

private:
    QProcess m_process;
    std::string m_strOutput;
};

// A seat server on 127.0.0.1 for the remote engines alice and bob, with what it said.
class CSeatRoom {
    // Declared before the server: its network thread reports into them until the server is gone.
    std::mutex m_mutex;
    std::vector<std::string> m_vNotices;

public:
    const std::string m_strAlice = MakeSeatToken();
    const std::string m_strBob = MakeSeatToken();
    CSeatServer server;

    explicit CSeatRoom(const CTestCertificate* tls = nullptr) {
        std::string why;
        EXPECT_TRUE(server.AddSeat("alice", m_strAlice, why)) << why;
        EXPECT_TRUE(server.AddSeat("bob", m_strBob, why)) << why;
        CSeatServerSettings settings;
        if (tls != nullptr) {
            settings.m_strTlsCert = tls->Cert();
            settings.m_strTlsKey = tls->Key();
        }
        settings.m_report = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_vNotices.push_back(line);
        };
        m_bListening = server.Listen(settings, why);
        EXPECT_TRUE(m_bListening) << why;
    }

    bool Listening() const { return m_bListening; }
    quint16 Port() const { return server.Port(); }

    std::vector<std::string> Notices() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vNotices;
    }
    std::string AllNotices() {
        std::string all;
        for (const std::string& line : Notices())
            all += line + "\n";
        return all;
    }

    // An engine link to `name`'s engine at `table`, through the seat server.
    std::unique_ptr<CEnginePipe> Link(const std::string& name, int table) {
        return std::make_unique<CEnginePipe>(server.MakeChannel(name, table), nullptr);
    }

private:
    bool m_bListening = false;
};

// The bytes a table reads for an answer to `line`, as the unattended table asks them.
inline int ReplyBytesFor(const std::string& line) {
    if (line == kLineBidWhat)
        return kBidReplyBytes;
    if (line == kLinePlayWhat)
        return kPlayReplyBytes;
    return kAckBytes;
}

// How far the resident memory may grow under an attack: in a sanitized build freed memory is held back
// for a while, so there it is only bounded.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kMemoryGrowthKiB = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr long kMemoryGrowthKiB = 256 * 1024;
#else
inline constexpr long kMemoryGrowthKiB = 16 * 1024;
#endif
#else
inline constexpr long kMemoryGrowthKiB = 16 * 1024;
#endif

// The resident memory of a process (this one by default), in KiB.
inline long ResidentKiB(int pid = 0) {
    std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status"
                                 : std::string("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The processes whose parent is `parent` now, read from /proc.
inline std::vector<int> ChildrenOf(int parent) {
    std::vector<int> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const int id = pid.toInt(&number);
        std::ifstream stat("/proc/" + pid.toStdString() + "/stat");
        std::string line;
        if (!number || !std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back(id);
    }
    return children;
}

// A connection made by hand, for clients no real seat client would be; from `source` (another loopback
// address, say) when one is given.
class CRawClient {
public:
    explicit CRawClient(quint16 port, const char* source = nullptr) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (source != nullptr) {
            sockaddr_in from = {};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source, &from.sin_addr);
            bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~CRawClient() {
        if (m_fd >= 0)
            close(m_fd);
    }
    CRawClient(const CRawClient&) = delete;
    CRawClient& operator=(const CRawClient&) = delete;

    // Waits at most `ms` for the connection to be made; false when it could not be.
    bool WaitConnected(int ms) {
        pollfd entry = {m_fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        return poll(&entry, 1, ms) == 1 && getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
               error == 0;
    }
    // False once the server has closed the connection.
    bool Send(const QByteArray& bytes) {
        return WaitConnected(2000) &&
               send(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Reads what comes until the server closes the connection, for at most `ms`; true once it has.
    bool WaitClosed(int ms) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            char chunk[4096];
            const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_received.append(chunk, static_cast<int>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return true;
            const qint64 left = ms - clock.elapsed();
            if (left <= 0)
                return false;
            pollfd entry = {m_fd, POLLIN, 0};
            poll(&entry, 1, static_cast<int>(std::min<qint64>(left, 100)));
        }
    }
    const QByteArray& Received() const { return m_received; }
    // Closes the connection at once with a reset, leaving nothing of it behind on this side.
    void Reset() {
        const linger none = {1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &none, sizeof none);
        close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QByteArray m_received;
};

inline QByteArray Hello(const std::string& token) {
    return EncodeFrame(0, kFrameHello, token.data(), static_cast<int>(token.size()));
}
