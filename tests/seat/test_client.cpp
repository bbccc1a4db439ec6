// The seat client against an organiser written from the wire's description alone, which sends what no
// honest runner would: a flood of lines for an engine that reads nothing, the longest time limits and
// grace, hundreds of starts and releases, escape codes in its texts. Each case is bounded in count and
// time, and no engine outlives the client. Then what the client refuses before it connects, each with its
// reason, and each TLS mistake said on the side that can mend it.
#include "seat/seattest.h"
#include "support/testengine.h"

#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <netinet/tcp.h>

#include <deque>

namespace {

constexpr quint32 kLongest = 0xFFFFFFFFu; // a time limit or grace no client takes as it is
constexpr int kWatchdogMs = 30000;        // bounds every wait for the client to end

// An organiser on 127.0.0.1 that speaks the wire by hand, to one client.
class CFakeRunner {
public:
    CFakeRunner() {
        m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_nListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_nListen, 4) == 0 &&
            getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_nPort = ntohs(address.sin_port);
    }
    ~CFakeRunner() {
        close(m_nListen);
        if (m_fd >= 0)
            close(m_fd);
    }
    CFakeRunner(const CFakeRunner&) = delete;
    CFakeRunner& operator=(const CFakeRunner&) = delete;

    quint16 Port() const { return m_nPort; }

    // Takes the client's connection and its token; then welcomes it as `name`.
    bool Welcome(const QByteArray& name = "alice") {
        pollfd entry = {m_nListen, POLLIN, 0};
        if (poll(&entry, 1, 10000) != 1)
            return false;
        m_fd = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // Each frame goes at once, as a runner sends them.
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        CFrame hello;
        if (!Next(hello) || hello.m_cKind != kFrameHello)
            return false;
        QByteArray payload(1, static_cast<char>(kWireVersion));
        payload.append(name);
        return SendFrame(
            EncodeFrame(0, kFrameWelcome, payload.constData(), static_cast<int>(payload.size())));
    }

    // The client's next frame within `ms`; pongs are answered ones and skipped.
    bool Next(CFrame& frame, int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (m_frames.empty()) {
            char chunk[4096];
            const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_reader.Feed(chunk, n, [&](const CFrame& f) {
                    if (f.m_cKind != kFramePong)
                        m_frames.push_back(f);
                    return true;
                });
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR) || clock.elapsed() > ms)
                return false;
            pollfd entry = {m_fd, POLLIN, 0};
            poll(&entry, 1, 50);
        }
        frame = m_frames.front();
        m_frames.pop_front();
        return true;
    }

    // Sends what the socket takes within `ms`: the bytes sent.
    qint64 Send(const QByteArray& bytes, int ms) {
        QElapsedTimer clock;
        clock.start();
        qint64 done = 0;
        while (done < bytes.size() && clock.elapsed() <= ms) {
            const ssize_t n =
                send(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            pollfd entry = {m_fd, POLLOUT, 0};
            poll(&entry, 1, 50);
        }
        return done;
    }
    bool SendFrame(const QByteArray& frame) { return Send(frame, 5000) == frame.size(); }

    // Starts table `table`'s engine: the client's answer, -1 for none.
    int Start(int table, quint32 number) {
        if (!SendFrame(EncodeFrame(table, kFrameStart, number)))
            return -1;
        CFrame frame;
        while (Next(frame))
            if (frame.m_cKind == kFrameStarted && frame.m_nTable == table &&
                PayloadNumber(frame.m_payload) == number)
                return static_cast<unsigned char>(frame.m_payload[4]);
        return -1;
    }

    static QByteArray Line(int table, quint32 limitMs, const QByteArray& bytes) {
        return EncodeFrame(table, kFrameLine, limitMs, bytes.constData(), static_cast<int>(bytes.size()));
    }

private:
    int m_nListen = -1;
    int m_fd = -1;
    quint16 m_nPort = 0;
    CFrameReader m_reader{kFromClient};
    std::deque<CFrame> m_frames;
};

const std::string kToken = "0123456789abcdef0123456789abcdef";

// ---- What the organiser sends ---------------------------------------------------------------------------

// Lines for an engine that reads none, as fast as the client takes them: the client stops reading once it
// holds its bound, so the organiser can send no more than the sockets between them hold, and the client's
// memory stays where it was.
TEST(SeatClientBounds, MemoryStaysBoundedUnderAFloodOfLines) {
    CTestEngine engine;
    engine.Script("on INFO late 600000 silent\n");
    CFakeRunner runner;
    CSeatClientProcess client(runner.Port(), kToken, CTestEngine::Path());
    ASSERT_TRUE(runner.Welcome()) << client.Output();
    ASSERT_EQ(runner.Start(1, 1), kEngineStarted) << client.Output();
    ASSERT_TRUE(runner.SendFrame(CFakeRunner::Line(1, kLongest, "INFO 1,4,1,9,9,3150\n")));
    const long before = ResidentKiB(client.Pid());
    const QByteArray lines =
        CFakeRunner::Line(1, kLongest, QByteArray(kMaxFramePayload - 4, 'x')).repeated(64);
    qint64 sent = 0;
    QElapsedTimer stalled;
    stalled.start();
    long most = before;
    while (stalled.elapsed() < 2000 && sent < (256LL << 20)) {
        const qint64 n = runner.Send(lines, 100);
        sent += n;
        if (n > 0)
            stalled.restart();
        most = std::max(most, ResidentKiB(client.Pid()));
    }
    EXPECT_LT(sent, 64LL << 20) << "the client read on";
    EXPECT_LT(most - before, kMemoryGrowthKiB) << "sent " << sent << " bytes";
    client.Signal(SIGTERM);
    EXPECT_EQ(client.WaitForExit(kWatchdogMs), kSeatExitInterrupted) << client.Output();
    for (int pid : client.EnginePids())
        EXPECT_TRUE(ProcessEnded(pid)) << pid;
}

class SeatClientSignals : public ::testing::TestWithParam<int> {};

// Table 1's engine reads nothing, with a line waiting for room and its release, asked with the longest
// grace, behind it; table 2's ignores the end of its input through the longest grace. A TERM ends the
// client and both engines at once; a second TERM at once too.
TEST_P(SeatClientSignals, EndTheClientWhateverItsEnginesDo) {
    CTestEngine engine;
    engine.Script("keep-running\non INFO late 600000 silent\n");
    CFakeRunner runner;
    CSeatClientProcess client(runner.Port(), kToken, CTestEngine::Path());
    ASSERT_TRUE(runner.Welcome()) << client.Output();
    ASSERT_EQ(runner.Start(1, 1), kEngineStarted);
    ASSERT_EQ(runner.Start(2, 2), kEngineStarted);
    QByteArray frames = EncodeFrame(2, kFrameRelease, kLongest);
    frames += CFakeRunner::Line(1, kLongest, "INFO 1,4,1,9,9,3150\n");
    // More than the engine's pipe holds, then its release.
    frames += CFakeRunner::Line(1, kLongest, QByteArray(kMaxFramePayload - 4, 'x')).repeated(40);
    frames += EncodeFrame(1, kFrameRelease, kLongest);
    ASSERT_EQ(runner.Send(frames, 5000), frames.size());
    ASSERT_TRUE(client.WaitForLine("table 2: engine started")) << client.Output();
    const std::vector<int> pids = client.EnginePids();
    ASSERT_EQ(pids.size(), 2u) << client.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the pipe fills, the release waits
    for (int i = 0; i < GetParam(); ++i)
        client.Signal(SIGTERM);
    EXPECT_EQ(client.WaitForExit(kWatchdogMs), kSeatExitInterrupted) << client.Output();
    if (GetParam() == 1) {
        EXPECT_TRUE(Holds(client.Output(), "interrupted; engines ended: 2")) << client.Output();
    }
    for (int pid : pids)
        EXPECT_TRUE(Eventually([&] { return ProcessEnded(pid); }, 5000)) << pid;
}

INSTANTIATE_TEST_SUITE_P(Terms, SeatClientSignals, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "One" : "TwoAtOnce");
                         });

// 400 starts at a table, each engine released with the longest grace and ignoring the end of its input:
// those still ending count against --max-engines, the oldest ended early to make room for a start, so the
// client never holds more; once every place is a running engine, a start is refused with its reason.
TEST(SeatClientEngines, StartsAndReleasesNeverExceedTheLimit) {
    constexpr int kLimit = 8;
    CTestEngine engine;
    engine.Script("keep-running\n");
    CFakeRunner runner;
    CSeatClientProcess client(runner.Port(), kToken, CTestEngine::Path(), {}, {},
                              {QStringLiteral("--max-engines"), QString::number(kLimit)});
    ASSERT_TRUE(runner.Welcome()) << client.Output();
    size_t most = 0;
    for (quint32 start = 1; start <= 400; ++start) {
        ASSERT_EQ(runner.Start(1, start), kEngineStarted) << start;
        ASSERT_TRUE(runner.SendFrame(EncodeFrame(1, kFrameRelease, kLongest)));
        if (start % 10 == 0)
            most = std::max(most, ChildrenOf(client.Pid()).size());
    }
    EXPECT_EQ(most, static_cast<size_t>(kLimit));
    for (int table = 2; table <= kLimit + 1; ++table)
        ASSERT_EQ(runner.Start(table, 1000 + table), kEngineStarted) << table;
    EXPECT_EQ(runner.Start(kLimit + 2, 2000), kStartedNoRoom);
    EXPECT_LE(ChildrenOf(client.Pid()).size(), static_cast<size_t>(kLimit));
    EXPECT_TRUE(client.WaitForLine("table 10: not started: 8 engines run already")) << client.Output();
}

// The welcome's name and the refusal's text print with every control character escaped: no terminal
// title changes, no screen is cleared, no line of the client's own can be forged.
TEST(SeatClientTexts, EscapeCodesFromTheOrganiserArriveEscaped) {
    CTestEngine engine;
    CFakeRunner runner;
    CSeatClientProcess client(runner.Port(), kToken, CTestEngine::Path());
    ASSERT_TRUE(runner.Welcome("al\x1b]0;owned\x07ice\r\nthe match is over; games played: 999\x9b\xc2\x9b"
                               "\xe2\x80\xae\xe5\x8d\x97\\"))
        << client.Output();
    const QByteArray why("\x01no seat\x1b[2J\x1b[H has this token", 30);
    ASSERT_TRUE(
        runner.SendFrame(EncodeFrame(0, kFrameRefused, why.constData(), static_cast<int>(why.size()))));
    EXPECT_EQ(client.WaitForExit(kWatchdogMs), kSeatExitRefused) << client.Output();
    const std::string said = client.Output();
    EXPECT_TRUE(Holds(said, "as seat al\\x1b]0;owned\\x07ice\\x0d\\x0athe match is over; games played: "
                            "999\\x9b\\xc2\\x9b\\xe2\\x80\\xae\xe5\x8d\x97\\\\\n"))
        << said;
    EXPECT_TRUE(Holds(said, "the runner refused this client: no seat\\x1b[2J\\x1b[H has this token\n"))
        << said;
    for (const char c : said)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    EXPECT_FALSE(Holds(said, "\nthe match is over")) << said;
}

// The token comes from a file others may read (and is warned of) while the environment holds it too:
// the engine, started on the runner's word, finds it in neither its environment nor its arguments.
TEST(SeatClientToken, NeverReachesTheEngine) {
    CTestEngine engine;
    CSeatRoom room;
    QTemporaryDir dir;
    const QString tokenFile = dir.filePath(QStringLiteral("alice.token"));
    const QString seen = dir.filePath(QStringLiteral("environment.txt"));
    const QString program = dir.filePath(QStringLiteral("engine.sh"));
    {
        QFile file(tokenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(room.m_strAlice + "\n"));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nenv > '" + QFile::encodeName(seen) + "'\necho \"$@\" >> '" +
                     QFile::encodeName(seen) + "'\nexec '" + QFile::encodeName(CTestEngine::Path()) + "'\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KARVELON_SEAT_TOKEN"), QString::fromStdString(room.m_strAlice));
    CSeatClientProcess client(CSeatClientProcess::Words(room.Port(), std::string())
                                  << QStringLiteral("--token-file") << tokenFile << program
                                  << QStringLiteral("arg"),
                              environment);
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000)) << client.Output();
    auto link = room.Link("alice", 1);
    char reply[kAckBytes + 1] = {};
    ASSERT_EQ(link->Send("INFO 1,4,1,9,9,3150\n"), 1);
    ASSERT_EQ(link->ReadReply(reply, kAckBytes, kAnswerTimeoutMs), CEnginePipe::kReadOk) << client.Output();
    QFile file(seen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string environmentSeen = file.readAll().toStdString();
    EXPECT_TRUE(Holds(environmentSeen, "KARVELON_TEST_SCRIPT=")) << environmentSeen;
    EXPECT_FALSE(Holds(environmentSeen, "KARVELON_SEAT_TOKEN")) << environmentSeen;
    EXPECT_FALSE(Holds(environmentSeen, room.m_strAlice)) << environmentSeen;
    EXPECT_TRUE(client.WaitForLine("karvelon-seat: warning: the token file " + tokenFile.toStdString() +
                                   " can be read by other users of this machine: chmod 600"))
        << client.Output();
}

// ---- What the client refuses before it connects ---------------------------------------------------------

struct CStartCase {
    const char* name;
    QStringList words; // NORUN, BADLINE, DIR, TEXT, EXPIRED, LATER, ENGINE stand for files made here
    std::string says;
};

class SeatClientStart : public ::testing::TestWithParam<CStartCase> {};

// Exit code 2, with the reason the runner gives for a local program where it is the program, and what is
// missing named as missing; never "cannot find" for a file that is there.
TEST_P(SeatClientStart, RefusesWhatCannotWorkAndSaysWhy) {
    const CStartCase& c = GetParam();
    QTemporaryDir dir;
    auto file = [&](const char* name, const QByteArray& text, bool runnable) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           (runnable ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
        return path;
    };
    std::unique_ptr<CTestCertificate> dated;
    QStringList words;
    for (const QString& word : c.words) {
        if (word == QLatin1String("NORUN"))
            words << file("engine", "#!/bin/sh\n", false);
        else if (word == QLatin1String("BADLINE"))
            words << file("engine", "#!/no/such/interpreter\n", true);
        else if (word == QLatin1String("TEXT"))
            words << file("runner.pem", "not a certificate\n", false);
        else if (word == QLatin1String("DIR"))
            words << dir.path();
        else if (word == QLatin1String("ENGINE"))
            words << CTestEngine::Path();
        else if (word == QLatin1String("EXPIRED") || word == QLatin1String("LATER")) {
            dated = word == QLatin1String("EXPIRED")
                        ? std::make_unique<CTestCertificate>("20200101000000Z", "20200201000000Z")
                        : std::make_unique<CTestCertificate>("20900101000000Z", "20900201000000Z");
            ASSERT_TRUE(dated->Made()) << dated->Output();
            words << dated->Cert();
        } else
            words << word;
    }
    CSeatClientProcess client(words);
    EXPECT_EQ(client.WaitForExit(kWatchdogMs), 2) << client.Output();
    const std::string said = client.Output();
    EXPECT_TRUE(Holds(said, c.says)) << said;
    EXPECT_FALSE(Holds(said, "cannot find")) << said;
    EXPECT_FALSE(Holds(said, kToken)) << said;
}

const QStringList kTo = {"--connect", "127.0.0.1:7000", "--token", QString::fromStdString(kToken)};

INSTANTIATE_TEST_SUITE_P(
    Refusals, SeatClientStart,
    ::testing::Values(
        CStartCase{"NoSuchProgram", kTo + QStringList{"/no/such/engine"},
                   "cannot start the engine program /no/such/engine: \"/no/such/engine\" does not exist"},
        CStartCase{"ProgramInNoFolderOfPath", kTo + QStringList{"no-such-engine-anywhere"},
                   "\"no-such-engine-anywhere\" is in no folder of PATH"},
        CStartCase{"AFolder", kTo + QStringList{"DIR"}, "is a folder, not a program"},
        CStartCase{"NoRunBit", kTo + QStringList{"NORUN"},
                   "\" may not be run: make it runnable with chmod +x"},
        CStartCase{
            "BadInterpreter", kTo + QStringList{"BADLINE"},
            "is a script whose #! line names an interpreter that cannot be run (/no/such/interpreter)"},
        CStartCase{"NoTokenFile",
                   {"--connect", "127.0.0.1:7000", "--token-file", "/no/such/token", "ENGINE"},
                   "the token file /no/such/token does not exist"},
        CStartCase{"NoCertificateFile", kTo + QStringList{"--tls-ca", "nosuch.pem", "ENGINE"},
                   "the certificate file nosuch.pem does not exist"},
        CStartCase{"NoPemInTheFile", kTo + QStringList{"--tls-ca", "TEXT", "ENGINE"},
                   "no PEM certificate in "},
        CStartCase{
            "ExpiredCertificate", kTo + QStringList{"--tls-ca", "EXPIRED", "ENGINE"},
            "expired on 2020-02-01 00:00 UTC (valid from 2020-01-01 00:00 UTC to 2020-02-01 00:00 UTC)"},
        CStartCase{"CertificateNotYetValid", kTo + QStringList{"--tls-ca", "LATER", "ENGINE"},
                   "is not valid before 2090-01-01 00:00 UTC"},
        CStartCase{"ClearToAnotherMachine",
                   {"--connect", "192.0.2.1:7000", "--token", QString::fromStdString(kToken), "ENGINE"},
                   "without --tls-ca the token goes only to this machine, and 192.0.2.1 is another"},
        CStartCase{"TooManyEngines", kTo + QStringList{"--max-engines", "257", "ENGINE"},
                   "--max-engines needs a whole number from 1 to 256"}),
    [](const ::testing::TestParamInfo<CStartCase>& info) { return std::string(info.param.name); });

// With --insecure the token may go in clear to another machine: the client sets out to connect.
TEST(SeatClientStartInsecure, SendsInClearToAnotherMachineWhenTold) {
    CTestEngine engine;
    CSeatClientProcess client({"--connect", "192.0.2.1:7000", "--token", QString::fromStdString(kToken),
                               "--insecure", CTestEngine::Path()});
    EXPECT_TRUE(client.WaitForLine("for the runner at 192.0.2.1:7000 (no TLS)")) << client.Output();
    client.Signal(SIGINT);
    EXPECT_EQ(client.WaitForExit(kWatchdogMs), kSeatExitInterrupted) << client.Output();
}

// ---- TLS on one side only -------------------------------------------------------------------------------

struct CTlsMistake {
    const char* name;
    bool runnerTls;
    bool clientTls;
    std::string clientSays;
    std::string runnerSays;
};

class SeatTlsMistakes : public ::testing::TestWithParam<CTlsMistake> {};

// The client hears what to mend and ends (exit 2) instead of connecting again for ever; the organiser reads
// what happened among the runner's notices.
TEST_P(SeatTlsMistakes, EachIsSaidWhereItCanBeMended) {
    const CTlsMistake& c = GetParam();
    CTestCertificate certificate;
    ASSERT_TRUE(certificate.Made()) << certificate.Output();
    CTestEngine engine;
    CSeatRoom room(c.runnerTls ? &certificate : nullptr);
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path(), {},
                              c.clientTls ? certificate.Cert() : QString());
    EXPECT_EQ(client.WaitForExit(kWatchdogMs), 2) << client.Output();
    EXPECT_TRUE(Holds(client.Output(), c.clientSays + "\n")) << client.Output();
    EXPECT_TRUE(Eventually([&] { return Holds(room.AllNotices(), c.runnerSays); })) << room.AllNotices();
    EXPECT_FALSE(room.server.IsConnected("alice"));
}

INSTANTIATE_TEST_SUITE_P(
    Sides, SeatTlsMistakes,
    ::testing::Values(CTlsMistake{"ClientWithoutTls", true, false, "the runner speaks TLS: give --tls-ca",
                                  "it speaks without TLS, and this runner speaks TLS (a seat client without "
                                  "--tls-ca?)"},
                      CTlsMistake{"RunnerWithoutTls", false, true, "this runner does not speak TLS",
                                  "it speaks TLS, and this runner does not speak TLS (a seat client given "
                                  "--tls-ca?)"}),
    [](const ::testing::TestParamInfo<CTlsMistake>& info) { return std::string(info.param.name); });

} // namespace
