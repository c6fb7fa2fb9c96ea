// The timeline editor's rules at scale: a drag's set-up and each change of it with ten thousand
// segments in the track, a group of a thousand companions over six tracks, and the hover hit test.

#include "Timeline/Editing/SegmentBlockLayout.h"
#include "Timeline/Editing/SegmentInteractionController.h"
#include "Timeline/Timeline.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace vorlane;

namespace {

constexpr int kSegments = 10'000;

// 10,000 zoom segments of 0.5–2 s with gaps of 0–1 s, as a long, densely edited take has them.
std::vector<CameraSegment> denseZoomSegments(int count, double& end) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> length(0.5, 2), gap(0, 1);
    std::vector<CameraSegment> segments;
    double t = 0;
    for (int i = 0; i < count; ++i) {
        const double start = t + gap(random);
        t = start + length(random);
        segments.push_back({Uuid::random(), start, t, CameraSegmentKind::manual({2, {0.5, 0.5}}, {1, {0.5, 0.5}})});
    }
    end = t + 10;
    return segments;
}

struct DenseTrack {
    Timeline timeline;
    std::vector<SegmentRange> ranges;
    SegmentRange dragged;
    DenseTrack() {
        double duration = 0;
        CameraTrack track{Uuid::random(), "Zoom", true, denseZoomSegments(kSegments, duration)};
        timeline = Timeline({AnySegmentTrack::camera(std::move(track))}, duration);
        ranges = segmentRanges(timeline.track(0));
        dragged = ranges[kSegments / 2];
    }
};

const DenseTrack& denseTrack() {
    static const DenseTrack track;
    return track;
}

void BM_MoveDragSetUpWith10000Segments(benchmark::State& state) {
    const DenseTrack& track = denseTrack();
    const SegmentDragContext context{track.timeline.duration(), 50, 100, &track.timeline, nullptr};
    for (auto _ : state) {
        SegmentInteractionController drags;
        drags.moveChanged(track.dragged.id, TrackType::transform, track.dragged.start, track.dragged.end, track.ranges, 3,
                          context);
        benchmark::DoNotOptimize(drags.activeInteraction());
    }
    state.SetLabel("target: <= 5 ms");
}
BENCHMARK(BM_MoveDragSetUpWith10000Segments)->Unit(benchmark::kMillisecond);

void BM_ResizeDragSetUpWith10000Segments(benchmark::State& state) {
    const DenseTrack& track = denseTrack();
    const SegmentDragContext context{track.timeline.duration(), 50, 100, &track.timeline, nullptr};
    for (auto _ : state) {
        SegmentInteractionController drags;
        drags.resizeChanged(track.dragged.id, TrackType::transform, track.dragged.start, track.dragged.end,
                            SegmentInteractionMode::resizeEnd, track.ranges, 3, context);
        benchmark::DoNotOptimize(drags.activeInteraction());
    }
    state.SetLabel("target: <= 5 ms");
}
BENCHMARK(BM_ResizeDragSetUpWith10000Segments)->Unit(benchmark::kMillisecond);

// Each pointer movement of a move drag across the track: neighbours jumped, gaps found, edges snapped.
void BM_MoveDragChangeWith10000Segments(benchmark::State& state) {
    const DenseTrack& track = denseTrack();
    const SegmentDragContext context{track.timeline.duration(), 50, 100, &track.timeline, nullptr};
    SegmentInteractionController drags;
    double translation = 0;
    for (auto _ : state) {
        drags.moveChanged(track.dragged.id, TrackType::transform, track.dragged.start, track.dragged.end, track.ranges,
                          translation, context);
        benchmark::DoNotOptimize(drags.activeInteraction()->previewStart);
        translation += 7.3;
        if (translation > 20'000) translation = -20'000;
    }
    state.SetLabel("target: <= 0.1 ms");
}
BENCHMARK(BM_MoveDragChangeWith10000Segments)->Unit(benchmark::kMicrosecond);

void BM_ResizeDragChangeWith10000Segments(benchmark::State& state) {
    const DenseTrack& track = denseTrack();
    const SegmentDragContext context{track.timeline.duration(), 50, 100, &track.timeline, nullptr};
    SegmentInteractionController drags;
    double translation = 0;
    for (auto _ : state) {
        drags.resizeChanged(track.dragged.id, TrackType::transform, track.dragged.start, track.dragged.end,
                            SegmentInteractionMode::resizeEnd, track.ranges, translation, context);
        benchmark::DoNotOptimize(drags.activeInteraction()->previewEnd);
        translation += 0.7;
        if (translation > 100) translation = -100;
    }
    state.SetLabel("target: <= 0.1 ms");
}
BENCHMARK(BM_ResizeDragChangeWith10000Segments)->Unit(benchmark::kMicrosecond);

// 6 tracks of 2,000 segments each; every twelfth segment selected: 1,000 members.
struct LargeGroup {
    Timeline timeline;
    SelectedSegmentIds selection;
    std::vector<SegmentRange> draggedTrack;
    SegmentRange dragged;
    LargeGroup() {
        double duration = 0;
        const auto spans = denseZoomSegments(2'000, duration);
        CameraTrack camera{Uuid::random(), "Zoom", true, {}};
        CursorTrackV2 cursor = CursorTrackV2::makeDefault();
        KeystrokeTrackV2 keys{Uuid::random(), "Keys", true, {}};
        std::vector<AudioSegment> audio;
        RegionTrack mask = RegionTrack::make(Uuid::random(), TrackType::mask);
        RegionTrack highlight = RegionTrack::make(Uuid::random(), TrackType::highlight);
        for (const CameraSegment& s : spans) {
            camera.segments.push_back({Uuid::random(), s.startTime, s.endTime, s.kind});
            cursor.segments.push_back({Uuid::random(), s.startTime, s.endTime});
            keys.segments.push_back({Uuid::random(), s.startTime, s.endTime, "⌘S", {0.5, 0.1}, 0.1, 0.1});
            audio.push_back({Uuid::random(), s.startTime, s.endTime, 1.0f, false});
            mask.segments.push_back({Uuid::random(), s.startTime, s.endTime, {}, RegionStyle::blur, 0.5});
            highlight.segments.push_back({Uuid::random(), s.startTime, s.endTime, {}, RegionStyle::dim, 0.5});
        }
        timeline = Timeline({AnySegmentTrack::camera(camera), AnySegmentTrack::cursor(cursor),
                             AnySegmentTrack::keystroke(keys),
                             AnySegmentTrack::audio(AudioTrack::make(Uuid::random(), "Mic", true, AudioSource::microphone, audio)),
                             AnySegmentTrack::mask(mask), AnySegmentTrack::highlight(highlight)},
                            duration);
        std::size_t n = 0;
        for (const AnySegmentTrack& track : timeline.tracks())
            for (const SegmentRange& range : segmentRanges(track))
                if (n++ % 12 == 0) selection.insert(range.id);
        draggedTrack = segmentRanges(timeline.track(0));
        dragged = draggedTrack[0];
    }
};

void BM_GroupDragSetUp1000CompanionsOver6Tracks(benchmark::State& state) {
    static const LargeGroup group;
    const SegmentDragContext context{group.timeline.duration(), 50, 100, &group.timeline, &group.selection};
    for (auto _ : state) {
        SegmentInteractionController drags;
        drags.moveChanged(group.dragged.id, TrackType::transform, group.dragged.start, group.dragged.end,
                          group.draggedTrack, 3, context);
        benchmark::DoNotOptimize(drags.activeInteraction());
    }
    state.counters["members"] = static_cast<double>(group.selection.count);
}
BENCHMARK(BM_GroupDragSetUp1000CompanionsOver6Tracks)->Unit(benchmark::kMillisecond);

void BM_GroupDragChange1000CompanionsOver6Tracks(benchmark::State& state) {
    static const LargeGroup group;
    const SegmentDragContext context{group.timeline.duration(), 50, 100, &group.timeline, &group.selection};
    SegmentInteractionController drags;
    double translation = -50;
    for (auto _ : state) {
        drags.moveChanged(group.dragged.id, TrackType::transform, group.dragged.start, group.dragged.end,
                          group.draggedTrack, translation, context);
        benchmark::DoNotOptimize(drags.activeInteraction()->companions.back().previewStart);
        translation = translation > 50 ? -50 : translation + 0.9;
    }
    state.counters["companions"] = static_cast<double>(drags.activeInteraction()->companions.size());
    state.SetLabel("target: <= 1 ms");
}
BENCHMARK(BM_GroupDragChange1000CompanionsOver6Tracks)->Unit(benchmark::kMicrosecond);

// The block and zone under the pointer in a row of 10,000 blocks, as the pointer sweeps across it.
void BM_HoverHitTest10000Blocks(benchmark::State& state) {
    const DenseTrack& track = denseTrack();
    const double zoom = 50;
    const SegmentBlockHitIndex index(track.ranges, zoom);   // once per layout of the row
    const SegmentBlockState blocks{[](const Uuid& id) { return id.bytes[0] < 8; }, track.dragged.id};
    const double width = track.timeline.duration() * zoom;
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.hitTest(x, 18, blocks));
        x += 97.3;
        if (x > width) x -= width;
    }
    state.SetLabel("target: <= 0.1 ms");
}
BENCHMARK(BM_HoverHitTest10000Blocks)->Unit(benchmark::kMicrosecond);

void BM_HoverHitIndexBuild10000Blocks(benchmark::State& state) {
    const DenseTrack& track = denseTrack();
    for (auto _ : state) benchmark::DoNotOptimize(SegmentBlockHitIndex(track.ranges, 50));
    state.SetLabel("once per layout of the row");
}
BENCHMARK(BM_HoverHitIndexBuild10000Blocks)->Unit(benchmark::kMillisecond);

}  // namespace
