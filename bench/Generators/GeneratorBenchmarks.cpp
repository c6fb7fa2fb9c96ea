// Hot paths of generation on a synthetic one-hour take: the zoom planners (main thread, after a
// zoom-mode change or a generation run), and the event timeline and intent classification that every
// generation run starts with.

#include "Generators/ActionZoomPlanner.h"
#include "Generators/HoldZoomPlanner.h"
#include "Generators/SmartGeneration/Analysis/IntentClassifier.h"
#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"
#include "Models/EventStreamAdapter.h"
#include "Models/EventStreamEncoder.h"
#include "support/SyntheticTake.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vorlane;

namespace {

// The take as the generators meet it: written to the event-stream texts and read back through the
// adapter, as a project on disk would be.
struct OneHourTake {
    std::unique_ptr<EventStreamAdapter> recorded;
    std::vector<UIStateSample> uiStates;
    std::unique_ptr<SmoothedMouseDataSource> smoothed;
    std::vector<double> keyDownTimes;
    std::vector<TimeRange> cuts;
};

const OneHourTake& oneHourTake() {
    static const OneHourTake take = [] {
        SyntheticTakeOptions options;
        options.durationSeconds = 3600;
        const MouseRecording recording = makeSyntheticTake(options);
        const EventStreamEncoder encoder(recording, syntheticCaptureMeta(options), std::chrono::system_clock::now(),
                                         1'000'000, "bench");
        const StrandRecordingMetadata metadata = encoder.metadata();

        OneHourTake out;
        out.recorded = std::make_unique<EventStreamAdapter>(
            parseMouseMoveStream(encoder.mouseMovesText()), parseMouseClickStream(encoder.mouseClicksText()),
            parseKeystrokeStream(encoder.keystrokesText()), metadata, recording.recordingDuration, 60);
        out.uiStates = uiStateSamples(parseUIStateStream(encoder.uiStatesText()), metadata);
        out.smoothed = std::make_unique<SmoothedMouseDataSource>(*out.recorded, std::nullopt, 0.2);
        for (const KeyboardEventData& key : out.recorded->keyboardEvents())
            if (key.eventType == KeyboardEventData::EventType::keyDown) out.keyDownTimes.push_back(key.time);
        // 200 cuts of 1.5 s, evenly over the hour.
        for (int i = 0; i < 200; ++i) out.cuts.push_back({i * 18.0 + 5, i * 18.0 + 6.5});
        return out;
    }();
    return take;
}

void BM_AutomaticZoomPlanOneHour200Cuts(benchmark::State& state) {
    const OneHourTake& take = oneHourTake();
    std::size_t segments = 0;
    for (auto _ : state) {
        const auto planned = ActionZoomPlanner::segments(take.recorded->clicks(), take.keyDownTimes,
                                                         take.recorded->positions(), take.cuts,
                                                         take.recorded->duration());
        segments = planned.size();
        benchmark::DoNotOptimize(planned.data());
    }
    state.counters["pointer_samples"] = static_cast<double>(take.recorded->positions().size());
    state.counters["segments"] = static_cast<double>(segments);
    state.SetLabel("target: < 200 ms");
}
BENCHMARK(BM_AutomaticZoomPlanOneHour200Cuts)->Unit(benchmark::kMillisecond);

void BM_HoldZoomPlanOneHour(benchmark::State& state) {
    const OneHourTake& take = oneHourTake();
    for (auto _ : state) {
        const auto planned =
            HoldZoomPlanner::segments(take.recorded->clicks(), take.recorded->positions(), take.recorded->duration());
        benchmark::DoNotOptimize(planned.data());
    }
    state.SetLabel("main thread like the automatic planner: < 200 ms");
}
BENCHMARK(BM_HoldZoomPlanOneHour)->Unit(benchmark::kMillisecond);

void BM_EventTimelineOneHour(benchmark::State& state) {
    const OneHourTake& take = oneHourTake();
    std::size_t events = 0;
    for (auto _ : state) {
        const EventTimeline timeline = EventTimeline::build(*take.smoothed, take.uiStates);
        events = timeline.events().size();
        benchmark::DoNotOptimize(timeline.events().data());
    }
    state.counters["events"] = static_cast<double>(events);
    state.SetLabel("target: < 100 ms");
}
BENCHMARK(BM_EventTimelineOneHour)->Unit(benchmark::kMillisecond);

void BM_IntentClassificationOneHour(benchmark::State& state) {
    const OneHourTake& take = oneHourTake();
    const EventTimeline timeline = EventTimeline::build(*take.smoothed, take.uiStates);
    const IntentClassificationSettings settings;
    std::size_t spans = 0;
    for (auto _ : state) {
        const auto classified = IntentClassifier::classify(timeline, take.uiStates, settings);
        spans = classified.size();
        benchmark::DoNotOptimize(classified.data());
    }
    state.counters["spans"] = static_cast<double>(spans);
    state.SetLabel("target: < 100 ms");
}
BENCHMARK(BM_IntentClassificationOneHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
