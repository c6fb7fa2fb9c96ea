// The capture toolbar with its recording bar during a take, as the main thread pays for it: the
// take publishes its duration every 0.1 s (the flow mirrors it, the toolbar re-fits, the bar redraws),
// the clock group's own timer fires every 0.5 s, and the shown window is painted (offscreen). The take's
// sources are the application tests' fakes, so the main thread's CPU time over a stretch of wall time
// is the controls' share of one core. Run once running and once paused (the clock then blinks).

#include "Views/Recording/RecordingFlowViews.h"

#include <QEvent>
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

// Counts the paint events of the widgets it watches (that the bar really is drawn).
struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_RecordingToolbarDuringATake(benchmark::State& state) {
    const bool paused = state.range(0) != 0;
    apptest::application();   // the program's (Main.cpp), with its theme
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
    PaintCounter counter;
    for (QWidget* w : toolbar->findChildren<QWidget*>()) w->installEventFilter(&counter);
    if (paused) h.app->recording().togglePause();
    runEventLoop(500);   // the first re-fits and paints
    const double durationBefore = h.app->recording().recordingDuration();
    const int paintsBefore = counter.paints;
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
    state.counters["paints_per_s"] = (counter.paints - paintsBefore) / wall;
    state.SetLabel(paused ? "paused; target: <= 5 % of one core" : "running; target: <= 5 % of one core");
}
BENCHMARK(BM_RecordingToolbarDuringATake)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
