// The capture toolbar with its recording bar during a take, as the main thread pays for it: the
// take publishes its duration every 0.1 s (the flow mirrors it, the toolbar re-fits, the bar redraws),
// the clock group's own timer fires every 0.5 s, and the shown window is painted (offscreen). The take's
// sources are the application tests' fakes, so the main thread's CPU time over a stretch of wall time
// is the controls' share of one core. Run once running and once paused (the clock then blinks).

#include "Views/Recording/RecordingFlowViews.h"

#include "DesignSystem/DesignTheme.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_RecordingToolbarDuringATake(benchmark::State& state) {
    const bool paused = state.range(0) != 0;
    RecordingFlowViews h;
    h.app->capture().setMicrophoneEnabled(true);
    h.open();
    if (!h.record()) {
        state.SkipWithError("the take did not start");
        return;
    }
    CaptureToolbarPanel* toolbar = h.toolbar();
    if (!toolbar || !toolbar->findChild<RecordingBar*>()) {
        state.SkipWithError("no recording bar");
        return;
    }
    if (paused) h.app->recording().togglePause();
    runEventLoop(500);   // the first re-fits and paints
    const double durationBefore = h.app->recording().recordingDuration();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = threadSeconds(), wall0 = wallSeconds();
        runEventLoop(3000);
        cpu += threadSeconds() - cpu0;
        wall += wallSeconds() - wall0;
        state.SetIterationTime(wallSeconds() - wall0);
    }
    const double advanced = h.app->recording().recordingDuration() - durationBefore;
    state.counters["core_percent"] = 100 * cpu / wall;
    state.counters["clock_advanced_s"] = advanced;
    state.SetLabel(paused ? "paused; target: <= 5 % of one core" : "running; target: <= 5 % of one core");
}
BENCHMARK(BM_RecordingToolbarDuringATake)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication& application = apptest::application();
    DesignTheme::install(application);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
