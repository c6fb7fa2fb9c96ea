// Repainting the whole timeline pane as it scrolls through a long take: 8 tracks, 10,000 segments
// and 1,000 cuts, at three zooms, for a 10-minute and a 3-hour take. Each iteration paints the
// 1,400 × 204 pane at a new scroll position, as a scroll or a playhead step would.

#include "Views/Timeline/TimelineCanvas.h"
#include "Views/Timeline/TimelineView.h"
#include "support/TimelineSamples.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace vorlane;

namespace {

// Painting runs on this one thread: its CPU time is what a repaint costs, whatever else the machine
// is doing (wall time on a busy shared machine mostly measures the wait for a core).
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_TimelineFullRepaint(benchmark::State& state) {
    const double duration = static_cast<double>(state.range(0));
    const double zoom = static_cast<double>(state.range(1));
    const Timeline timeline = testsupport::denseTimeline(duration, 10000, 1000);
    TimelineInputs inputs;
    inputs.timeline.get = [&timeline] { return timeline; };
    inputs.duration = [duration] { return duration; };
    inputs.currentTime.get = [duration] { return duration / 3; };
    inputs.trimStart.get = [] { return 1.0; };
    inputs.trimEnd.get = [duration] { return std::optional<double>(duration - 1); };
    TimelineView view(std::move(inputs));
    view.resize(1400, 204);
    view.show();
    QApplication::processEvents();
    TimelineCanvas& canvas = *view.canvas();
    canvas.setPixelsPerSecond(zoom);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);

    const double span = std::max(0.0, canvas.contentWidth() - canvas.timelineAreaWidth());
    double offset = 0;
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const double start = threadMilliseconds();
        canvas.setScrollX(offset);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        milliseconds.push_back(threadMilliseconds() - start);
        offset += span / 997;
        if (offset > span) offset -= span;
    }
    std::ranges::sort(milliseconds);
    const double p95 = milliseconds.empty() ? 0 : milliseconds[milliseconds.size() * 95 / 100];
    state.counters["p95_cpu_ms"] = p95;
    state.SetLabel("target: p95 <= 8 ms, 10 min and 3 h within 20 %");
}
BENCHMARK(BM_TimelineFullRepaint)
    ->ArgNames({"seconds", "ptPerS"})
    ->ArgsProduct({{600, 10800}, {50, 500, 2000}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
