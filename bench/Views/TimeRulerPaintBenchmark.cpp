// Painting the time ruler as the timeline scrolls: the strip the window shows, anywhere in a long take.

#include "Views/Timeline/TimeRulerView.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

// A 1,600-pt strip of a three-hour ruler, painted at a new scroll position each time.
void BM_RulerPaintThreeHours(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    const double duration = 3 * 3600;
    TimeRulerView ruler;
    ruler.resize(1600, 24);
    ruler.setDuration(duration);
    ruler.setPixelsPerSecond(zoom);
    ruler.setCurrentTime(duration / 2);
    QImage image(1600, 24, QImage::Format_ARGB32_Premultiplied);
    const double span = duration * zoom - 1600;
    double offset = 0;
    for (auto _ : state) {
        ruler.setScrollOffset(offset);
        ruler.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        offset += span / 997;
        if (offset > span) offset -= span;
    }
    state.SetLabel(zoom == 2000 ? "target: <= 1 ms" : "reference");
}
BENCHMARK(BM_RulerPaintThreeHours)->Arg(2000)->Arg(50)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
