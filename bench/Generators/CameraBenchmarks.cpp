// The camera stages of a generation run on a synthetic one-hour take: the whole continuous-mode run
// (smoothing, timeline, classification, waypoints, spring-damped camera, tracks) without frame
// analysis, the segment-mode run, and the spring replay of a one-hour segment track that the renderer's
// cache runs whenever the camera track changes. This folder's main() is in GeneratorBenchmarks.cpp.

#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"
#include "Generators/SegmentCamera/SegmentCameraGenerator.h"
#include "Generators/SegmentCamera/SegmentSpringSimulator.h"
#include "Generators/SyntheticTakeSource.h"

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

const testsupport::SyntheticTakeSource& oneHourSyntheticTake() {
    static const testsupport::SyntheticTakeSource take = [] {
        SyntheticTakeOptions options;
        options.durationSeconds = 3600;
        options.seed = 5;
        return testsupport::SyntheticTakeSource(options);
    }();
    return take;
}

void BM_ContinuousCameraRunOneHour(benchmark::State& state) {
    const auto& take = oneHourSyntheticTake();
    const ContinuousCameraSettings settings;
    std::size_t samples = 0;
    for (auto _ : state) {
        const GeneratedTimeline result =
            ContinuousCameraGenerator::generate(take, take.uiStateSamples(), {}, take.pixelSize(), settings);
        samples = result.cameraTrack.segments.front().kind.asContinuous()->transforms.size();
        benchmark::DoNotOptimize(result.cameraTrack.segments.data());
    }
    state.counters["camera_samples"] = static_cast<double>(samples);
    state.SetLabel("target: < 1 s");
}
BENCHMARK(BM_ContinuousCameraRunOneHour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SegmentCameraRunOneHour(benchmark::State& state) {
    const auto& take = oneHourSyntheticTake();
    const ContinuousCameraSettings settings;
    std::size_t segments = 0;
    for (auto _ : state) {
        const GeneratedTimeline result =
            SegmentCameraGenerator::generate(take, take.uiStateSamples(), {}, take.pixelSize(), settings);
        segments = result.cameraTrack.segments.size();
        benchmark::DoNotOptimize(result.cameraTrack.segments.data());
    }
    state.counters["segments"] = static_cast<double>(segments);
    state.SetLabel("target: < 1 s");
}
BENCHMARK(BM_SegmentCameraRunOneHour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SegmentSpringReplayOneHourAt60Hz(benchmark::State& state) {
    const auto& take = oneHourSyntheticTake();
    const GeneratedTimeline planned =
        SegmentCameraGenerator::generate(take, take.uiStateSamples(), {}, take.pixelSize(), ContinuousCameraSettings{});
    const std::vector<CameraSegment>& segments = planned.cameraTrack.segments;
    SegmentSpringSimulator::Config config;   // 60 samples per second
    std::size_t samples = 0;
    for (auto _ : state) {
        const auto replayed = SegmentSpringSimulator::simulate(segments, config, planned.cursorSpeeds);
        samples = 0;
        for (const CameraSegment& segment : replayed) samples += segment.kind.asContinuous()->transforms.size();
        benchmark::DoNotOptimize(replayed.data());
    }
    state.counters["segments"] = static_cast<double>(segments.size());
    state.counters["samples"] = static_cast<double>(samples);
    state.SetLabel("target: < 30 ms");
}
BENCHMARK(BM_SegmentSpringReplayOneHourAt60Hz)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
