// Helpers of the seat tests: a seat server on the loopback interface with two remote engines, the real
// seat client as a child process, a TLS certificate made for the test, and a table's worth of exchange
// through an engine link.
#pragma once

#include "engine/enginepipe.h"
#include "match/seatserver.h"
#include "protocol/lines.h"
#include "support/children.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// The seat client's exit codes.
inline constexpr int kSeatExitMatchOver = 0;
inline constexpr int kSeatExitInterrupted = 130;
inline constexpr int kSeatExitRefused = 4;
inline constexpr int kSeatExitCertificate = 5;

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

// The organiser's self-signed certificate and key, made with openssl in a temporary folder.
class CTestCertificate {
public:
    CTestCertificate() {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), Key(), QStringLiteral("-out"), Cert(),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=karvelon test runner"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
        m_bMade = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        m_strOutput = openssl.readAll().toStdString();
    }
    ~CTestCertificate() = default;

    bool Made() const { return m_bMade; }
    const std::string& Output() const { return m_strOutput; }
    QString Cert() const { return m_dir.filePath(QStringLiteral("runner.pem")); }
    QString Key() const { return m_dir.filePath(QStringLiteral("runner.key")); }

private:
    QTemporaryDir m_dir;
    bool m_bMade = false;
    std::string m_strOutput;
};

// karvelon-seat as the entrant runs it.
class CSeatClientProcess {
public:
    CSeatClientProcess(quint16 port, const std::string& token, const QString& program,
                       const QStringList& arguments = {}, const QString& caFile = {}) {
        QStringList words = {QStringLiteral("--connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                             QStringLiteral("--token"), QString::fromStdString(token)};
        if (!caFile.isEmpty())
            words << QStringLiteral("--tls-ca") << caFile;
        words << program << arguments;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

// The resident memory of this process, in KiB.
inline long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
