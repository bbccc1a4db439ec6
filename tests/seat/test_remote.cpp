// Remote engines through the real seat client on the loopback interface: a whole game's conversation byte
// for byte as a local engine has it, with and without TLS; a channel that answers as a child process
// does, however its engine fails; a dropped connection that comes back; and a client that ends every
// engine it started when the match is over or when it is interrupted.
#include "deals/dealset.h"
#include "match/table.h"
#include "seat/seattest.h"
#include "support/testengine.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A program started as it is, with no arguments.
inline CChildCommand ChildCommandOf(const QString& path) {
    CChildCommand command;
    command.m_strProgram = path.toStdString();
    return command;
}

const QString kSample = QStringLiteral(SAMPLE_ENGINE_PATH);

std::string ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A game log's entries: each line written or read, which the log follows with a line break of its own.
std::vector<std::string> LogEntries(const std::string& log) {
    std::vector<std::string> entries;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find("\n\n", at);
        if (end == std::string::npos)
            break;
        entries.push_back(log.substr(at, end + 1 - at));
        at = end + 2;
    }
    return entries;
}

// ---- A whole game ---------------------------------------------------------------------------------------

class RemoteGame : public ::testing::TestWithParam<bool> {};

// The unattended table plays a game with three local sample engines and logs every line of each; the
// same lines, sent to sample engines behind the seat client (one per table, all at once), get the same
// answers byte for byte, and the remote links' logs are the table's logs.
TEST_P(RemoteGame, EveryLineAndAnswerAsWithALocalEngine) {
    const bool tls = GetParam();
    CTestCertificate certificate;
    ASSERT_TRUE(certificate.Made()) << certificate.Output();
    QTemporaryDir dir;
    int deals[kDealsPerSet][kPackSize];
    CDealRandom random(11);
    ShuffleDealSet(random, deals);
    static const char* const kNames[kSeats] = {"west", "south", "east"};
    {
        CTableSettings settings;
        settings.m_strLogDir = dir.path();
        CMatchTable table(settings);
        CGameSetup setup;
        setup.m_nDeal = 4;
        setup.m_pDeal = deals[3];
        for (int s = 0; s < kSeats; ++s)
            setup.m_aSeats[s] = CSeatEngine{s, kNames[s], ChildCommandOf(kSample)};
        CGameRecord record;
        ASSERT_EQ(table.PlayGame(setup, record), kGamePlayed);
        ASSERT_FALSE(record.HasFault()) << record.m_fault.m_strDetail;
        ASSERT_FALSE(record.m_vPlays.empty());
    }
    CEnginePipe::WaitForEnginesToEnd();

    CSeatRoom room(tls ? &certificate : nullptr);
    CSeatClientProcess client(room.Port(), room.m_strAlice, kSample, {},
                              tls ? certificate.Cert() : QString());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000)) << client.Output();
    std::string failures[kSeats];
    std::vector<std::thread> tables;
    for (int s = 0; s < kSeats; ++s)
        tables.emplace_back([&, s] {
            const std::vector<std::string> entries =
                LogEntries(ReadAll(dir.filePath(QStringLiteral("table1-%1.log").arg(kNames[s]))));
            if (entries.size() < 10 || entries.back() != kLineExit) {
                failures[s] = "the table's log is not a game's";
                return;
            }
            auto link = room.Link("alice", s + 1);
            link->SetLogFile(dir.filePath(QStringLiteral("remote-%1.log").arg(kNames[s])));
            if (link->StartResult() != kEngineStarted) {
                failures[s] = "not started";
                return;
            }
            for (size_t i = 0; i + 1 < entries.size(); i += 2) {
                char reply[kPlayReplyBytes + 1] = {};
                link->Send(entries[i].c_str());
                if (link->ReadReply(reply, ReplyBytesFor(entries[i]), kAnswerTimeoutMs) !=
                        CEnginePipe::kReadOk ||
                    entries[i + 1] != reply) {
                    failures[s] = "at " + entries[i] + "answered " + reply + " for " + entries[i + 1];
                    return;
                }
            }
        });
    for (std::thread& table : tables)
        table.join();
    for (int s = 0; s < kSeats; ++s) {
        EXPECT_EQ(failures[s], "") << kNames[s];
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("remote-%1.log").arg(kNames[s]))),
                  ReadAll(dir.filePath(QStringLiteral("table1-%1.log").arg(kNames[s]))))
            << kNames[s];
    }
    room.server.EndMatch();
    EXPECT_EQ(client.WaitForExit(), kSeatExitMatchOver);
    const std::string said = client.Output();
    EXPECT_NE(said.find(tls ? "as seat alice (TLS)" : "as seat alice"), std::string::npos) << said;
    EXPECT_NE(said.find("games played: 3"), std::string::npos) << said;
    for (int pid : client.EnginePids())
        EXPECT_TRUE(ProcessEnded(pid)) << pid;
}

INSTANTIATE_TEST_SUITE_P(Wire, RemoteGame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Tls" : "Plain");
                         });

// ---- A channel as a table uses it --------------------------------------------------------------------

// One step of a conversation: a line written (none: only a read) and the answer read as a table reads it,
// at most `size` bytes within `ms`.
struct CStep {
    std::string line;
    int size = kAckBytes;
    int ms = 5000;
};

struct CChannelCase {
    const char* name;
    std::string script;
    std::vector<CStep> steps;
    std::vector<std::string> expected;
};

// How the table names an engine that is gone, from what its channel says.
std::string Gone(const CEngineChannel& channel) {
    if (channel.IsRunning())
        return channel.OutputEnded() ? "gone: closed its output" : "gone: closed its input";
    const std::string how = EngineEndText(channel.HowEnded());
    return "gone: " + (how.empty() ? std::string("ended") : how);
}

// What a table makes of one step: the answer's exact bytes, silence, or the engine gone (a line that
// could not be written and an answer that can never come are the same fault at the table).
std::string Step(CEngineChannel& channel, const CStep& step) {
    if (!step.line.empty() &&
        !channel.Write(step.line.data(), static_cast<int>(step.line.size()), kAnswerTimeoutMs))
        return Gone(channel);
    std::vector<char> buffer(static_cast<size_t>(step.size));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = step.ms - clock.elapsed();
        const int n =
            channel.Read(buffer.data(), step.size, static_cast<int>(std::clamp<qint64>(left, 0, 50)));
        if (n > 0)
            return "reply: " + std::string(buffer.data(), static_cast<size_t>(n));
        if (n < 0)
            return Gone(channel);
        if (left <= 0)
            return "timed out";
    }
}

std::vector<std::string> Converse(CEngineChannel& channel, const std::vector<CStep>& steps) {
    if (channel.Start() != kEngineStarted)
        return {"not started"};
    std::vector<std::string> results;
    for (const CStep& step : steps)
        results.push_back(Step(channel, step));
    channel.Write(kLineExit, static_cast<int>(sizeof kLineExit - 1), kAnswerTimeoutMs);
    channel.Release(200);
    return results;
}

class RemoteChannel : public ::testing::TestWithParam<CChannelCase> {};

// The same steps through a child process and through the seat client give the same answers, byte for
// byte, the same silences and the same ends; and the engine hears the same lines.
TEST_P(RemoteChannel, AnswersAsAChildProcessDoes) {
    const CChannelCase& c = GetParam();
    CTestEngine engine;
    engine.Script(c.script);
    const QString record = QFile::decodeName(qgetenv("KARVELON_TEST_RECORD"));

    CChildChannel child(QFile::encodeName(CTestEngine::Path()).toStdString());
    const std::vector<std::string> local = Converse(child, c.steps);
    EXPECT_EQ(local, c.expected);
    const std::string heard = engine.Received();
    QFile::remove(record);

    CSeatRoom room;
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000)) << client.Output();
    auto remote = room.server.MakeChannel("alice", 1);
    EXPECT_EQ(Converse(*remote, c.steps), local);
    EXPECT_TRUE(Eventually([&] { return ReadAll(record) == heard; }, 5000))
        << "local: " << heard << "remote: " << ReadAll(record);
}

const std::string kLongReply = "PLAY B" + std::string(140, '7');

INSTANTIATE_TEST_SUITE_P(
    Engines, RemoteChannel,
    ::testing::Values(
        CChannelCase{
            "Answers",
            "bid 2\nplay 3,4\n",
            {{"INFO 1,4,1,9,9,3150\n"}, {"BID WHAT\n", kBidReplyBytes}, {"PLAY WHAT\n", kPlayReplyBytes}},
            {"reply: OK\n", "reply: BID B2\n", "reply: PLAY B3,4\n"}},
        CChannelCase{"OneWriteOneRead",
                     "on INFO split 2 ABCD\\n\non BID silent\n",
                     {{"INFO 1,4,1,9,9,3150\n"}, {"BID WHAT\n", kBidReplyBytes}},
                     {"reply: AB", "reply: CD\n"}},
        CChannelCase{"NulAndLineBreaksKept",
                     "on INFO say A\\x00B\\r\\n\n",
                     {{"INFO 1,4,1,9,9,3150\n"}},
                     {std::string("reply: A\0B\r\n", 12)}},
        CChannelCase{"LongReplyTakenAReadAtATime",
                     "on PLAY say " + kLongReply + "\\n\n",
                     {{"PLAY WHAT\n", kPlayReplyBytes}, {"", kPlayReplyBytes}},
                     {"reply: " + kLongReply.substr(0, kPlayReplyBytes),
                      "reply: " + kLongReply.substr(kPlayReplyBytes) + "\n"}},
        CChannelCase{"Crash",
                     "on BID crash\n",
                     {{"INFO 1,4,1,9,9,3150\n"}, {"BID WHAT\n", kBidReplyBytes}, {"GAME OVER\n"}},
                     {"reply: OK\n", "gone: exited with code 3", "gone: exited with code 3"}},
        CChannelCase{"ClosedInput",
                     "on INFO close-input\n",
                     {{"INFO 1,4,1,9,9,3150\n"}, {"BID WHAT\n", kBidReplyBytes}},
                     {"reply: OK\n", "gone: closed its input"}},
        CChannelCase{"ClosedOutput",
                     "on INFO close-output\n",
                     {{"INFO 1,4,1,9,9,3150\n"}},
                     {"gone: closed its output"}},
        CChannelCase{"SilenceThenTheNextAnswer",
                     "on BID silent\n",
                     {{"BID WHAT\n", kBidReplyBytes, 300}, {"INFO 1,4,1,9,9,3150\n"}},
                     {"timed out", "reply: OK\n"}}),
    [](const ::testing::TestParamInfo<CChannelCase>& info) { return std::string(info.param.name); });

// An engine that writes without pause is read only when the table asks: the client keeps nothing of it,
// and it waits on its full pipe.
TEST(RemoteSeat, FloodingEngineIsReadOnlyWhenAsked) {
    CTestEngine engine;
    engine.Script("flood\n");
    CSeatRoom room;
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000));
    auto link = room.Link("alice", 1);
    for (int i = 0; i < 3; ++i) {
        char reply[kAckBytes + 1];
        ASSERT_EQ(link->ReadReply(reply, kAckBytes, 5000), CEnginePipe::kReadOk);
    }
    auto flooded = [&] {
        const std::string notes = engine.Notes();
        return notes.empty() ? -1LL : std::stoll(notes.substr(notes.find_first_of("0123456789")));
    };
    ASSERT_TRUE(Eventually([&] { return flooded() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long long first = flooded();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(flooded(), first);
    EXPECT_LT(first, 1 << 20);
}

// ---- Connections that drop, clients that end ------------------------------------------------------------

// The connection drops while the table waits for an answer: the engine reads as ended, with the drop
// named; the client ends its engine, connects again by itself, and the next start plays on.
TEST(RemoteSeat, DroppedConnectionEndsTheEngineAndTheClientComesBack) {
    CTestEngine engine;
    engine.Script("on BID silent\n");
    CSeatRoom room;
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000));
    auto link = room.Link("alice", 1);
    ASSERT_EQ(link->StartResult(), kEngineStarted);
    char reply[kAckBytes + 1];
    link->Send("INFO 1,4,1,9,9,3150\n");
    ASSERT_EQ(link->ReadReply(reply, kAckBytes, 5000), CEnginePipe::kReadOk);
    link->Send(kLineBidWhat);
    std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        room.server.Disconnect("alice");
    });
    EXPECT_EQ(link->ReadReply(reply, kBidReplyBytes, kAnswerTimeoutMs), CEnginePipe::kReadEnded);
    cut.join();
    EXPECT_FALSE(link->IsRunning());
    EXPECT_TRUE(link->OutputEnded());
    EXPECT_EQ(EngineEndText(link->HowEnded()), kTextConnectionLost);
    EXPECT_EQ(link->Send("GAME OVER\n"), 0);
    link.reset();

    ASSERT_TRUE(client.WaitForLine("engines ended: 1; connecting again")) << client.Output();
    const std::vector<int> pids = client.EnginePids();
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(Eventually([&] { return ProcessEnded(pids[0]); }, 5000));
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000)) << client.Output();
    EXPECT_EQ(room.server.Connections("alice"), 2);
    EXPECT_NE(room.AllNotices().find("seat alice: its client at 127.0.0.1:"), std::string::npos)
        << room.AllNotices();

    link = room.Link("alice", 1);
    ASSERT_EQ(link->StartResult(), kEngineStarted);
    link->Send("INFO 1,4,1,9,9,3150\n");
    EXPECT_EQ(link->ReadReply(reply, kAckBytes, 5000), CEnginePipe::kReadOk);
    EXPECT_STREQ(reply, "OK\n");
}

// A start at a table whose engine was not ended ends it first: one process per table.
TEST(RemoteSeat, SecondStartAtATableEndsTheEngineThere) {
    CTestEngine engine;
    CSeatRoom room;
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000));
    auto first = room.server.MakeChannel("alice", 1);
    ASSERT_EQ(first->Start(), kEngineStarted);
    auto second = room.server.MakeChannel("alice", 1);
    ASSERT_EQ(second->Start(), kEngineStarted);
    ASSERT_TRUE(client.WaitForLine("table 1: engine restarted"));
    const std::vector<int> pids = client.EnginePids();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_TRUE(ProcessEnded(pids[0]));
    EXPECT_FALSE(ProcessEnded(pids[1]));
    // The table's engine is the second channel's now; the first one's is gone.
    char buffer[kAckBytes];
    EXPECT_FALSE(first->Write("INFO 1,4,1,9,9,3150\n", 20, 1000));
    EXPECT_EQ(first->Read(buffer, kAckBytes, 0), -1);
    EXPECT_TRUE(second->Write("INFO 1,4,1,9,9,3150\n", 20, 1000));
    EXPECT_EQ(Step(*second, {""}), "reply: OK\n");
}

class RemoteInterrupt : public ::testing::TestWithParam<int> {};

// Ctrl-C or a TERM to the client: every engine it started is ended, none is left, and the runner reads
// them as gone.
TEST_P(RemoteInterrupt, ClientEndsEveryEngineItStarted) {
    CTestEngine engine;
    CSeatRoom room;
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000));
    std::unique_ptr<CEnginePipe> links[2];
    for (int t = 0; t < 2; ++t) {
        links[t] = room.Link("alice", t + 1);
        links[t]->Send("INFO 1,4,1,9,9,3150\n");
        char reply[kAckBytes + 1];
        ASSERT_EQ(links[t]->ReadReply(reply, kAckBytes, 5000), CEnginePipe::kReadOk);
    }
    ASSERT_TRUE(client.WaitForLine("table 2: engine started"));
    const std::vector<int> pids = client.EnginePids();
    ASSERT_EQ(pids.size(), 2u);
    client.Signal(GetParam());
    EXPECT_EQ(client.WaitForExit(), kSeatExitInterrupted);
    EXPECT_NE(client.Output().find("interrupted; engines ended: 2"), std::string::npos) << client.Output();
    for (int pid : pids)
        EXPECT_TRUE(ProcessEnded(pid)) << pid;
    ASSERT_TRUE(Eventually([&] { return !room.server.IsConnected("alice"); }));
    for (auto& link : links) {
        EXPECT_EQ(link->Send("BID WHAT\n"), 0);
        EXPECT_EQ(EngineEndText(link->HowEnded()), kTextConnectionLost);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, RemoteInterrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

// At the match's end the engines hear "Exit", get their grace to end by themselves, and the client ends
// after them.
TEST(RemoteSeat, MatchOverLetsEnginesEndByThemselves) {
    CTestEngine engine;
    engine.Script("slow-exit 300\n");
    CSeatRoom room;
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path());
    ASSERT_TRUE(room.server.WaitForSeat("alice", 10000));
    for (int t = 1; t <= 2; ++t)
        room.Link("alice", t).reset(); // started, told "Exit", released
    room.server.EndMatch();
    EXPECT_EQ(client.WaitForExit(), kSeatExitMatchOver);
    EXPECT_NE(client.Output().find("the match is over"), std::string::npos) << client.Output();
    // Both ended by themselves, each after its "Exit", in whichever order.
    const std::string heard = engine.Received();
    EXPECT_TRUE(heard == "Exit\n<ended by itself>\nExit\n<ended by itself>\n" ||
                heard == "Exit\nExit\n<ended by itself>\n<ended by itself>\n")
        << heard;
    EXPECT_FALSE(room.server.IsConnected("alice"));
}

// The runner waits for its remote engines' clients, saying which it still waits for.
TEST(RemoteSeat, WaitingForSeatsNamesThoseMissing) {
    CTestEngine engine;
    CSeatRoom room;
    CSeatClientProcess client(room.Port(), room.m_strAlice, CTestEngine::Path());
    std::vector<std::vector<std::string>> reports;
    const std::vector<std::string> missing = room.server.WaitForSeats(
        1500, 500, [&](const std::vector<std::string>& names) { reports.push_back(names); });
    EXPECT_EQ(missing, std::vector<std::string>{"bob"});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::vector<std::string>{"bob"});
    EXPECT_TRUE(room.server.IsConnected("alice"));
    EXPECT_FALSE(room.server.WaitForSeat("bob", 100));
    std::atomic<bool> stop{true};
    EXPECT_EQ(room.server.WaitForSeats(60000, 1000, nullptr, &stop), std::vector<std::string>{"bob"});
}

} // namespace
