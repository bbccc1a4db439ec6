// Whole matches of the sample engine through the console, played as the soak plays them: deals per
// second, and how the time splits between the engine link (each line written, the engine's answer
// awaited and read), the refereeing around it (the handlers, drawing the table, the log) and the test's
// own seats and record.
#include "soak/soakmatch.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>

namespace {

constexpr int kMatches = 60; // nine deals each

double Milliseconds(SoakClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_SoakMatches(benchmark::State& state) {
    CSoakDlg dlg;
    std::uint32_t seed = 1;
    double deals = 0;
    SoakClock::duration total{};
    SoakClock::duration console{};
    for (auto _ : state) {
        const SoakClock::time_point start = SoakClock::now();
        const CSoakResult result =
            PlaySoakMatch(dlg, QStringLiteral(SAMPLE_ENGINE_PATH), seed, static_cast<int>(seed % kSeats));
        total += SoakClock::now() - start;
        if (!result.problems.empty()) {
            state.SkipWithError(result.problems.front().c_str());
            break;
        }
        deals += result.deals;
        console += result.consoleTime;
        ++seed;
    }
    const double totalMs = Milliseconds(total);
    const double engineMs = Milliseconds(dlg.engineTime);
    const double consoleMs = Milliseconds(console);
    state.counters["deals"] = deals;
    state.counters["deals_per_s"] = benchmark::Counter(deals, benchmark::Counter::kIsRate);
    state.counters["engine_ms_per_deal"] = engineMs / deals;
    state.counters["referee_ms_per_deal"] = (consoleMs - engineMs) / deals;
    state.counters["seats_ms_per_deal"] = (totalMs - consoleMs) / deals;
    state.counters["engine_share_of_console_pct"] = 100.0 * engineMs / consoleMs;
    state.counters["exchanges_per_deal"] = static_cast<double>(dlg.exchanges) / deals;
    state.counters["us_per_exchange"] = 1000.0 * engineMs / static_cast<double>(dlg.exchanges);
}
BENCHMARK(BM_SoakMatches)->Iterations(kMatches)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir; // cards.dat and Gamelog.log
    QDir::setCurrent(dir.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
