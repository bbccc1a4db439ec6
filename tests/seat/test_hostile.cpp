// Hostile clients against the seat server on the loopback interface, each bounded in count and time: wrong
// tokens, no token, a seat's token twice, frames over the limit, a byte a second, random bytes, 500
// connections at once, the wrong certificate, a flood of silent connections from a second address.
// Meanwhile an honest client's engine is asked without pause at a table; in every case it answers every
// line, the server's memory and descriptors come back to where they were, and no seat is taken by a
// client that does not hold it.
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
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace {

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

// Fifty wrong tokens, as many at once as one address has places.
int WrongTokens(CHostileRoom& h) {
    for (int batch = 0; batch < 50 / 10; ++batch) {
        std::vector<std::unique_ptr<CRawClient>> clients;
        for (int i = 0; i < 10; ++i) {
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

// 500 connections at once, held open without a word: the server keeps at most its places for one
// address of them waiting for a token, and a rightful client still gets in while they are there.
int FiveHundredAtOnce(CHostileRoom& h) {
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 500; ++i)
        clients.push_back(std::make_unique<CRawClient>(h.Port()));
    int most = 0;
    for (int i = 0; i < 20; ++i) {
        most = std::max(most, h.room.server.OpenConnections());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LE(most, kMaxWaitingPerSource + 1);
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
    EXPECT_EQ(Refusal(plain.Received()), kRefusedNeedsTls);
    return 0;
}

// Silent connections from a second address (127.0.0.2), 2,500 a second (1,700 a second once kept a client
// out), each ended with a reset so that none lingers; the flood ends when told, or after 20,000.
class CFlood {
public:
    explicit CFlood(quint16 port) : m_thread([this, port] { Run(port); }) {}
    ~CFlood() {
        m_bStop = true;
        m_thread.join();
    }
    int Made() const { return m_nMade.load(); }

private:
    void Run(quint16 port) {
        std::deque<std::unique_ptr<CRawClient>> open;
        QElapsedTimer clock;
        clock.start();
        while (!m_bStop && m_nMade < 20000) {
            if (clock.nsecsElapsed() < m_nMade * 400000LL) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            open.push_back(std::make_unique<CRawClient>(port, "127.0.0.2"));
            ++m_nMade;
            if (open.size() > 200) {
                open.front()->Reset();
                open.pop_front();
            }
        }
        for (auto& client : open)
            client->Reset();
    }

    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nMade{0};
    std::thread m_thread;
};

// During the flood bob's real client connects (over TLS or not) and plays: newcomers displace only
// connections of their own address.
int RealClientThroughAFlood(CHostileRoom& h, bool tls) {
    CFlood flood(h.Port());
    EXPECT_TRUE(Eventually([&] { return flood.Made() > 500; }));
    {
        CSeatClientProcess bob(h.Port(), h.room.m_strBob, CTestEngine::Path(), {},
                               tls ? h.pCertificate->Cert() : QString());
        EXPECT_TRUE(h.room.server.WaitForSeat("bob", 15000)) << bob.Output();
        auto link = h.room.Link("bob", 1);
        char reply[kAckBytes + 1] = {};
        EXPECT_EQ(link->Send("INFO 1,4,1,9,9,3150\n"), 1);
        EXPECT_EQ(link->ReadReply(reply, kAckBytes, kAnswerTimeoutMs), CEnginePipe::kReadOk) << bob.Output();
        EXPECT_LT(flood.Made(), 20000) << "the flood was over before bob had played";
    }
    EXPECT_TRUE(Eventually([&] { return !h.room.server.IsConnected("bob"); }));
    EXPECT_TRUE(Holds(h.room.AllNotices(), "too many connections from its address")) << h.room.AllNotices();
    return 1;
}

// A client of the first address takes its time over its token, well within its deadline, while thousands
// from the second come and go: it is never the one that gives way. Then a real client plays.
int FloodFromAnotherAddress(CHostileRoom& h) {
    {
        CFlood flood(h.Port());
        CRawClient slow(h.Port());
        EXPECT_TRUE(slow.WaitConnected(2000));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_GT(flood.Made(), 10 * kMaxWaitingConnections);
        EXPECT_TRUE(slow.Send(Hello(h.room.m_strBob)));
        EXPECT_TRUE(Eventually([&] { return h.room.server.IsConnected("bob"); }, 5000));
        slow.Reset();
    }
    EXPECT_TRUE(Eventually([&] { return !h.room.server.IsConnected("bob"); }));
    return 1 + RealClientThroughAFlood(h, false);
}

int FloodFromAnotherAddressOverTls(CHostileRoom& h) { return RealClientThroughAFlood(h, true); }

INSTANTIATE_TEST_SUITE_P(
    Clients, Hostile,
    ::testing::Values(CAttack{"WrongTokens", false, WrongTokens}, CAttack{"NoToken", false, NoToken},
                      CAttack{"TokenTwice", false, TokenTwice},
                      CAttack{"FramesOverTheLimit", false, FramesOverTheLimit},
                      CAttack{"ByteASecond", false, ByteASecond}, CAttack{"RandomBytes", false, RandomBytes},
                      CAttack{"FiveHundredAtOnce", false, FiveHundredAtOnce},
                      CAttack{"WrongTokensOverTls", true, WrongTokensOverTls},
                      CAttack{"WrongCertificate", true, WrongCertificate},
                      CAttack{"FloodFromAnotherAddress", false, FloodFromAnotherAddress},
                      CAttack{"FloodFromAnotherAddressOverTls", true, FloodFromAnotherAddressOverTls}),
    [](const ::testing::TestParamInfo<CAttack>& info) { return std::string(info.param.name); });

} // namespace
