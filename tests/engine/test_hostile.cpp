// Engines that misbehave on purpose, as real child programs (the scripted engine, chosen by its script):
// a flood of output, a helper process that holds the pipes, programs that cannot start, an engine whose
// output has ended, and one that is slow to exit. None of them may hurt the console.
#include "engine/messages.h"
#include "support/children.h"
#include "support/scripteddlg.h"
#include "support/testengine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// The hostile engines, by their scripts.
constexpr char kFlooding[] = "flood\n";
constexpr char kStartsHelper[] = "on INFO helper\n";
constexpr char kSlowToExit[] = "slow-exit 3000\n"; // longer than a moment, within the 5 s it is given

// Only a deadline against a helper left running; nothing here is timed.
constexpr int kHelperEndLimitMs = 10000;

// The console's resident memory in bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The number after `key` in the engine's notes, or -1.
long long Noted(const std::string& notes, const std::string& key) {
    std::istringstream in(notes);
    std::string word;
    long long value = -1;
    while (in >> word)
        if (word == key)
            in >> value;
    return value;
}

class Hostile : public ::testing::Test {
protected:
    CWorkingDir dir;
    CTestEngine engine;

    static QString Path() { return CTestEngine::Path(); }
    static int Count(const QStringList& messages, const char* text) {
        return static_cast<int>(messages.count(QString::fromUtf8(text)));
    }
};

// The engine writes without pause while the window idles with its events running: the console takes
// nothing it was not asked for, so the engine waits on its full pipe and the console does not grow.
TEST_F(Hostile, FloodingEngineWaitsOnItsFullPipe) {
    engine.Script(kFlooding);
    CScriptedDlg dlg;
    auto link = std::make_unique<CEnginePipe>(Path(), &dlg);
    const long before = ResidentBytes();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 3000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    const long grown = ResidentBytes() - before;
    const long long flooded = Noted(engine.Notes(), "flooded");
    EXPECT_GT(flooded, 0);
    EXPECT_LT(flooded, 1 << 20) << "the engine got " << flooded << " bytes out in 3 s";
    EXPECT_LT(grown, 16 << 20) << "the console grew by " << grown << " bytes in 3 s";
    RecordProperty("flooded_bytes", std::to_string(flooded));
    RecordProperty("grown_bytes", std::to_string(grown));

    // One read is still one reply of at most the reply buffer's size.
    char reply[129] = {};
    EXPECT_EQ(link->Receive(reply, 128), 1);
    EXPECT_EQ(std::strlen(reply), 128u);
    link.reset();
    CEnginePipe::WaitForEnginesToEnd();
    EXPECT_TRUE(ChildProcesses().empty());
}

// However the engine is ended, its helper goes with it: the helper is in the engine's process group.
struct EndCase {
    const char* name;
    std::function<void(std::unique_ptr<CScriptedDlg>&)> end;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class HelperHoldingThePipes : public Hostile, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HelperHoldingThePipes, IsGoneWithTheEngine) {
    engine.Script(kStartsHelper);
    auto dlg = std::make_unique<CScriptedDlg>();
    dlg->m_pEngine = std::make_unique<CEnginePipe>(Path(), dlg.get());
    dlg->TellEngine("INFO 1,4,1,9,9,3150\n");
    const int helper = static_cast<int>(Noted(engine.Notes(), "helper"));
    ASSERT_GT(helper, 0);

    GetParam().end(dlg);
    CEnginePipe::WaitForEnginesToEnd();
    // The kill is sent with the engine's; the helper's end follows it, and is only awaited here.
    QElapsedTimer timer;
    timer.start();
    while (!ProcessEnded(helper) && timer.elapsed() < kHelperEndLimitMs)
        QThread::msleep(10);
    EXPECT_TRUE(ProcessEnded(helper));
    if (!ProcessEnded(helper))
        kill(helper, SIGKILL);
    dlg.reset();
    EXPECT_TRUE(ChildProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HelperHoldingThePipes,
    ::testing::Values(EndCase{"MatchEnds",
                              [](std::unique_ptr<CScriptedDlg>& dlg) {
                                  dlg->m_nGame = dlg->m_nTotalGames;
                                  dlg->OnNextDeal();
                              }},
                      EndCase{"NewSetupReplacesIt",
                              [](std::unique_ptr<CScriptedDlg>& dlg) {
                                  CMatchOptions options;
                                  options.strEnginePath = CTestEngine::Path();
                                  dlg->options = {options};
                                  dlg->OnTrainingMode(); // no cards.dat: the new engine goes too
                              }},
                      EndCase{"OperatorGivesItUp",
                              [](std::unique_ptr<CScriptedDlg>& dlg) {
                                  dlg->fastClock = true;
                                  dlg->tipAnswers = {IDOK};
                                  dlg->AskEnginePlay();
                              }},
                      EndCase{"WindowCloses", [](std::unique_ptr<CScriptedDlg>& dlg) { dlg.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Paths that name no program: each start fails with its message and leaves no descriptor behind.
TEST_F(Hostile, FailedStartsLeaveNoDescriptor) {
    QDir(dir.Path()).mkdir("folder");
    QFile text(dir.Path() + "/not-executable");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("#!/bin/sh\n");
    text.close();
    QFile garbage(dir.Path() + "/garbage");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x01\x02 no program at all\n");
    garbage.close();
    garbage.setPermissions(garbage.permissions() | QFileDevice::ExeOwner);
    ASSERT_EQ(mkfifo((dir.Path() + "/fifo").toUtf8().constData(), 0755), 0);

    CScriptedDlg dlg;
    // Whatever the first engine sets up once is in place before counting.
    std::make_unique<CEnginePipe>(Path(), &dlg).reset();
    CEnginePipe::WaitForEnginesToEnd();
    const int before = OpenFileDescriptors();
    for (const char* name : {"/missing", "/folder", "/not-executable", "/garbage", "/fifo"}) {
        CEnginePipe link(dir.Path() + name, &dlg);
        EXPECT_FALSE(link.IsRunning()) << name;
        EXPECT_TRUE(link.OutputEnded()) << name;
    }
    EXPECT_EQ(OpenFileDescriptors() - before, 0) << "descriptors left by five failed starts";
    RecordProperty("descriptors_left", OpenFileDescriptors() - before);
    EXPECT_EQ(Count(dlg.messages, kTextStartFailed), 5);
}

// An engine whose output has ended can answer nothing more: its acknowledgement fails at once, and an
// ask goes straight to the timeout prompt, whether the engine still runs or not.
class EndedOutput : public Hostile, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndedOutput, IsNotWaitedFor) {
    engine.Script(GetParam());
    CScriptedDlg dlg;
    dlg.ackTimeoutMs = 120000; // a wait the test could not miss
    dlg.m_pEngine = std::make_unique<CEnginePipe>(Path(), &dlg);
    QElapsedTimer timer;
    timer.start();
    dlg.TellEngine("INFO 1,4,1,9,9,3150\n");
    const qint64 ackMs = timer.elapsed();
    EXPECT_LT(ackMs, dlg.ackTimeoutMs / 2) << "the acknowledgement read waited " << ackMs << " ms";
    RecordProperty("ack_ms", std::to_string(ackMs));
    EXPECT_EQ(dlg.messages, QStringList{QString::fromUtf8(kTextReadFailed)});
    EXPECT_TRUE(dlg.m_pEngine->OutputEnded());

    dlg.fastClock = true; // counts the countdown's steps without taking their time
    dlg.tipAnswers = {IDCANCEL, IDOK};
    std::vector<int> waitsAtPrompt;
    dlg.onTipDialog = [&] { waitsAtPrompt.push_back(dlg.waits); };
    const int bid = dlg.AskEngineBid();
    EXPECT_TRUE(bid < 0 || bid > 3);
    EXPECT_EQ(waitsAtPrompt, (std::vector<int>{0, 0})) << "countdown steps before each prompt";
}

INSTANTIATE_TEST_SUITE_P(Engines, EndedOutput, ::testing::Values("on INFO close-output\n", "on INFO crash\n"),
                         [](const auto& info) { return info.index == 0 ? "ClosedItsOutput" : "Crashed"; });

// After "Exit\n" a slow engine gets its time to save what it learned without holding up the window:
// the match ends at once, and the engine ends by itself in the background. Only closing the console
// waits for it.
TEST_F(Hostile, SlowEngineEndsByItselfWhileTheWindowGoesOn) {
    engine.Script(kSlowToExit);
    auto dlg = std::make_unique<CScriptedDlg>();
    dlg->m_pEngine = std::make_unique<CEnginePipe>(Path(), dlg.get());
    const int pid = dlg->m_pEngine->ProcessId();
    dlg->m_nGame = dlg->m_nTotalGames;
    QElapsedTimer timer;
    timer.start();
    dlg->OnNextDeal(); // the match's last deal is over
    const qint64 handlerMs = timer.elapsed();
    EXPECT_EQ(dlg->m_pEngine, nullptr);
    EXPECT_FALSE(ProcessEnded(pid)) << "the handler returned after " << handlerMs << " ms";
    RecordProperty("handler_ms", std::to_string(handlerMs));
    dlg->InvalidateTable();
    QCoreApplication::processEvents(); // the window goes on meanwhile

    dlg.reset(); // closing the console waits for it
    EXPECT_EQ(engine.Received(), "Exit\n<ended by itself>\n");
    EXPECT_TRUE(ChildProcesses().empty());
}

} // namespace
