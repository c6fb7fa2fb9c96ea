// Launch to the first painted studio window: the built program started as the desktop starts it
// (a fresh process, private home and data folders, so no recovery drafts and no stored state), on
// the test desktop's X server. The first launch of a run is the cold one (the program's libraries
// and the fonts read for the first time by this run); the later ones are warm.

#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace vorlane;

namespace {

constexpr double kColdTargetSeconds = 1.5;
constexpr double kWarmTargetSeconds = 0.8;

// Seconds from the start of the process to its "first-paint" line; negative when it never came.
double launchOnce() {
    TemporaryFolder home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString root = QString::fromStdString(home.path().string());
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("VORLANE_BENCH_FIRST_PAINT"), QStringLiteral("1"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));   // each launch its own instance
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(VORLANE_PROGRAM), {});
    QByteArray output;
    while (!output.contains("first-paint") && program.waitForReadyRead(10'000)) output += program.readAllStandardOutput();
    const double seconds = output.contains("first-paint") ? clock.nsecsElapsed() / 1e9 : -1;
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(1000);
    }
    return seconds;
}

void BM_LaunchToFirstPaint(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs the test desktop's X server (scripts/test-services.sh)");
        return;
    }
    static double cold = -2;
    if (cold == -2) cold = launchOnce();
    double total = 0;
    int launches = 0;
    for (auto _ : state) {
        const double seconds = launchOnce();
        if (seconds < 0) {
            state.SkipWithError("the program did not report its first paint");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++launches;
    }
    const double warm = launches ? total / launches : 0;
    state.counters["cold_s"] = cold;
    state.counters["cold_target_s"] = kColdTargetSeconds;
    state.counters["warm_s"] = warm;
    state.counters["warm_target_s"] = kWarmTargetSeconds;
    std::printf("launch to first paint: cold %.3f s (target <= %.1f s), warm %.3f s (target <= %.1f s)\n", cold,
                kColdTargetSeconds, warm, kWarmTargetSeconds);
}
BENCHMARK(BM_LaunchToFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
