// Round trips with an engine that answers at once: one informational exchange (line and
// acknowledgement, both mirrored to the list and the log) and one ask for a bid, beside a raw pipe
// ping-pong with the same child as the yardstick.
#include "protocol/lines.h"
#include "referee/karvelondlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kEngine = BENCH_ENGINE_PATH;
constexpr char kInfo[] = "INFO 1,4,1,9,9,3150\n";

void BM_RawPipePingPong(benchmark::State& state) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        state.SkipWithError("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        execl(kEngine, kEngine, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char reply[32];
    for (auto _ : state) {
        if (write(toChild[1], kInfo, sizeof kInfo - 1) < 0 || read(fromChild[0], reply, sizeof reply) <= 0)
            state.SkipWithError("pipe broke");
    }
    close(toChild[1]);
    close(fromChild[0]);
    waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_RawPipePingPong)->UseRealTime();

class CBenchDlg : public CKarvelonDlg {
public:
    void ShowMessage(const char*) override {}
};

void BM_InformationalExchange(benchmark::State& state) {
    CBenchDlg dlg;
    dlg.m_pEngine = std::make_unique<CEnginePipe>(QString::fromUtf8(kEngine), &dlg);
    for (auto _ : state)
        dlg.TellEngine(kInfo);
}
BENCHMARK(BM_InformationalExchange)->UseRealTime();

void BM_AskEngineBid(benchmark::State& state) {
    CBenchDlg dlg;
    dlg.m_pEngine = std::make_unique<CEnginePipe>(QString::fromUtf8(kEngine), &dlg);
    for (auto _ : state)
        benchmark::DoNotOptimize(dlg.AskEngineBid());
}
BENCHMARK(BM_AskEngineBid)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir; // Gamelog.log grows here
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
