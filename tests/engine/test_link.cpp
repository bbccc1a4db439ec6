// The engine link with a real child process: lines out, acknowledgements and replies in, the game log,
// and every way an engine can fail.
#include "engine/messages.h"
#include "protocol/lines.h"
#include "support/children.h"
#include "support/scripteddlg.h"
#include "support/testengine.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <thread>
#include <vector>

namespace {

class Link : public ::testing::Test {
protected:
    CWorkingDir dir;
    CTestEngine engine;
    CScriptedDlg dlg;

    std::unique_ptr<CEnginePipe> Start() { return std::make_unique<CEnginePipe>(CTestEngine::Path(), &dlg); }
    QStringList Messages(std::initializer_list<const char*> texts) {
        QStringList list;
        for (const char* t : texts)
            list << QString::fromUtf8(t);
        return list;
    }
};

TEST_F(Link, LineAndAcknowledgementAreMirroredAndLogged) {
    engine.Script("ack OK\n");
    auto link = Start();
    EXPECT_EQ(link->Send("INFO 1,4,1,9,9,3150\n"), 1);
    EXPECT_EQ(link->Receive(nullptr, 0), 1);
    link.reset();

    EXPECT_EQ(engine.Received(), "INFO 1,4,1,9,9,3150\nExit\n");
    EXPECT_EQ(dlg.LogEntries(), (std::vector<std::string>{"INFO 1,4,1,9,9,3150\n", "OK", "Exit\n"}));
    // A line that ends in "\n" is followed by an empty line; the bare "OK" is not.
    EXPECT_EQ(dir.ReadFile("Gamelog.log"), "INFO 1,4,1,9,9,3150\n\nOK\nExit\n\n");
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Link, LogAppendsAcrossLinks) {
    Start().reset();
    Start().reset();
    EXPECT_EQ(dir.ReadFile("Gamelog.log"), "Exit\n\nExit\n\n");
}

TEST_F(Link, UnwritableLogStopsNothing) {
    QDir(dir.Path()).mkdir("Gamelog.log"); // a folder cannot be opened as the log file
    auto link = Start();
    EXPECT_EQ(link->Send("GAME OVER\n"), 1);
    EXPECT_EQ(link->Receive(nullptr, 0), 1);
    EXPECT_EQ(link->LogLine("x"), 0);
    EXPECT_EQ(dlg.LogEntries(), (std::vector<std::string>{"GAME OVER\n", "OK\n"}));
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Link, EngineThatNeverStarted) {
    auto link = std::make_unique<CEnginePipe>(dir.Path() + "/no-such-engine", &dlg);
    EXPECT_EQ(dlg.messages, Messages({kTextStartFailed}));
    EXPECT_EQ(link->Send("BID A1\n"), 0);
    EXPECT_EQ(link->Receive(nullptr, 0), 0);
    char buffer[11] = {};
    EXPECT_EQ(link->Receive(buffer, 10), 0);
    link.reset();
    EXPECT_EQ(dlg.messages,
              Messages({kTextStartFailed, kTextWriteFailed, kTextReadFailed, kTextWriteFailed}));
    // Lines are logged even when they cannot be written.
    EXPECT_EQ(dlg.LogEntries(), (std::vector<std::string>{"BID A1\n", "Exit\n"}));
}

TEST_F(Link, CrashedEngineFailsReadsAndWritesWithoutHarm) {
    engine.Script("on INFO crash\n");
    auto link = Start();
    link->Send("INFO 1,4,1,9,9,3150\n");
    EXPECT_EQ(link->Receive(nullptr, 0), 0); // end of file: no waiting
    char reply[11] = {};
    EXPECT_EQ(link->ReadReply(reply, 10, 600000), CEnginePipe::kReadEnded);
    EXPECT_FALSE(link->IsRunning());
    // Writing into the dead engine's pipe must not kill the console.
    EXPECT_EQ(link->Send("BID A1\n"), 0);
    EXPECT_EQ(dlg.messages, Messages({kTextReadFailed, kTextWriteFailed}));
}

// The engine still runs but reads no more: the write fails with EPIPE, and the console lives on.
TEST_F(Link, WriteToClosedInputFailsWithoutSignal) {
    engine.Script("on INFO close-input\n");
    auto link = Start();
    link->Send("INFO 1,4,1,9,9,3150\n");
    EXPECT_EQ(link->Receive(nullptr, 0), 1);
    EXPECT_EQ(link->Send("BID A1\n"), 0);
    EXPECT_TRUE(link->IsRunning());
    link.reset();
    EXPECT_EQ(dlg.messages, Messages({kTextWriteFailed, kTextWriteFailed}));
    EXPECT_EQ(dlg.LogEntries().back(), "Exit\n");
}

TEST_F(Link, SilentEngineFailsAfterTheAcknowledgementTime) {
    engine.Script("on INFO silent\n");
    dlg.ackTimeoutMs = 300;
    auto link = Start();
    link->Send("INFO 1,4,1,9,9,3150\n");
    EXPECT_EQ(link->Receive(nullptr, 0), 0);
    EXPECT_EQ(dlg.messages, Messages({kTextReadFailed}));
    char reply[11] = {};
    EXPECT_EQ(link->ReadReply(reply, 10, 50), CEnginePipe::kReadTimedOut);
    // The flow goes on with the next line.
    link->Send("DEAL B1\n");
    EXPECT_EQ(link->Receive(nullptr, 0), 1);
    EXPECT_EQ(dlg.LogEntries().back(), "OK\n");
}

TEST_F(Link, PiecesAndLongRepliesAreTakenOneReadAtATime) {
    std::string longReply = "PLAY B";
    while (longReply.size() < 140)
        longReply += "1,";
    engine.Script("on INFO split 2 ABCD\\n\n"
                  "on BID silent\n"
                  "on PLAY say " +
                  longReply + "\\n\n");
    auto link = Start();
    link->Send("INFO 1,4,1,9,9,3150\n");
    link->Receive(nullptr, 0);
    EXPECT_EQ(dlg.LogEntries().back(), "AB"); // the first piece is the acknowledgement
    link->Send("BID A1\n");
    link->Receive(nullptr, 0);
    EXPECT_EQ(dlg.LogEntries().back(), "CD\n"); // the rest answers the next line
    link->Send("PLAY C9\n");

    char reply[129];
    while (!link->Receive(reply, 128))
        link->WaitForOutput(100);
    EXPECT_EQ(std::string(reply), longReply.substr(0, 128));
    while (!link->Receive(reply, 128))
        link->WaitForOutput(100);
    EXPECT_EQ(std::string(reply), longReply.substr(128) + "\n");
}

TEST_F(Link, PollNeverWaitsAndOddArgumentsDoNothing) {
    auto link = Start();
    char buffer[11] = {};
    EXPECT_EQ(link->Receive(buffer, 10), 0);
    EXPECT_EQ(link->Receive(buffer, 0), 0);
    EXPECT_EQ(link->Receive(nullptr, 10), 0);
    EXPECT_TRUE(dlg.LogEntries().empty());
}

TEST_F(Link, StandardErrorIsNotRead) {
    engine.Script("on INFO stderr engine-diagnostics\\n\n");
    auto link = Start();
    link->Send("INFO 1,4,1,9,9,3150\n");
    EXPECT_EQ(link->Receive(nullptr, 0), 1);
    EXPECT_EQ(dlg.LogEntries(), (std::vector<std::string>{"INFO 1,4,1,9,9,3150\n", "OK\n"}));
}

TEST_F(Link, EngineIgnoringExitIsEndedAndReaped) {
    engine.Script("keep-running\n");
    auto link = Start();
    link.reset();
    CEnginePipe::WaitForEnginesToEnd(); // its grace period runs out
    EXPECT_EQ(engine.Received(), "Exit\n<EOF>\n");
    EXPECT_TRUE(ChildProcesses().empty());
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(Link, TerminatedEngineStillGetsExitInTheLog) {
    engine.Script("keep-running\n");
    auto link = Start();
    link->Terminate();
    EXPECT_FALSE(link->IsRunning());
    EXPECT_TRUE(ChildProcesses().empty());
    link.reset();
    EXPECT_EQ(dlg.LogEntries(), std::vector<std::string>{"Exit\n"});
    EXPECT_TRUE(dlg.messages.isEmpty());
}

// Several tables at once, as the unattended runner has them: a link per thread, no event loop, no window.
TEST_F(Link, LinksInParallelThreadsNeedNoWindow) {
    engine.Script("bid 2\n");
    constexpr int kTables = 4;
    int acknowledged[kTables] = {};
    CEnginePipe::ReadOutcome answered[kTables] = {};
    std::vector<std::thread> tables;
    for (int t = 0; t < kTables; ++t)
        tables.emplace_back([&, t] {
            CEnginePipe link(CTestEngine::Path(), nullptr);
            link.SetLogFile(dir.Path() + QString("/table%1.log").arg(t));
            link.Send("INFO 1,4,1,9,9,3150\n");
            acknowledged[t] = link.Receive(nullptr, 0);
            link.Send("BID WHAT\n");
            char reply[kBidReplyBytes + 1] = {};
            answered[t] = link.ReadReply(reply, kBidReplyBytes, 10000);
        });
    for (std::thread& table : tables)
        table.join();
    for (int t = 0; t < kTables; ++t) {
        EXPECT_EQ(acknowledged[t], 1);
        EXPECT_EQ(answered[t], CEnginePipe::kReadOk);
        EXPECT_EQ(dir.ReadFile(QString("table%1.log").arg(t).toUtf8().constData()),
                  "INFO 1,4,1,9,9,3150\n\nOK\n\nBID WHAT\n\nBID B2\n\nExit\n\n");
    }
    CEnginePipe::WaitForEnginesToEnd();
    EXPECT_TRUE(ChildProcesses().empty());
}

// Closing the window ends the engine, and the log still ends with "Exit\n".
TEST(Window, ClosingEndsTheEngine) {
    CWorkingDir dir;
    CTestEngine engine;
    engine.Script("keep-running\n");
    {
        CKarvelonDlg dlg;
        dlg.m_pEngine = std::make_unique<CEnginePipe>(CTestEngine::Path(), &dlg);
        ASSERT_TRUE(dlg.m_pEngine->IsRunning());
    }
    EXPECT_TRUE(ChildProcesses().empty());
    EXPECT_EQ(dir.ReadFile("Gamelog.log"), "Exit\n\n");
}

} // namespace
