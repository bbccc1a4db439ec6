// karvelon-match with remote engines, on the loopback interface with the real programs: the runner, the
// seat client, the sample engine and the scripted test engine. A match with one remote engine has the
// record of the same match played all locally, with and without TLS, faults included; a connection
// dropped in a game is that engine's crash and its client comes back, and drops as an engine starts are
// waited for; an engine its client cannot start ends the run with exit code 3; an interrupted client ends
// its engines and, never back, its engine is withdrawn; a wrong token or a second client never takes a
// seat.
#include "record/header.h"
#include "match/options.h"
#include "record/record.h"
#include "match/runtest.h"
#include "seat/seattest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

const QString kSample = QStringLiteral(SAMPLE_ENGINE_PATH);
constexpr int kWaitMs = 60000; // bounds every wait for a whole run; none is expected to come near it

// karvelon-match run with remote engines: what it says on standard error is read as it comes, so the
// port it listens on and its notices can be waited for.
class CRunnerProcess {
public:
    CRunnerProcess(const CMatchFolder& folder, const QStringList& args) {
        m_process.setWorkingDirectory(folder.Path(QString()));
        m_process.start(QStringLiteral(MATCH_PATH), args);
        m_process.waitForStarted(10000);
    }
    ~CRunnerProcess() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    std::string Err() {
        m_strErr += m_process.readAllStandardError().toStdString();
        return m_strErr;
    }
    std::string Out() {
        m_strOut += m_process.readAllStandardOutput().toStdString();
        return m_strOut;
    }
    // Waits at most `ms` for `text` on standard error.
    bool WaitFor(const std::string& text, int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (Err().find(text) == std::string::npos) {
            if (clock.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return Err().find(text) != std::string::npos;
            m_process.waitForReadyRead(50);
        }
        return true;
    }
    // The port it listens on for seat clients; 0 when it did not say.
    quint16 Port() {
        static const std::regex kListening("listening for seat clients on 127\\.0\\.0\\.1:([0-9]+)");
        std::smatch found;
        const std::string err = WaitFor("listening for seat clients on") ? Err() : std::string();
        return std::regex_search(err, found, kListening) ? static_cast<quint16>(std::stoi(found[1])) : 0;
    }
    int Pid() const { return static_cast<int>(m_process.processId()); }
    // Its exit code once it has ended within `ms`; -1 otherwise.
    int WaitForExit(int ms = kWaitMs) {
        if (!m_process.waitForFinished(ms))
            return -1;
        Err();
        Out();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    std::string m_strErr;
    std::string m_strOut;
};

// A TCP relay on the loopback interface between seat clients and the runner, which drops the connection
// as the runner sends a frame `cutHere` picks: a connection lost on the way, with both programs still
// running.
class CDropProxy {
public:
    CDropProxy(quint16 runnerPort, std::function<bool(const CFrame&)> cutHere)
        : m_nRunnerPort(runnerPort), m_cutHere(std::move(cutHere)) {
        m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (bind(m_nListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_nListen, 8) == 0 &&
            getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CDropProxy() {
        m_bStop = true;
        m_thread.join();
        close(m_nListen);
    }
    quint16 Port() const { return m_nPort; }
    int Cuts() const { return m_nCuts.load(); }

    // As the runner sends the engine its `nth` `line`, once; later connections are relayed whole.
    static std::function<bool(const CFrame&)> AtLine(const char* line, int nth) {
        return [line = QByteArray(line), nth, seen = 0](const CFrame& frame) mutable {
            return frame.m_cKind == kFrameLine && frame.m_payload.mid(4) == line && ++seen == nth;
        };
    }
    // As the runner starts an engine, each of the first `count` times.
    static std::function<bool(const CFrame&)> AtStarts(int count) {
        return [count, seen = 0](const CFrame& frame) mutable {
            return frame.m_cKind == kFrameStart && ++seen <= count;
        };
    }

private:
    struct CPair {
        int client = -1;
        int runner = -1;
        CFrameReader reader{kFromRunner};
    };

    static sockaddr_in Loopback(quint16 port) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    static bool Forward(int from, int to, QByteArray* bytes) {
        char chunk[16384];
        const ssize_t n = recv(from, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        if (bytes != nullptr)
            bytes->append(chunk, static_cast<int>(n));
        return bytes != nullptr || send(to, chunk, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
    }

    void Run() {
        std::vector<std::unique_ptr<CPair>> pairs;
        while (!m_bStop) {
            std::vector<pollfd> fds = {{m_nListen, POLLIN, 0}};
            for (const auto& pair : pairs) {
                fds.push_back({pair->client, POLLIN, 0});
                fds.push_back({pair->runner, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            // A pair accepted now joins the next poll: only those polled have their events in `fds`.
            const size_t polled = pairs.size();
            if (fds[0].revents & POLLIN) {
                auto pair = std::make_unique<CPair>();
                pair->client = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
                pair->runner = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in runner = Loopback(m_nRunnerPort);
                // Each frame goes on at once, as the two programs send theirs.
                const int one = 1;
                setsockopt(pair->client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                setsockopt(pair->runner, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                if (connect(pair->runner, reinterpret_cast<const sockaddr*>(&runner), sizeof runner) == 0)
                    pairs.push_back(std::move(pair));
                else
                    Close(*pair);
            }
            for (size_t i = 0; i < polled; ++i) {
                CPair& pair = *pairs[i];
                bool open = true;
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    open = Forward(pair.client, pair.runner, nullptr);
                if (open && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    QByteArray bytes;
                    open = Forward(pair.runner, pair.client, &bytes) && Relay(pair, bytes);
                }
                if (!open)
                    Close(pair);
            }
            std::erase_if(pairs, [](const auto& pair) { return pair->client < 0; });
        }
        for (auto& pair : pairs)
            Close(*pair);
    }

    // Passes the runner's bytes on, unless they hold a frame to cut at.
    bool Relay(CPair& pair, const QByteArray& bytes) {
        bool cut = false;
        pair.reader.Feed(bytes.constData(), bytes.size(), [&](const CFrame& frame) {
            cut = cut || m_cutHere(frame);
            return true;
        });
        if (cut) {
            ++m_nCuts;
            return false;
        }
        return send(pair.client, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) ==
               bytes.size();
    }

    static void Close(CPair& pair) {
        close(pair.client);
        close(pair.runner);
        pair.client = pair.runner = -1;
    }

    quint16 m_nRunnerPort;
    std::function<bool(const CFrame&)> m_cutHere;
    int m_nListen = -1;
    quint16 m_nPort = 0;
    std::atomic<int> m_nCuts{0};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The match's usual arguments with alice remote: the seat server on any free port of 127.0.0.1.
QStringList RemoteArgs(const std::string& token, const QStringList& more) {
    return QStringList{"--quiet",  "--listen",   "127.0.0.1:0",
                       "--engine", "name=alice", QString::fromStdString("remote=" + token)} +
           more + SampleEngines({"b", "c"});
}

// The match of seed 3 with alice's engine run here, into local.jsonl.
CRun PlayLocally(const CMatchFolder& folder) {
    return RunMatch(QStringList{"--seed", "3", "--quiet", "--out", "local.jsonl", "alice=" + kSample} +
                        SampleEngines({"b", "c"}),
                    folder.Path(QString()));
}

// Every game line of the record, by its game.
std::map<long long, std::string> GamesOf(const std::string& record) {
    std::map<long long, std::string> games;
    std::istringstream in(GameLines(record));
    for (std::string line; std::getline(in, line);) {
        CGameRecord game;
        if (ParseRecordLine(line, game))
            games[game.m_nGame] = line;
    }
    return games;
}

// ---- A match with a remote engine is the match played locally -------------------------------------------

struct CRemoteMatchCase {
    const char* name;
    bool tls;
    std::string script;   // alice's scripted engine; empty: the sample engine
    QStringList moreArgs; // for both runs
};

class RemoteMatch : public ::testing::TestWithParam<CRemoteMatchCase> {};

// The seat token comes from "karvelon-match tokens" in an engines file. The remote run plays on two
// tables, the local one on one; the records are the same apart from times and the header, which names
// alice as remote with her client's address and holds no token. At the end the client is told the match
// is over and ends its engines.
TEST_P(RemoteMatch, RecordsTheSameGamesAsTheMatchPlayedLocally) {
    const CRemoteMatchCase& c = GetParam();
    CMatchFolder folder;
    CTestCertificate certificate;
    if (c.tls) {
        ASSERT_TRUE(certificate.Made()) << certificate.Output();
    }
    const QString alice =
        c.script.empty() ? kSample : folder.ScriptedEngine(QStringLiteral("alice"), c.script);
    const QStringList common = QStringList{"--seed", "7", "--quiet"} + c.moreArgs;

    const CRun local =
        RunMatch(common + QStringList{"--out", "local.jsonl", "alice=" + alice} + SampleEngines({"b", "c"}),
                 folder.Path(QString()));
    ASSERT_EQ(local.m_nExit, 0) << local.m_strErr;

    const CRun tokens = RunMatch({"tokens", "alice"}, folder.Path(QString()));
    ASSERT_EQ(tokens.m_nExit, 0) << tokens.m_strErr;
    folder.Write(QStringLiteral("seats.json"), tokens.m_strOut);
    const std::string token = QJsonDocument::fromJson(QByteArray::fromStdString(tokens.m_strOut))
                                  .array()[0]
                                  .toObject()[QStringLiteral("remote")]
                                  .toString()
                                  .toStdString();
    ASSERT_EQ(token.size(), 32u) << tokens.m_strOut;
    QStringList args = common + QStringList{"--out",    "remote.jsonl", "--concurrency", "2",
                                            "--listen", "127.0.0.1:0",  "--engines",     "seats.json"} +
                       SampleEngines({"b", "c"});
    if (c.tls)
        args << "--tls-cert" << certificate.Cert() << "--tls-key" << certificate.Key();
    CRunnerProcess runner(folder, args);
    const quint16 port = runner.Port();
    ASSERT_NE(port, 0) << runner.Err();
    ASSERT_TRUE(runner.WaitFor("waiting for the seat clients of alice")) << runner.Err();
    CSeatClientProcess client(port, token, alice, {}, c.tls ? certificate.Cert() : QString());
    ASSERT_EQ(runner.WaitForExit(), 0) << runner.Err();
    EXPECT_EQ(client.WaitForExit(), kSeatExitMatchOver) << client.Output();

    const std::string record = folder.Read(QStringLiteral("remote.jsonl"));
    EXPECT_EQ(WithoutTimes(GameLines(record)), WithoutTimes(GameLines(folder.Read("local.jsonl"))));
    EXPECT_EQ(Count(GameLines(record), "\n"), 27);
    EXPECT_TRUE(Holds(record, R"({"name":"alice","remote":true,"address":"127.0.0.1:)"))
        << record.substr(0, 400);
    EXPECT_TRUE(Holds(runner.Out(), "alice (remote)")) << runner.Out();
    EXPECT_TRUE(Holds(runner.Err(), "seat alice: client connected from 127.0.0.1:")) << runner.Err();
    EXPECT_EQ(Holds(runner.Err(), " with TLS"), c.tls) << runner.Err();
    EXPECT_EQ(Holds(runner.Err(), " (TLS)"), c.tls) << runner.Err();
    // The engines file is readable by others as written here, and the runner says so.
    EXPECT_TRUE(Holds(runner.Err(), "seats.json holds seat tokens and other users may read it"))
        << runner.Err();
    for (const std::string& text : {record, runner.Err(), runner.Out(), client.Output()})
        EXPECT_FALSE(Holds(text, token)) << "the token is in: " << text.substr(0, 300);
    const std::vector<int> pids = client.EnginePids();
    EXPECT_GE(pids.size(), 2u) << client.Output();
    for (int pid : pids)
        EXPECT_TRUE(Eventually([&] { return ProcessEnded(pid); }, 5000)) << pid;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RemoteMatch,
    ::testing::Values(CRemoteMatchCase{"Plain", false, "", {}},
                      // Answers timed on the game's clock: every seat waited on at once, remote and local.
                      CRemoteMatchCase{"TlsWithGameTime", true, "", {"--game-time", "60"}},
                      // The client's engine ends at every deal: a crash fault each game, as locally.
                      CRemoteMatchCase{"EngineCrashing", false, "on DEAL crash\n", {}}),
    [](const ::testing::TestParamInfo<CRemoteMatchCase>& info) { return std::string(info.param.name); });

// ---- Connections that drop, clients that do not come back ----------------------------------------------

struct CDropCase {
    const char* name;
    const char* line; // the connection drops as alice is sent her `nth` of it
    int nth;
    std::string fault; // the crash it is; empty: none, the game being over
    std::string said;  // what the runner says of it
};

class DroppedConnection : public ::testing::TestWithParam<CDropCase> {};

// The next game waits for alice's client, which connects again by itself, and every game but the one
// that was cut short is the local match's.
TEST_P(DroppedConnection, IsACrashInAGameAndTheClientComesBack) {
    const CDropCase& c = GetParam();
    CMatchFolder folder;
    const CRun local = PlayLocally(folder);
    ASSERT_EQ(local.m_nExit, 0) << local.m_strErr;
    const std::string token = MakeSeatToken();
    CRunnerProcess runner(folder, RemoteArgs(token, {"--seed", "3", "--connect-timeout", "30"}));
    const quint16 port = runner.Port();
    ASSERT_NE(port, 0) << runner.Err();
    CDropProxy proxy(port, CDropProxy::AtLine(c.line, c.nth));
    ASSERT_NE(proxy.Port(), 0);
    CSeatClientProcess client(proxy.Port(), token, kSample);
    ASSERT_EQ(runner.WaitForExit(), 0) << runner.Err();
    EXPECT_EQ(client.WaitForExit(), kSeatExitMatchOver) << client.Output();
    ASSERT_EQ(proxy.Cuts(), 1);

    const std::map<long long, std::string> remote = GamesOf(folder.Read(QStringLiteral("match.jsonl")));
    const std::map<long long, std::string> whole = GamesOf(folder.Read(QStringLiteral("local.jsonl")));
    ASSERT_EQ(remote.size(), 27u);
    int lost = 0;
    for (const auto& [game, line] : remote) {
        CGameRecord record;
        ASSERT_TRUE(ParseRecordLine(line, record));
        if (!record.HasFault()) {
            EXPECT_EQ(WithoutTimes(line), WithoutTimes(whole.at(game))) << game;
            continue;
        }
        ++lost;
        EXPECT_EQ(record.FaultCount(), 1) << line;
        EXPECT_EQ(record.m_fault.m_strEngine, "alice");
        EXPECT_EQ(FaultKindName(record.m_fault.m_nKind), std::string("crash"));
        EXPECT_EQ(record.m_fault.m_strDetail, c.fault);
    }
    EXPECT_EQ(lost, c.fault.empty() ? 0 : 1);
    EXPECT_TRUE(Holds(runner.Err(), "seat alice: its client at 127.0.0.1:")) << runner.Err();
    EXPECT_TRUE(Holds(runner.Err(), "engine alice: waiting up to 30 s for its seat client to come back"))
        << runner.Err();
    EXPECT_TRUE(Holds(runner.Err(), c.said)) << runner.Err();
    const std::string said = client.Output();
    EXPECT_TRUE(Holds(said, "disconnected: ")) << said;
    EXPECT_EQ(Count(said, "as seat alice"), 2) << said;
    for (int pid : client.EnginePids())
        EXPECT_TRUE(Eventually([&] { return ProcessEnded(pid); }, 5000)) << pid;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DroppedConnection,
    ::testing::Values(
        // As alice is asked for her second bid: that game is her crash.
        CDropCase{"MidGame", kLineBidWhat, 2, "lost its connection at BID WHAT",
                  "engine alice at South, crash: lost its connection at BID WHAT"},
        // As she is told the first game is over: the cards have decided it, and it stands.
        CDropCase{"AfterTheLastCard", kLineGameOver, 1, "",
                  "was over: engine alice at West, crash: lost its connection at GAME OVER; the game stands, "
                  "no fault is charged"}),
    [](const ::testing::TestParamInfo<CDropCase>& info) { return std::string(info.param.name); });

// The connection drops three times as the runner starts alice's engine, her client back each time after
// its back-off: the game is begun again each time, the drops count for nothing but the wait, and the
// match is the local one, with no fault and no withdrawal.
TEST(RemoteRun, DropsWhileAnEngineStartsAreWaitedFor) {
    CMatchFolder folder;
    const CRun local = PlayLocally(folder);
    ASSERT_EQ(local.m_nExit, 0) << local.m_strErr;
    const std::string token = MakeSeatToken();
    CRunnerProcess runner(folder, RemoteArgs(token, {"--seed", "3", "--connect-timeout", "30"}));
    const quint16 port = runner.Port();
    ASSERT_NE(port, 0) << runner.Err();
    CDropProxy proxy(port, CDropProxy::AtStarts(3));
    CSeatClientProcess client(proxy.Port(), token, kSample);
    ASSERT_EQ(runner.WaitForExit(), 0) << runner.Err();
    EXPECT_EQ(client.WaitForExit(), kSeatExitMatchOver) << client.Output();
    EXPECT_EQ(proxy.Cuts(), 3);
    EXPECT_EQ(WithoutTimes(GameLines(folder.Read(QStringLiteral("match.jsonl")))),
              WithoutTimes(GameLines(folder.Read(QStringLiteral("local.jsonl")))));
    EXPECT_FALSE(Holds(runner.Err(), "withdrawn")) << runner.Err();
    EXPECT_EQ(Count(client.Output(), "as seat alice"), 4) << client.Output();
}

// The entrant's program can no longer be run when the runner first starts it (its run bit went after
// its client checked it): the run ends before any game with exit code 3, as for a local program, and
// both sides say why in the runner's words.
TEST(RemoteRun, AnEngineItsClientCannotStartEndsTheRun) {
    CMatchFolder folder;
    const QString program = folder.Path(QStringLiteral("alice-engine"));
    ASSERT_TRUE(QFile::copy(kSample, program));
    const std::string alice = MakeSeatToken();
    const std::string bob = MakeSeatToken();
    CRunnerProcess runner(folder,
                          QStringList{"--quiet", "--seed", "1", "--listen", "127.0.0.1:0", "--engine",
                                      "name=alice", QString::fromStdString("remote=" + alice), "--engine",
                                      "name=bob", QString::fromStdString("remote=" + bob)} +
                              SampleEngines({"c"}));
    const quint16 port = runner.Port();
    ASSERT_NE(port, 0) << runner.Err();
    CSeatClientProcess aliceClient(port, alice, program);
    ASSERT_TRUE(runner.WaitFor("seat alice: client connected")) << runner.Err();
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    CSeatClientProcess bobClient(port, bob, kSample);
    EXPECT_EQ(runner.WaitForExit(), kExitNoEngine) << runner.Err();
    EXPECT_TRUE(Holds(runner.Err(),
                      "karvelon-match: cannot start remote engine alice: its seat client says the "
                      "program may not be run"))
        << runner.Err();
    EXPECT_TRUE(aliceClient.WaitForLine("table 1: the engine could not be started: \"" +
                                        program.toStdString() +
                                        "\" may not be run: make it runnable with chmod +x"))
        << aliceClient.Output();
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl"))));
}

// The entrant interrupts the client in the middle of the match: it ends its engines at once, and never
// comes back. Its engine is withdrawn once --connect-timeout has passed, its games still to play recorded
// as withdrawn, and the run finishes with every game in the record, each summing to zero. No process is
// left on either side.
TEST(RemoteRun, InterruptedClientEndsItsEnginesAndIsWithdrawn) {
    CMatchFolder folder;
    const std::string token = MakeSeatToken();
    CRunnerProcess runner(folder,
                          RemoteArgs(token, {"--seed", "5", "--sets", "20", "--connect-timeout", "1"}));
    const quint16 port = runner.Port();
    ASSERT_NE(port, 0) << runner.Err();
    CSeatClientProcess client(port, token, kSample);
    ASSERT_TRUE(
        Eventually([&] { return Count(folder.Read(QStringLiteral("match.jsonl")), "\n") > 5; }, 20000));
    // The runner's own engines, b and c at its table.
    const std::vector<int> local = ChildrenOf(runner.Pid());
    EXPECT_EQ(local.size(), 2u);
    client.Signal(SIGINT);
    EXPECT_EQ(client.WaitForExit(), kSeatExitInterrupted);
    EXPECT_TRUE(Holds(client.Output(), "interrupted; engines ended: 1")) << client.Output();
    for (int pid : client.EnginePids())
        EXPECT_TRUE(ProcessEnded(pid)) << pid;
    ASSERT_EQ(runner.WaitForExit(), 0) << runner.Err();
    for (int pid : local)
        EXPECT_TRUE(Eventually([&] { return ProcessEnded(pid); }, 5000)) << pid;

    const std::string record = folder.Read(QStringLiteral("match.jsonl"));
    const std::map<long long, std::string> games = GamesOf(record);
    ASSERT_EQ(games.size(), 20u * 27u);
    int withdrawn = 0, crashed = 0;
    bool gone = false;
    for (const auto& [game, line] : games) {
        CGameRecord r;
        ASSERT_TRUE(ParseRecordLine(line, r));
        EXPECT_EQ(r.m_aScores[0] + r.m_aScores[1] + r.m_aScores[2], 0) << line;
        if (!r.HasFault()) {
            EXPECT_FALSE(gone) << "a game played after alice was withdrawn: " << line;
            continue;
        }
        ASSERT_EQ(r.FaultCount(), 1) << line;
        EXPECT_EQ(r.m_fault.m_strEngine, "alice") << line;
        if (r.m_fault.m_nKind == kWithdrawnFault) {
            gone = true;
            ++withdrawn;
            EXPECT_EQ(r.m_fault.m_strDetail, "withdrawn: its seat client did not come back within 1 s");
        } else {
            EXPECT_FALSE(gone) << line;
            EXPECT_EQ(FaultKindName(r.m_fault.m_nKind), std::string("crash")) << line;
            ++crashed;
        }
    }
    EXPECT_LE(crashed, 1);
    EXPECT_GT(withdrawn, 20 * 27 / 2);
    EXPECT_TRUE(
        Holds(runner.Err(), "engine alice is withdrawn: its seat client did not come back within 1 s"))
        << runner.Err();
    EXPECT_TRUE(Holds(runner.Out(), "withdrawn " + std::to_string(withdrawn))) << runner.Out();
}

// No client ever comes: nothing is played and no record is left.
TEST(RemoteRun, AClientThatNeverConnectsStopsTheRunBeforeAnyGame) {
    CMatchFolder folder;
    CRunnerProcess runner(folder, RemoteArgs(MakeSeatToken(), {"--seed", "1", "--connect-timeout", "0.3"}));
    EXPECT_EQ(runner.WaitForExit(), kExitNoEngine) << runner.Err();
    EXPECT_TRUE(
        Holds(runner.Err(), "the seat clients of alice did not connect within 0.3 s: nothing was played"))
        << runner.Err();
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl"))));
}

// A client with a wrong token is refused and the seat stays free for the right one; a second client with
// the right token, while the first is connected, is refused too and never plays.
TEST(RemoteRun, AWrongTokenOrASecondClientNeverTakesTheSeat) {
    CMatchFolder folder;
    const std::string token = MakeSeatToken();
    CRunnerProcess runner(folder, RemoteArgs(token, {"--seed", "2", "--sets", "10"}));
    const quint16 port = runner.Port();
    ASSERT_NE(port, 0) << runner.Err();
    std::string wrong = token;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    CSeatClientProcess intruder(port, wrong, kSample);
    EXPECT_EQ(intruder.WaitForExit(), kSeatExitRefused) << intruder.Output();
    EXPECT_TRUE(runner.WaitFor("refused a connection from 127.0.0.1:")) << runner.Err();
    EXPECT_FALSE(Holds(runner.Err(), "seat alice: client connected")) << runner.Err();

    CSeatClientProcess client(port, token, kSample);
    ASSERT_TRUE(runner.WaitFor("seat alice: client connected")) << runner.Err();
    CSeatClientProcess second(port, token, kSample);
    EXPECT_TRUE(runner.WaitFor("seat alice: refused a second client")) << runner.Err();
    ASSERT_EQ(runner.WaitForExit(), 0) << runner.Err();
    EXPECT_EQ(client.WaitForExit(), kSeatExitMatchOver);
    EXPECT_TRUE(Holds(client.Output(), "games played: 270")) << client.Output();
    second.Signal(SIGTERM);
    EXPECT_EQ(second.WaitForExit(), kSeatExitInterrupted);
    EXPECT_FALSE(Holds(second.Output(), "as seat alice")) << second.Output();
    EXPECT_TRUE(second.EnginePids().empty()) << second.Output();
    for (const std::string& text : {runner.Err(), intruder.Output(), second.Output()}) {
        EXPECT_FALSE(Holds(text, token));
        EXPECT_FALSE(Holds(text, wrong));
    }
}

// ---- Options that do not fit ------------------------------------------------------------------------

struct CBadSeatCase {
    const char* name;
    QStringList args; // TOKEN stands for a good token, which no message may hold
    std::string says;
};

class BadSeatOptions : public ::testing::TestWithParam<CBadSeatCase> {};

// Refused before anything is played, exit code 2, no record, and no token in what is said.
TEST_P(BadSeatOptions, AreRefusedWithoutATokenInTheMessage) {
    const CBadSeatCase& c = GetParam();
    CMatchFolder folder;
    const std::string token = MakeSeatToken();
    const std::string other = MakeSeatToken();
    std::string file = R"([{"name": "alice", "remote": "TOKEN", "cmd": "/bin/true"}])";
    file.replace(file.find("TOKEN"), 5, token);
    folder.Write(QStringLiteral("seats.json"), file);
    QStringList args = QStringList{"--seed", "1"};
    for (QString word : c.args)
        args << word.replace(QStringLiteral("TOKEN"), QString::fromStdString(token))
                    .replace(QStringLiteral("OTHER"), QString::fromStdString(other));
    const CRun run = RunMatch(args + SampleEngines({"b", "c"}), folder.Path(QString()));
    EXPECT_EQ(run.m_nExit, kExitBadUsage) << run.m_strErr;
    EXPECT_TRUE(Holds(run.m_strErr, c.says)) << run.m_strErr;
    EXPECT_FALSE(Holds(run.m_strErr, token)) << run.m_strErr;
    EXPECT_FALSE(Holds(run.m_strErr, other)) << run.m_strErr;
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("match.jsonl"))));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BadSeatOptions,
    ::testing::Values(
        CBadSeatCase{"NoListen", {"--engine", "name=alice", "remote=TOKEN"}, "remote engines need --listen"},
        CBadSeatCase{
            "ListenWithoutRemote", {"--listen", "127.0.0.1:0", "alice=/bin/true"}, "are for remote engines"},
        CBadSeatCase{"ShortToken",
                     {"--listen", "127.0.0.1:0", "--engine", "name=alice", "remote=0123abcd"},
                     "engine alice: its seat token is too short"},
        CBadSeatCase{"SameTokenTwice",
                     {"--listen", "127.0.0.1:0", "--engine", "name=alice", "remote=TOKEN", "--engine",
                      "name=bob", "remote=TOKEN"},
                     "engines alice and bob have the same seat token"},
        CBadSeatCase{"RemoteWithCommand",
                     {"--listen", "127.0.0.1:0", "--engine", "name=alice", "remote=TOKEN", "cmd=/bin/true"},
                     "a remote engine runs on its entrant's machine"},
        CBadSeatCase{"RemoteWithCommandInAFile",
                     {"--listen", "127.0.0.1:0", "--engines", "seats.json"},
                     "seats.json, engine 1 (alice): a remote engine runs on its entrant's machine"},
        CBadSeatCase{"NotHostAndPort",
                     {"--listen", "7000", "--engine", "name=alice", "remote=TOKEN"},
                     "--listen: \"7000\" is not HOST:PORT"},
        CBadSeatCase{
            "CertificateWithoutKey",
            {"--listen", "127.0.0.1:0", "--tls-cert", "runner.pem", "--engine", "name=alice", "remote=TOKEN"},
            "TLS needs both --tls-cert FILE and --tls-key FILE"},
        // Tokens and games in clear beyond this machine only when the organiser says so.
        CBadSeatCase{"ClearBeyondThisMachine",
                     {"--listen", "*:0", "--engine", "name=alice", "remote=TOKEN", "--engine", "name=bob",
                      "remote=OTHER"},
                     "without TLS the seat server listens on this machine only"}),
    [](const ::testing::TestParamInfo<CBadSeatCase>& info) { return std::string(info.param.name); });

// ---- The header and the tokens -------------------------------------------------------------------------

// A remote engine is named in the header with its client's address, which no comparison counts; an
// engine that was local and is now remote makes another match.
TEST(RemoteHeader, RemoteEnginesReadBackAndCompare) {
    CMatchHeader header;
    header.m_strDeals = "seed";
    header.m_strSeatings = "rotate";
    header.m_vEngines.resize(2);
    header.m_vEngines[0].m_strName = "alice";
    header.m_vEngines[0].m_bRemote = true;
    header.m_vEngines[0].m_strAddress = "192.0.2.7:50412";
    header.m_vEngines[1].m_strName = "b";
    header.m_vEngines[1].m_strCmd = "/bin/b";
    const std::string line = FormatHeaderLine(header);
    EXPECT_TRUE(Holds(line, R"({"name":"alice","remote":true,"address":"192.0.2.7:50412"})")) << line;
    CMatchHeader back;
    std::string why;
    ASSERT_TRUE(ParseHeaderLine(line, back, why)) << why;
    EXPECT_EQ(FormatHeaderLine(back), line);

    CMatchHeader moved = back;
    moved.m_vEngines[0].m_strAddress = "198.51.100.1:1";
    EXPECT_TRUE(HeaderDifferences(back, moved, true).empty());
    CMatchHeader local = back;
    local.m_vEngines[0].m_bRemote = false;
    local.m_vEngines[0].m_strCmd = "/bin/a";
    EXPECT_EQ(HeaderDifferences(back, local, true),
              std::vector<std::string>{"engine alice was remote, now local"});
}

TEST(RemoteTokens, FreshAndDistinctAndNamesChecked) {
    CMatchFolder folder;
    const CRun run = RunMatch({"tokens", "alice", "bob", "南家"}, folder.Path(QString()));
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    const QJsonArray seats = QJsonDocument::fromJson(QByteArray::fromStdString(run.m_strOut)).array();
    ASSERT_EQ(seats.size(), 3) << run.m_strOut;
    std::set<QString> tokens;
    for (const QJsonValue& seat : seats) {
        const QString token = seat.toObject()[QStringLiteral("remote")].toString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch())
            << token.toStdString();
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 3u);
    EXPECT_EQ(seats[2].toObject()[QStringLiteral("name")].toString(), QStringLiteral("南家"));
    EXPECT_EQ(RunMatch({"tokens"}, folder.Path(QString())).m_nExit, kExitBadUsage);
    EXPECT_EQ(RunMatch({"tokens", "a", "a"}, folder.Path(QString())).m_nExit, kExitBadUsage);
}

} // namespace
