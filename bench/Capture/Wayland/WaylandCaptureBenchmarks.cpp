// Figures of a Wayland take: the headless desktop's output at 1080p, a terminal filling it that
// changes as fast as it is drawn, and a take through the ScreenCast portal and PipeWire into the
// real writers. Run inside the test desktop (as root; it starts and stops it):
//
//   bash tests/support/wayland/wayland-session.sh build/<yours>/bench/Capture/Wayland/bench_wayland_capture
//
// - WaylandTake1080p60: VORLANE_BENCH_TAKE_SECONDS long (20 by default). targets: >= 99 % of the frames
//   the compositor delivered with a change written; the capture thread's work per frame (compare,
//   copy into the pool, hand-off) p99 <= 4 ms; its CPU per captured frame beside the X11 path's
//   (bench_capture's CaptureThreadCostPerFrame prints that one).
#include "Platform/DisplaySession.h"
#include "Take/Capture/ScreenCaptureManager.h"
#include "support/DesktopSession.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vorlane {
namespace {

using namespace std::chrono_literals;

double percentileMs(std::vector<int64_t> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, std::size_t(p * double(values.size())))]) / 1e6;
}

void WaylandTake1080p60(benchmark::State& state) {
    if (currentDisplaySession() != DisplaySession::wayland) {
        state.SkipWithError("needs the headless Wayland desktop: run it through tests/support/wayland/wayland-session.sh");
        return;
    }
    static int argc = 1;
    static char name[] = "bench_wayland_capture";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const char* secondsText = std::getenv("VORLANE_BENCH_TAKE_SECONDS");
    const int seconds = secondsText ? std::max(5, std::atoi(secondsText)) : 20;

    endtoend::run("swaymsg output HEADLESS-1 resolution 1920x1080");
    // A terminal over the whole output, printing as fast as it can: a change every frame it draws.
    endtoend::Program terminal({"foot", "-e", "sh", "-c", "while :; do date +%s.%N; done"});
    std::this_thread::sleep_for(1500ms);
    endtoend::run("swaymsg '[app_id=\"foot\"]' fullscreen enable");
    std::this_thread::sleep_for(500ms);

    TemporaryFolder folder;
    const CaptureTarget target = CaptureTarget::display({});
    for (auto _ : state) {
        RecordingClock clock;
        ScreenCaptureManager capture;
        auto c = CaptureConfiguration::forTarget(target, 1, 60, {});
        c.capturesAudio = false;
        capture.startRecording(target, c, folder.path() / "take.mov", clock);
        // The buffers that came while the stream was opened and the writer made are not the take's.
        const auto before = capture.streamFigures();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        capture.stopRecording();
        // All counted once the stop has written what was queued.
        auto figures = capture.streamFigures();
        figures.buffers -= before.buffers;
        figures.idleBuffers -= before.idleBuffers;
        figures.work.erase(figures.work.begin(),
                           figures.work.begin() + std::ptrdiff_t(std::min(before.work.size(), figures.work.size())));
        const auto counters = capture.admissionCounters();
        const int64_t withoutBuffer = capture.framesWithoutBuffer();

        std::vector<int64_t> wall, cpu;
        for (const auto& [w, c2] : figures.work) {
            wall.push_back(w);
            cpu.push_back(c2);
        }
        const double delivered = double(figures.buffers - figures.idleBuffers);
        const double keptPercent = delivered > 0 ? 100.0 * double(counters.written) / delivered : 0;
        double cpuTotal = 0;
        for (int64_t v : cpu) cpuTotal += double(v);
        const double cpuPerFrameMs = counters.written > 0 ? cpuTotal / 1e6 / double(counters.written) : 0;
        state.counters["kept_percent"] = keptPercent;
        state.counters["p99_ms"] = percentileMs(wall, 0.99);
        std::printf("%d s 1080p Wayland take: %lld buffers from the compositor, %.0f with a change, %.1f %% of them written"
                    " (target >= 99 %%); %lld dropped at admission, %lld not copied for want of a buffer, %lld dropped by the"
                    " encoder queue\n",
                    seconds, static_cast<long long>(figures.buffers), delivered, keptPercent,
                    static_cast<long long>(counters.droppedByAdmission), static_cast<long long>(withoutBuffer),
                    static_cast<long long>(counters.droppedByWriter));
        std::printf("capture thread per buffer (compare, copy, hand-off): wall p50 %.2f ms, p99 %.2f ms (target p99 <= 4 ms);"
                    " its own CPU p50 %.2f ms, p99 %.2f ms, %.2f ms per written frame (target: no more than the X11"
                    " path's, see bench_capture); over %zu buffers\n",
                    percentileMs(wall, 0.5), percentileMs(wall, 0.99), percentileMs(cpu, 0.5), percentileMs(cpu, 0.99),
                    cpuPerFrameMs, wall.size());
    }
}
BENCHMARK(WaylandTake1080p60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorlane

BENCHMARK_MAIN();
