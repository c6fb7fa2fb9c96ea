// One frame state evaluated for a long, busy edit: 100,000 pointer samples and 200 segments on each
// track (camera, cursor, keystrokes, highlights, masks, captions), at times spread over the take.
// target: median ≤ 2 µs per evaluation on one core.

#include "Render/FrameEvaluator.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace vorlane;

namespace {

constexpr double kDuration = 1600;            // seconds of take
constexpr int kSegmentsPerTrack = 200;
constexpr int kPointerSamples = 100000;

std::unique_ptr<FrameEvaluator> busyEvaluator() {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0, 1);
    const double slot = kDuration / kSegmentsPerTrack;

    std::vector<CameraSegment> camera;
    std::vector<CursorSegment> cursor;
    std::vector<KeystrokeSegment> keys;
    std::vector<RegionSegment> highlights, masks;
    std::vector<CaptionSegment> captions;
    for (int i = 0; i < kSegmentsPerTrack; ++i) {
        const double start = i * slot;
        const double end = start + slot * 0.8;
        if (i % 2) {
            std::vector<TimedTransform> path;
            for (double t = start; t <= end; t += 1.0 / 60) path.push_back({t, {1.5 + 0.5 * unit(random), {unit(random), unit(random)}}});
            camera.push_back({Uuid::random(), start, end, CameraSegmentKind::continuous(std::move(path))});
        } else {
            camera.push_back({Uuid::random(), start, end, CameraSegmentKind::manual({1, {0.5, 0.5}}, {2, {0.3, 0.7}})});
        }
        cursor.push_back({Uuid::random(), start, end, CursorStyle::pointer, true});
        keys.push_back({Uuid::random(), start, start + slot * 1.5, "⌘⇧S", {0.5, 0.95}, 0.15, 0.3});   // overlapping
        highlights.push_back({Uuid::random(), start, end, {Rect{{0.1, 0.1}, {0.3, 0.2}}}, RegionStyle::dim, 0.6});
        masks.push_back({Uuid::random(), start, end, {Rect{{0.5, 0.5}, {0.2, 0.2}}}, RegionStyle::blur, 0.8});
        captions.push_back({Uuid::random(), start, end, "ek line", "  A caption line of ordinary length.  "});
    }

    auto positions = std::make_shared<std::vector<RenderMousePosition>>();
    for (int i = 0; i < kPointerSamples; ++i)
        positions->push_back({kDuration * i / kPointerSamples, {unit(random), unit(random)}, 0});
    auto buttons = std::make_shared<std::vector<RenderMouseButtonEvent>>();
    for (double t = 0.5; t < kDuration; t += 0.8) {
        buttons->push_back({t, true, unit(random) < 0.9 ? ClickType::left : ClickType::right});
        buttons->push_back({t + 0.12, false, buttons->back().clickType});
    }

    Timeline timeline({AnySegmentTrack::camera({Uuid::random(), "Camera", true, std::move(camera)}),
                       AnySegmentTrack::cursor({Uuid::random(), "Cursor", true, true, {}, 2.5, std::move(cursor)}),
                       AnySegmentTrack::keystroke({Uuid::random(), "Keys", true, std::move(keys)}),
                       AnySegmentTrack::highlight({Uuid::random(), "Highlights", true, std::move(highlights), TrackType::highlight}),
                       AnySegmentTrack::mask({Uuid::random(), "Masks", true, std::move(masks), TrackType::mask}),
                       AnySegmentTrack::captions({Uuid::random(), "Captions", true, CaptionLanguage::english, std::move(captions)})},
                      kDuration);
    auto cache = std::make_shared<SpringSimulationCache>();
    return std::make_unique<FrameEvaluator>(std::move(timeline), positions, positions, buttons, 60.0, 2.0,
                                            Size{3840, 2160}, false, cache);
}

void BM_FrameEvaluation_BusyEdit(benchmark::State& state) {
    const auto evaluator = busyEvaluator();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> when(0, kDuration);
    std::vector<double> times(4096);
    for (double& t : times) t = when(random);

    std::size_t i = 0;
    for (auto _ : state) {
        auto frame = evaluator->evaluate(times[i++ & 4095]);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["target_us"] = 2.0;
    state.SetLabel("target: median <= 2 us per evaluation");
}

}  // namespace

BENCHMARK(BM_FrameEvaluation_BusyEdit)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
