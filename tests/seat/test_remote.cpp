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
            setup.m_aSeats[s] = CSeatEngine{s, kNames[s], kSample};
        CGameRecord record;
        ASSERT_EQ(table.PlayGame(setup, record), kGamePlayed);
        ASSERT_FALSE(record.HasFault()) << record.m_fault.m_strDetail;
        ASSERT_FALSE(record.m_vPlays.empty());
    }
    CEnginePipe::WaitForEnginesToEnd();

    CSeatRoom room(tls ? &certificate : nullptr);
    CSeatClientProcess client(room.Port(), room.m_strAlice, kSample, {}, tls ? certificate.Cert() : QString());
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
                if (link->ReadReply(reply, ReplyBytesFor(entries[i]), kAnswerTimeoutMs) != CEnginePipe::kReadOk ||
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

} // namespace
