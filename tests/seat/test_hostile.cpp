// Hostile clients against the seat server on the loopback interface, each bounded in count and time: wrong
// tokens, no token, a seat's token twice, frames over the limit, a byte a second, random bytes, 500
// connections at once, the wrong certificate. Meanwhile an honest client's engine is asked without pause
// at a table; in every case it answers every line, the server's memory and descriptors come back to
// where they were, and no seat is taken by a client that does not hold it.
#include "seat/seattest.h"
#include "support/testengine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace {

// A connection made by hand, for clients no real seat client would be.
class CRawClient {
public:
    explicit CRawClient(quint16 port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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

private:
    int m_fd = -1;
    QByteArray m_received;
};

QByteArray Hello(const std::string& token) {
    return EncodeFrame(0, kFrameHello, token.data(), static_cast<int>(token.size()));
}

// The refusal a client got, as a frame: its reason; -1 when it got none.
int Refusal(const QByteArray& received) {
    CFrameReader reader(kFromRunner);
    int reason = -1;
    reader.Feed(received.constData(), received.size(), [&](const CFrame& frame) {
        if (frame.m_cKind == kFrameRefused)
            reason = static_cast<unsigned char>(frame.m_payload[0]);
        return true;
    });
    return reason;
}

// alice's engine asked at a table, on a thread of its own, one line after another.
class CHonestTable {
public:
    explicit CHonestTable(CSeatRoom& room) : m_room(room), m_thread([this] { Run(); }) {}
    ~CHonestTable() {
        m_bStop = true;
        m_thread.join();
    }
    long long Answered() const { return m_nAnswered.load(); }
    int Failed() const { return m_nFailed.load(); }

private:
    void Run() {
        auto link = m_room.Link("alice", 1);
        while (!m_bStop) {
            char reply[kAckBytes + 1] = {};
            if (link->Send("INFO 1,4,1,9,9,3150\n") == 1 &&
                link->ReadReply(reply, kAckBytes, kAnswerTimeoutMs) == CEnginePipe::kReadOk &&
                std::string(reply) == "OK\n")
                ++m_nAnswered;
            else
                ++m_nFailed;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    CSeatRoom& m_room;
    std::atomic<bool> m_bStop{false};
    std::atomic<long long> m_nAnswered{0};
    std::atomic<int> m_nFailed{0};
    std::thread m_thread;
};

struct CHostileRoom {
    CTestCertificate* pCertificate;
    CSeatRoom& room;
    quint16 Port() const { return room.Port(); }
};

struct CAttack {
    const char* name;
    bool tls;
    // Runs the attack; returns how many times it let bob's rightful client in.
    std::function<int(CHostileRoom&)> run;
};

class Hostile : public ::testing::TestWithParam<CAttack> {};

TEST_P(Hostile, HonestSeatPlaysOnAndNothingIsLeftBehind) {
    const CAttack& attack = GetParam();
    CTestCertificate certificate;
    ASSERT_TRUE(certificate.Made()) << certificate.Output();
    CTestEngine engine;
    CSeatRoom room(attack.tls ? &certificate : nullptr);
    ASSERT_TRUE(room.Listening());
    CSeatClientProcess alice(room.Port(), room.m_strAlice, CTestEngine::Path(), {},
                             attack.tls ? certificate.Cert() : QString());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000)) << alice.Output();
    CHonestTable table(room);
    ASSERT_TRUE(Eventually([&] { return table.Answered() >= 20; }));
    const int descriptors = OpenFileDescriptors();
    const long memory = ResidentKiB();
    const long long answeredBefore = table.Answered();

    CHostileRoom hostile{&certificate, room};
    const int bobLetIn = attack.run(hostile);

    EXPECT_TRUE(Eventually([&] { return room.server.OpenConnections() == 1; }, 8000))
        << room.server.OpenConnections() << " connections open";
    EXPECT_TRUE(Eventually([&] { return OpenFileDescriptors() <= descriptors; }, 5000))
        << OpenFileDescriptors() << " descriptors against " << descriptors;
    EXPECT_LT(ResidentKiB() - memory, kMemoryGrowthKiB);
    EXPECT_TRUE(Eventually([&] { return table.Answered() > answeredBefore + 5; }));
    EXPECT_EQ(table.Failed(), 0);
    EXPECT_TRUE(room.server.IsConnected("alice"));
    EXPECT_EQ(room.server.Connections("alice"), 1);
    EXPECT_FALSE(room.server.IsConnected("bob"));
    EXPECT_EQ(room.server.Connections("bob"), bobLetIn);
    // No token ever reaches the runner's output.
    const std::string notices = room.AllNotices();
    EXPECT_EQ(notices.find(room.m_strAlice), std::string::npos);
    EXPECT_EQ(notices.find(room.m_strBob), std::string::npos);
}

int WrongTokens(CHostileRoom& h) {
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 50; ++i) {
        clients.push_back(std::make_unique<CRawClient>(h.Port()));
        // Half of them nearly right: bob's token with its last character changed.
        std::string token = i % 2 == 0 ? MakeSeatToken() : h.room.m_strBob;
        if (i % 2 == 1)
            token.back() = token.back() == '0' ? '1' : '0';
        EXPECT_TRUE(clients.back()->Send(Hello(token)));
    }
    for (auto& client : clients) {
        EXPECT_TRUE(client->WaitClosed(5000));
        EXPECT_EQ(Refusal(client->Received()), kRefusedToken);
    }
    return 0;
}

int NoToken(CHostileRoom& h) {
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(std::make_unique<CRawClient>(h.Port()));
    for (auto& client : clients) {
        EXPECT_TRUE(client->WaitClosed(kTokenDeadlineMs + 3000));
        EXPECT_TRUE(client->Received().isEmpty());
    }
    return 0;
}

// alice's token from a second client, by hand and with the real seat client: refused while alice's
// client is connected; the real one keeps trying until it is ended.
int TokenTwice(CHostileRoom& h) {
    CRawClient twin(h.Port());
    EXPECT_TRUE(twin.Send(Hello(h.room.m_strAlice)));
    EXPECT_TRUE(twin.WaitClosed(5000));
    EXPECT_EQ(Refusal(twin.Received()), kRefusedTaken);
    CSeatClientProcess second(h.Port(), h.room.m_strAlice, CTestEngine::Path());
    EXPECT_TRUE(second.WaitForLine("refused: this seat's client is connected")) << second.Output();
    return 0;
}

// A frame announced too long before the token, a token too long, and bob's rightful client sending a
// reply far over the limit and answers nobody asked for: each is cut off at once.
int FramesOverTheLimit(CHostileRoom& h) {
    CRawClient huge(h.Port());
    EXPECT_TRUE(huge.Send(QByteArray("\x40\x00\x00\x00\x00\x00H", 7)));
    CRawClient longToken(h.Port());
    EXPECT_TRUE(longToken.Send(Hello(std::string(kMaxTokenBytes + 1, 'a'))));
    CRawClient bob(h.Port());
    EXPECT_TRUE(bob.Send(Hello(h.room.m_strBob)));
    EXPECT_TRUE(Eventually([&] { return h.room.server.IsConnected("bob"); }));
    const QByteArray flood(kMaxFramePayload + 1, 'x');
    bob.Send(EncodeFrame(1, kFrameOutput, flood.constData(), static_cast<int>(flood.size())));
    CRawClient bobAgain(h.Port());
    EXPECT_TRUE(huge.WaitClosed(3000));
    EXPECT_TRUE(longToken.WaitClosed(3000));
    EXPECT_TRUE(bob.WaitClosed(3000));
    EXPECT_TRUE(Eventually([&] { return !h.room.server.IsConnected("bob"); }));
    EXPECT_TRUE(bobAgain.Send(Hello(h.room.m_strBob)));
    EXPECT_TRUE(Eventually([&] { return h.room.server.IsConnected("bob"); }));
    EXPECT_TRUE(bobAgain.Send(EncodeFrame(1, kFrameOutput, "OK\n", 3)));
    EXPECT_TRUE(bobAgain.WaitClosed(3000));
    EXPECT_EQ(Refusal(huge.Received()), -1);
    EXPECT_TRUE(Eventually([&] {
        return h.room.AllNotices().find("sent what nobody asked for") != std::string::npos;
    })) << h.room.AllNotices();
    return 2;
}

// A byte a second: three strangers dripping a token, and bob's rightful client dripping a frame.
int ByteASecond(CHostileRoom& h) {
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(std::make_unique<CRawClient>(h.Port()));
    auto bob = std::make_unique<CRawClient>(h.Port());
    EXPECT_TRUE(bob->Send(Hello(h.room.m_strBob)));
    EXPECT_TRUE(Eventually([&] { return h.room.server.IsConnected("bob"); }));
    const QByteArray drip = Hello(MakeSeatToken());
    const QByteArray bobDrip = EncodeFrame(1, kFrameAvailable);
    bool open = true;
    for (int second = 0; second < 9 && open; ++second) {
        open = false;
        for (auto& client : clients)
            open = client->Send(drip.mid(second, 1)) || open;
        if (second < bobDrip.size())
            open = bob->Send(bobDrip.mid(second, 1)) || open;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (auto& client : clients)
        EXPECT_TRUE(client->WaitClosed(2000));
    EXPECT_TRUE(bob->WaitClosed(2000));
    EXPECT_TRUE(Eventually([&] { return h.room.AllNotices().find("over a frame") != std::string::npos; }))
        << h.room.AllNotices();
    return 1;
}

int RandomBytes(CHostileRoom& h) {
    std::mt19937 random(7);
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 50; ++i) {
        clients.push_back(std::make_unique<CRawClient>(h.Port()));
        QByteArray bytes(4096, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        clients.back()->Send(bytes);
    }
    for (auto& client : clients)
        EXPECT_TRUE(client->WaitClosed(3000));
    return 0;
}

// 500 connections at once, held open without a word: the server keeps at most a bounded number of them
// waiting for a token, and a rightful client still gets in while they are there.
int FiveHundredAtOnce(CHostileRoom& h) {
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 500; ++i)
        clients.push_back(std::make_unique<CRawClient>(h.Port()));
    int most = 0;
    for (int i = 0; i < 20; ++i) {
        most = std::max(most, h.room.server.OpenConnections());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(most, 64 + 1);
    {
        CSeatClientProcess bob(h.Port(), h.room.m_strBob, CTestEngine::Path());
        EXPECT_TRUE(h.room.server.WaitForSeat("bob", 10000)) << bob.Output();
    }
    EXPECT_TRUE(Eventually([&] { return !h.room.server.IsConnected("bob"); }));
    clients.clear();
    return 1;
}

// Over TLS, seat clients with the organiser's certificate and made-up tokens: each is refused and ends.
int WrongTokensOverTls(CHostileRoom& h) {
    std::vector<std::unique_ptr<CSeatClientProcess>> strangers;
    for (int i = 0; i < 3; ++i)
        strangers.push_back(std::make_unique<CSeatClientProcess>(
            h.Port(), MakeSeatToken(), CTestEngine::Path(), QStringList(), h.pCertificate->Cert()));
    for (auto& stranger : strangers) {
        EXPECT_EQ(stranger->WaitForExit(), kSeatExitRefused);
        EXPECT_NE(stranger->Output().find("refused this client"), std::string::npos) << stranger->Output();
    }
    return 0;
}

// Over TLS: a seat client that pins another certificate refuses the runner and ends; a client that
// speaks no TLS is cut off.
int WrongCertificate(CHostileRoom& h) {
    CTestCertificate other;
    EXPECT_TRUE(other.Made()) << other.Output();
    CSeatClientProcess pinned(h.Port(), h.room.m_strBob, CTestEngine::Path(), {}, other.Cert());
    EXPECT_EQ(pinned.WaitForExit(), kSeatExitCertificate);
    EXPECT_NE(pinned.Output().find("not the one in"), std::string::npos) << pinned.Output();
    CRawClient plain(h.Port());
    EXPECT_TRUE(plain.Send(Hello(h.room.m_strBob)));
    EXPECT_TRUE(plain.WaitClosed(kTokenDeadlineMs + 3000));
    EXPECT_EQ(Refusal(plain.Received()), -1);
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Clients, Hostile,
    ::testing::Values(CAttack{"WrongTokens", false, WrongTokens}, CAttack{"NoToken", false, NoToken},
                      CAttack{"TokenTwice", false, TokenTwice},
                      CAttack{"FramesOverTheLimit", false, FramesOverTheLimit},
                      CAttack{"ByteASecond", false, ByteASecond}, CAttack{"RandomBytes", false, RandomBytes},
                      CAttack{"FiveHundredAtOnce", false, FiveHundredAtOnce},
                      CAttack{"WrongTokensOverTls", true, WrongTokensOverTls},
                      CAttack{"WrongCertificate", true, WrongCertificate}),
    [](const ::testing::TestParamInfo<CAttack>& info) { return std::string(info.param.name); });

} // namespace
