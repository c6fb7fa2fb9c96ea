// Hot paths of the timeline model: the per-frame output→source mapping, the project-file round trip
// and the undo snapshot copy.

#include "Core/Json.h"
#include "Timeline/Timeline.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace vorlane;

namespace {

// 500 cuts of 0.2 s every 2 s over a 1000 s take, stored in shuffled order as a file may hold them.
Timeline timelineWith500Cuts() {
    std::vector<CutSegment> cuts;
    for (int i = 0; i < 500; ++i) cuts.push_back(CutSegment{Uuid::random(), i * 2.0 + 0.5, i * 2.0 + 0.7, CutReason::filler});
    std::shuffle(cuts.begin(), cuts.end(), std::mt19937(1));
    Timeline timeline({AnySegmentTrack::cuts(CutTrack{Uuid::random(), "Cuts", true, std::move(cuts)})}, 1000);
    timeline.setSpeed(1.5);
    return timeline;
}

// 5,000 segments spread over every kind of track.
Timeline timelineWith5000Segments() {
    const double duration = 5000;
    CameraTrack camera{Uuid::random(), "Camera", true, {}};
    CursorTrackV2 cursor = CursorTrackV2::makeDefault();
    KeystrokeTrackV2 keys{Uuid::random(), "Keys", true, {}};
    AudioTrack mic = AudioTrack::make(Uuid::random(), "Mic", true, AudioSource::microphone, {});
    RegionTrack mask = RegionTrack::make(Uuid::random(), TrackType::mask);
    std::vector<CutSegment> cuts;
    CaptionTrack captions{Uuid::random(), "Captions", true, CaptionLanguage::hinglish, {}};
    for (int i = 0; i < 1000; ++i) {
        const double t = i * 5.0;
        camera.segments.push_back({Uuid::random(), t, t + 2, CameraSegmentKind::manual({2, {0.3, 0.6}}, {1, {0.5, 0.5}})});
        cursor.segments.push_back({Uuid::random(), t, t + 5});
        keys.segments.push_back({Uuid::random(), t + 1, t + 2, "⌘⇧S", {0.5, 0.1}, 0.15, 0.15});
        if (i % 2 == 0) {
            mic.segments.push_back({Uuid::random(), t, t + 10, 0.8f, false});
            mask.segments.push_back({Uuid::random(), t, t + 3, {{{0.1, 0.1}, {0.25, 0.125}}}, RegionStyle::blur, 0.75});
            cuts.push_back({Uuid::random(), t + 3, t + 3.5, CutReason::pause});
            captions.segments.push_back({Uuid::random(), t, t + 4, "Yeh dekho, settings khol rahe hain",
                                         "Look, we are opening the settings"});
        }
    }
    Timeline timeline({AnySegmentTrack::camera(camera), AnySegmentTrack::cursor(cursor), AnySegmentTrack::keystroke(keys),
                       AnySegmentTrack::audio(mic), AnySegmentTrack::mask(mask),
                       AnySegmentTrack::cuts(CutTrack::make(std::move(cuts))), AnySegmentTrack::captions(captions)},
                      duration);
    timeline.setSpeed(1.2);
    return timeline;
}

void BM_SourceTimeAtOutputWith500Cuts(benchmark::State& state) {
    const Timeline timeline = timelineWith500Cuts();
    const double outputDuration = timeline.outputDuration();
    double output = 0;
    const double step = outputDuration / 9973;   // walks the whole output, hitting every kept range
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.sourceTime(output));
        output += step;
        if (output > outputDuration) output -= outputDuration;
    }
    state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("target: >= 1M calls/s on one core");
}
BENCHMARK(BM_SourceTimeAtOutputWith500Cuts);

// Timeline → JSON value → Timeline: the timeline's own share of saving and loading a project.
void BM_EncodeAndDecode5000Segments(benchmark::State& state) {
    const Timeline timeline = timelineWith5000Segments();
    for (auto _ : state) {
        const Json document = toJson(timeline);
        Timeline read = readTimeline(JsonReader(document));
        benchmark::DoNotOptimize(read);
    }
    state.SetLabel("target: < 10 ms");
}
BENCHMARK(BM_EncodeAndDecode5000Segments)->Unit(benchmark::kMillisecond);

// The same through the pretty-printed text of the project file: adds the JSON library's printer and
// parser, whose cost the timeline does not control.
void BM_EncodeAndDecode5000SegmentsAsText(benchmark::State& state) {
    const Timeline timeline = timelineWith5000Segments();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = json::dumpPretty(toJson(timeline));
        const Json document = JsonReader::parseText(text);
        Timeline read = readTimeline(JsonReader(document));
        benchmark::DoNotOptimize(read);
        bytes = text.size();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetLabel("target: < 10 ms (text adds dump + parse)");
}
BENCHMARK(BM_EncodeAndDecode5000SegmentsAsText)->Unit(benchmark::kMillisecond);

void BM_Copy5000SegmentTimeline(benchmark::State& state) {
    const Timeline timeline = timelineWith5000Segments();
    for (auto _ : state) {
        Timeline snapshot = timeline;
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetLabel("target: < 1 us per copy");
}
BENCHMARK(BM_Copy5000SegmentTimeline)->Unit(benchmark::kNanosecond);

// Building the cached cut tables after an edit of the cut track (not per call).
void BM_RebuildTimeTablesWith500Cuts(benchmark::State& state) {
    Timeline timeline = timelineWith500Cuts();
    double speed = 1.1;
    for (auto _ : state) {
        timeline.setSpeed(speed);
        speed = speed > 1.9 ? 1.1 : speed + 0.1;
        benchmark::DoNotOptimize(timeline.outputDuration());
    }
    state.SetLabel("reference: once per edit");
}
BENCHMARK(BM_RebuildTimeTablesWith500Cuts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
