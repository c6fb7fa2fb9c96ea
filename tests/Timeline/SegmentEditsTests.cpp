#include "Timeline/SegmentEdits.h"

#include "TimelineFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

using EditRanges = std::vector<std::pair<double, double>>;

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

template <class Track> EditRanges rangesIn(const Track* track) {
    EditRanges ranges;
    if (track)
        for (const auto& s : track->segments) ranges.emplace_back(s.startTime, s.endTime);
    return ranges;
}

EditRanges rangesOfTrack(const Timeline& timeline, TrackType kind) {
    switch (kind) {
    case TrackType::transform: return rangesIn(timeline.cameraTrack());
    case TrackType::cursor: return rangesIn(timeline.cursorTrackV2());
    case TrackType::keystroke: return rangesIn(timeline.keystrokeTrackV2());
    case TrackType::audio: return rangesIn(timeline.audioTrack());
    case TrackType::mask: return rangesIn(timeline.maskTrack());
    case TrackType::highlight: return rangesIn(timeline.highlightTrack());
    case TrackType::cuts: return rangesIn(timeline.cuts());
    case TrackType::captions: return rangesIn(timeline.captionTrack());
    }
    return {};
}

RegionSegment maskRegion(double start, double end, uint8_t id) {
    RegionSegment segment;
    segment.id = testId(id);
    segment.startTime = start;
    segment.endTime = end;
    segment.boxes = {RegionSegment::clampedBox(Rect{{0.1, 0.1}, {0.2, 0.2}})};
    return segment;
}

// A 10-second timeline with one track of each kind the editor adds to, each holding what is given.
Timeline tenSecondTimeline(std::vector<CameraSegment> camera = {}, std::vector<CursorSegment> cursors = {},
                    std::vector<RegionSegment> masks = {}) {
    CursorTrackV2 cursorTrack = CursorTrackV2::makeDefault();
    cursorTrack.segments = std::move(cursors);
    std::vector<AnySegmentTrack> tracks{
        AnySegmentTrack::camera(CameraTrack{testId(100), "Zoom", true, std::move(camera)}),
        AnySegmentTrack::cursor(std::move(cursorTrack)),
        AnySegmentTrack::keystroke(KeystrokeTrackV2{testId(102), "Keystroke", true, {}}),
        AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::microphone, 10)),
    };
    Timeline timeline(std::move(tracks), 10);
    if (!masks.empty()) {
        RegionTrack track = RegionTrack::make(testId(103), TrackType::mask, "Masks");
        track.segments = std::move(masks);
        timeline.setRegionTrack(std::move(track), TrackType::mask);
    }
    return timeline;
}

}  // namespace

TEST(SegmentEdits, AddsFitBetweenTheSegmentsOfTheirKind) {
    const struct {
        const char* name;
        Timeline timeline;
        TrackType kind;
        double at;
        EditRanges expected;   // the kind's ranges after the add
        bool added;
    } cases[] = {
        {"zoom before a manual zoom", tenSecondTimeline({manualCamera(4, 6, 1)}), TrackType::transform, 3, {{3, 4}, {4, 6}}, true},
        {"zoom inside a manual zoom", tenSecondTimeline({manualCamera(2, 5, 1)}), TrackType::transform, 3, {{2, 5}}, false},
        {"zoom over a path", tenSecondTimeline({continuousCamera(0, 10, 1)}), TrackType::transform, 4, {{0, 4}, {4, 6}, {6, 10}}, true},
        {"zoom at a path's start", tenSecondTimeline({continuousCamera(0, 10, 1)}), TrackType::transform, 0, {{0, 2}, {2, 10}}, true},
        {"zoom at the recording's end", tenSecondTimeline(), TrackType::transform, 9, {{9, 10}}, true},
        {"zoom past the end", tenSecondTimeline(), TrackType::transform, 10, {}, false},
        {"zoom at a negative time", tenSecondTimeline(), TrackType::transform, -3, {{0, 2}}, true},
        {"zoom at no time", tenSecondTimeline(), TrackType::transform, kNotANumber, {}, false},
        {"cursor into the next", tenSecondTimeline({}, {cursor(5.5, 8)}), TrackType::cursor, 5, {{5.5, 8}}, false},
        {"cursor touching the next", tenSecondTimeline({}, {cursor(5.5, 8)}), TrackType::cursor, 4.5, {{4.5, 5.5}, {5.5, 8}}, true},
        {"keystroke", tenSecondTimeline(), TrackType::keystroke, 2, {{2, 3.5}}, true},
        {"audio over the full-length segment", tenSecondTimeline(), TrackType::audio, 2, {{0, 10}}, false},
        {"mask up to the next", tenSecondTimeline({}, {}, {maskRegion(4, 9, 1)}), TrackType::mask, 2, {{2, 4}, {4, 9}}, true},
        {"mask inside a mask", tenSecondTimeline({}, {}, {maskRegion(4, 9, 1)}), TrackType::mask, 5, {{4, 9}}, false},
        {"mask without a track", tenSecondTimeline(), TrackType::mask, 1, {{1, 6}}, true},
        {"highlight without a track", tenSecondTimeline(), TrackType::highlight, 8, {{8, 10}}, true},
        {"cut", tenSecondTimeline(), TrackType::cuts, 9, {{9, 10}}, true},
        {"caption", tenSecondTimeline(), TrackType::captions, 1, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline timeline = c.timeline;
        const SegmentAddResult result = SegmentEdits::add(timeline, c.kind, c.at, 10);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(rangesOfTrack(timeline, c.kind), c.expected);
        if (!c.added) {
            EXPECT_EQ(timeline, c.timeline);   // a refused add changes nothing
            continue;
        }
        ASSERT_TRUE(result.selected);
        EXPECT_TRUE(SegmentEdits::timeRange(timeline, *result.selected));
    }
}

TEST(SegmentEdits, AZoomAddedInsideAZoomSelectsItAndASplitPathKeepsItsFirstId) {
    Timeline inside = tenSecondTimeline({manualCamera(2, 5, 1)});
    EXPECT_EQ(SegmentEdits::add(inside, TrackType::transform, 3, 10), (SegmentAddResult{testId(1), false}));

    Timeline split = tenSecondTimeline({continuousCamera(0, 10, 1)});
    const SegmentAddResult result = SegmentEdits::add(split, TrackType::transform, 4, 10);
    const auto& segments = split.cameraTrack()->segments;
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].id, testId(1));
    EXPECT_EQ(segments[1].id, *result.selected);
    EXPECT_NE(segments[2].id, testId(1));
    EXPECT_EQ(segments[2].kind, segments[0].kind);   // the path's samples stay whole in both pieces
}

TEST(SegmentEdits, ACutIsMergedAndTheMergedCutSelected) {
    Timeline timeline = timelineWithCuts(10, {cut(3, 5, CutReason::manual, 1)});
    const SegmentAddResult result = SegmentEdits::addCut(timeline, 4, 10);
    ASSERT_TRUE(result.added);
    EXPECT_EQ(rangesIn(timeline.cuts()), (EditRanges{{3, 6}}));
    EXPECT_EQ(result.selected, timeline.cuts()->segments[0].id);
    EXPECT_EQ(timeline.cutRanges().size(), 1u);   // the time tables follow

    Timeline atTheEnd = timelineWithCuts(10, {});
    EXPECT_FALSE(SegmentEdits::addCut(atTheEnd, 9.99, 10).added);   // shorter than a cut may be
    EXPECT_FALSE(SegmentEdits::addCut(atTheEnd, kNotANumber, 10).added);
    EXPECT_EQ(atTheEnd, timelineWithCuts(10, {}));
}

TEST(SegmentEdits, RemovingFindsTheTrackOfItsKind) {
    Timeline timeline = tenSecondTimeline({manualCamera(1, 3, 1)}, {cursor(1, 2, true, 2)}, {maskRegion(1, 2, 3)});
    timeline.setCutTrack(CutTrack{testId(104), "Cuts", true, {cut(6, 7, CutReason::manual, 4)}});
    const Timeline before = timeline;

    EXPECT_TRUE(SegmentEdits::remove(timeline, testId(99), TrackType::transform));   // unknown id: done, unchanged
    EXPECT_EQ(timeline, before);
    EXPECT_FALSE(SegmentEdits::remove(timeline, testId(1), TrackType::highlight));   // no highlight track
    EXPECT_FALSE(SegmentEdits::remove(timeline, testId(99), TrackType::captions));

    const struct {
        uint8_t id;
        TrackType kind;
    } removals[] = {{1, TrackType::transform}, {2, TrackType::cursor}, {3, TrackType::mask}, {4, TrackType::cuts}};
    for (const auto& r : removals) {
        SCOPED_TRACE(static_cast<int>(r.id));
        EXPECT_TRUE(SegmentEdits::remove(timeline, testId(r.id), r.kind));
        EXPECT_FALSE(SegmentEdits::timeRange(timeline, testId(r.id)));
        EXPECT_TRUE(SegmentEdits::timeRange(before, testId(r.id)));   // copies keep their tracks
    }
    EXPECT_TRUE(timeline.cutRanges().empty());
}

TEST(SegmentEdits, RemoveAllKeepsCutsAndCaptions) {
    Timeline timeline = tenSecondTimeline({manualCamera(1, 3, 1)}, {cursor(1, 2)});
    timeline.setCutTrack(CutTrack{testId(104), "Cuts", true, {cut(6, 7)}});
    SegmentEdits::removeAll(timeline);
    EXPECT_EQ(timeline.totalSegmentCount(), 1u);
    EXPECT_EQ(timeline.cuts()->segments.size(), 1u);
}

TEST(SegmentEdits, MovesAreClampedAndRefusedOnOverlap) {
    const struct {
        const char* name;
        double start, end;
        bool moved;
        std::pair<double, double> after;   // the first zoom's range
    } cases[] = {
        {"onto the neighbour", 3.5, 5, false, {1, 3}},
        {"end before start", 2, 1, true, {2, 2.001}},
        {"before the recording", -2, 0.5, true, {0, 0.5}},
        {"up to the neighbour", 0, 4, true, {0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Timeline before = tenSecondTimeline({manualCamera(1, 3, 1), manualCamera(4, 6, 2)});
        Timeline timeline = before;
        EXPECT_EQ(SegmentEdits::move(timeline, testId(1), c.start, c.end, 10), c.moved);
        const auto range = SegmentEdits::timeRange(timeline, testId(1));
        ASSERT_TRUE(range);
        EXPECT_DOUBLE_EQ(range->first, c.after.first);
        EXPECT_NEAR(range->second, c.after.second, 1e-12);
        if (!c.moved) {
            EXPECT_EQ(timeline, before);
        }
    }
    Timeline timeline = tenSecondTimeline();
    EXPECT_FALSE(SegmentEdits::move(timeline, testId(9), 1, 2, 10));
    // Cuts move through their own track's rule; the time tables follow.
    Timeline cuts = timelineWithCuts(10, {cut(1, 2, CutReason::manual, 5)});
    EXPECT_TRUE(SegmentEdits::move(cuts, testId(5), 3, 4, 10));
    EXPECT_EQ(cuts.cutRanges().front().lower, 3);
}
