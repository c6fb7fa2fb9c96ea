#include "EditingFixtures.h"
#include "Timeline/Editing/SegmentInteractionController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::ElementsAre;

// ---- the rules as plain scans ---------------------------------------------------------------------

TEST(SnapRules, TargetsAreEveryOtherRangesStartThenEndWithThePlayheadLast) {
    const auto ranges = rangesOf({{1, 0, 1}, {2, 2, 3}, {3, 4, 5}});
    EXPECT_THAT(snapTargets(ranges, editingId(2), 9), ElementsAre(0, 1, 4, 5, 9));
    EXPECT_THAT(snapTargets({}, editingId(2), 9), ElementsAre(9));
    EXPECT_DOUBLE_EQ(snapThresholdSeconds(50), 0.16);
    EXPECT_DOUBLE_EQ(snapThresholdSeconds(2000), 0.004);
}

TEST(SnapRules, TheNearestWithinTheThresholdWinsAndTiesKeepTheFirstMet) {
    const struct {
        const char* name;
        double start, end;
        std::vector<double> targets;
        double threshold;
        std::optional<double> offset;
    } cases[] = {
        {"nearest of two", 1.1, 3.1, {1, 3.25}, 0.16, 1 - 1.1},
        {"equal distances: the earlier target", 1.125, 3.125, {1, 3.25}, 0.16, -0.125},
        {"equal distances, later target first in the list", 1.125, 3.125, {3.25, 1}, 0.16, 0.125},
        {"one target: the start edge before the end edge", 1.875, 2.125, {2}, 0.16, 0.125},
        {"exactly at the threshold counts", 1.125, 3.125, {1}, 0.125, -0.125},
        {"just beyond does not", 1.125, 3.125, {1}, 0.124, std::nullopt},
        {"no targets", 1, 2, {}, 0.16, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snapOffset(c.start, c.end, c.targets, c.threshold), c.offset);
    }
    // One edge: the target itself; the earlier of two at equal distance (the playhead comes last).
    const std::vector<double> targets{1, 1.25};
    EXPECT_EQ(snapEdge(1.125, targets, 0.16), 1);
    EXPECT_EQ(snapEdge(1.2, targets, 0.16), 1.25);
    EXPECT_EQ(snapEdge(1.5, targets, 0.16), std::nullopt);
}

TEST(EditBoundsRule, NearestNeighboursBoundAResizeAndOverlapsTakeNoPart) {
    const auto ranges = rangesOf({{1, 0, 1}, {2, 2, 4}, {3, 3.5, 6}, {4, 7, 8}, {5, 9, 10}});
    // Segment 2 (2…4): 3 overlaps it and counts neither way.
    EXPECT_EQ(editBounds(ranges, editingId(2), 2, 4, 20), (SegmentEditBounds{1, 7}));
    EXPECT_EQ(editBounds(ranges, editingId(5), 9, 10, 20), (SegmentEditBounds{8, 20}));
    EXPECT_EQ(editBounds(rangesOf({{1, 5, 6}}), editingId(1), 5, 6, 20), (SegmentEditBounds{0, 20}));
    // The end bound is never closer than the shortest segment to the start bound.
    EXPECT_EQ(editBounds(rangesOf({{2, 3, 4}, {1, 4, 4.01}, {3, 4.01, 5}}), editingId(1), 4, 4.01, 20).maxEnd, 4 + 0.05);
}

TEST(NeighbourGapRule, ASegmentJumpsANeighbourOnceItsCentrePassesTheMidpoint) {
    const auto ranges = rangesOf({{1, 0, 1}, {2, 1.5, 2.5}, {3, 3, 6}, {4, 6.5, 8}});
    const struct { double start; NeighbourGap gap; } cases[] = {
        {-3, {0, 0}},         // before the first range
        {2, {1, 3}},          // centre 2.5: before 3's midpoint 4.5
        {4, {1, 3}},          // centre 4.5: on the midpoint, still before it
        {4.1, {6, 6.5}},      // past it: the gap after 3
        {9, {8, 20}},         // past every midpoint: up to the duration
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(neighbourGap(ranges, editingId(2), c.start, 1, 20), c.gap);
    }
    EXPECT_EQ(neighbourGap({}, editingId(2), 4, 1, 20), (NeighbourGap{0, 20}));
}

// ---- drags ----------------------------------------------------------------------------------------

namespace {

// What the editor hears from a drag.
struct EditorLog {
    std::vector<SegmentTimeRangeChange> singles;
    std::vector<std::vector<SegmentTimeRangeChange>> batches;
    std::vector<Uuid> selected;
    std::function<bool(const Uuid&, double, double)> accept = [](const Uuid&, double, double) { return true; };

    SegmentEditCallbacks callbacks() {
        return {[this](const Uuid& id, double start, double end) {
                    singles.push_back({id, start, end});
                    return accept(id, start, end);
                },
                [this](const std::vector<SegmentTimeRangeChange>& changes) { batches.push_back(changes); },
                [this](TrackType, const Uuid& id) { selected.push_back(id); }};
    }
};

// One track's drags at 50 pt/s (snapping within 0.16 s) on a 20-s video.
struct TrackDrag {
    std::vector<SegmentRange> ranges;
    SegmentDragContext context{20, 50, 15};
    EditorLog log;
    SegmentInteractionController drags{log.callbacks()};

    SegmentRange stored(uint8_t id) const {
        return *std::ranges::find(ranges, editingId(id), &SegmentRange::id);
    }
    // Moves the segment by `seconds` (one change) and gives its preview, still dragging.
    SegmentRange movedBy(uint8_t id, double seconds) {
        const SegmentRange s = stored(id);
        drags.moveChanged(s.id, TrackType::transform, s.start, s.end, ranges, seconds * context.pixelsPerSecond, context);
        return preview(id);
    }
    SegmentRange resizedBy(uint8_t id, SegmentInteractionMode mode, double seconds) {
        const SegmentRange s = stored(id);
        drags.resizeChanged(s.id, TrackType::transform, s.start, s.end, mode, ranges, seconds * context.pixelsPerSecond,
                            context);
        return preview(id);
    }
    SegmentRange preview(uint8_t id) const {
        const SegmentRange s = stored(id);
        return {s.id, drags.segmentDisplayStart(s.id, s.start), drags.segmentDisplayEnd(s.id, s.end)};
    }
};

void expectRange(const SegmentRange& actual, double start, double end) {
    EXPECT_DOUBLE_EQ(actual.start, start);
    EXPECT_DOUBLE_EQ(actual.end, end);
}

}  // namespace

TEST(SegmentMove, SnapsToTheNearerNeighbourEdgeWithinEightPoints) {
    TrackDrag drag{rangesOf({{1, 0, 1}, {3, 3.25, 4}, {2, 5, 7}})};
    expectRange(drag.movedBy(2, -3.9), 1, 3);           // start 0.1 s from 1's end
    expectRange(drag.movedBy(2, -3.8), 1.25, 3.25);     // end 0.05 s from 3's start, nearer than 0.2
    expectRange(drag.movedBy(2, -3.875), 1, 3);         // 0.125 s from both: the earlier target
    expectRange(drag.movedBy(2, -3.5), 1.25, 3.25);     // too far right for the gap: held in it
}

TEST(SegmentMove, ThePlayheadLosesToASegmentEdgeAtEqualDistance) {
    TrackDrag drag{rangesOf({{1, 0, 1}, {2, 5, 7}})};
    drag.context.currentTime = 1.25;
    expectRange(drag.movedBy(2, -3.875), 1, 3);
    drag.context.currentTime = 1.2;
    expectRange(drag.movedBy(2, -3.875), 1.2, 3.2);
    // A resized edge likewise.
    drag.drags.cancel();
    drag.context.currentTime = 1.25;
    expectRange(drag.resizedBy(2, SegmentInteractionMode::resizeStart, -3.875), 1, 7);
}

TEST(SegmentMove, StopsAtTheStartAndTheEndOfTheVideo) {
    TrackDrag drag{rangesOf({{2, 5, 7}, {4, 12, 13}})};
    expectRange(drag.movedBy(2, -100), 0, 2);
    expectRange(drag.movedBy(2, 100), 18, 20);   // past 4's midpoint: the gap up to the duration
}

TEST(SegmentMove, AJumpIntoATooNarrowGapIsRefusedAndTheBlockGoesBack) {
    // The editor's own track rule decides: a range overlapping another segment is refused.
    CameraTrack track = zoomTrack(100, {{1, 0, 1}, {2, 1.5, 2.5}, {3, 3, 6}, {4, 6.5, 8}});
    TrackDrag drag{rangesOf({{1, 0, 1}, {2, 1.5, 2.5}, {3, 3, 6}, {4, 6.5, 8}})};
    drag.log.accept = [&](const Uuid& id, double start, double end) {
        CameraSegment moved = *std::ranges::find(track.segments, id, &CameraSegment::id);
        moved.startTime = start;
        moved.endTime = end;
        return track.updateSegment(moved);
    };
    expectRange(drag.movedBy(2, 2.5), 3 - 1, 3);   // centre on 3's midpoint: still before it
    // Past the midpoint: held at the gap's start, reaching into 4.
    expectRange(drag.movedBy(2, 2.6), 6, 7);
    drag.drags.moveEnded(editingId(2), TrackType::transform);

    EXPECT_THAT(drag.log.singles, ElementsAre(SegmentTimeRangeChange{editingId(2), 6, 7}));
    EXPECT_EQ(track.segments[1].startTime, 1.5);   // refused
    EXPECT_FALSE(drag.drags.activeInteraction());
    expectRange(drag.preview(2), 1.5, 2.5);
    EXPECT_THAT(drag.log.selected, ElementsAre(editingId(2)));
}

TEST(SegmentResize, StopsShortOfTheOtherEdgeAndAtTheNeighbours) {
    TrackDrag drag{rangesOf({{1, 0, 1}, {2, 5, 7}, {4, 12, 13}})};
    expectRange(drag.resizedBy(2, SegmentInteractionMode::resizeStart, 100), 6.95, 7);
    expectRange(drag.resizedBy(2, SegmentInteractionMode::resizeStart, -100), 1, 7);
    expectRange(drag.resizedBy(2, SegmentInteractionMode::resizeEnd, -100), 5, 5.05);
    expectRange(drag.resizedBy(2, SegmentInteractionMode::resizeEnd, 100), 5, 12);

    TrackDrag alone{rangesOf({{2, 5, 7}})};
    expectRange(alone.resizedBy(2, SegmentInteractionMode::resizeStart, -100), 0, 7);
    expectRange(alone.resizedBy(2, SegmentInteractionMode::resizeEnd, 100), 5, 20);
}

TEST(SegmentDrag, EveryDragEndsInOneCommitEvenWhenNothingMoved) {
    TrackDrag drag{rangesOf({{1, 0, 1}, {2, 5, 7}})};
    // A press and release on an end zone.
    drag.resizedBy(2, SegmentInteractionMode::resizeEnd, 0);
    drag.drags.resizeEnded(editingId(2), TrackType::transform);
    EXPECT_THAT(drag.log.singles, ElementsAre(SegmentTimeRangeChange{editingId(2), 5, 7}));
    EXPECT_THAT(drag.log.selected, ElementsAre(editingId(2)));

    // A move that snapped back to where it started (to the playhead at its start).
    drag.context.currentTime = 5;
    drag.movedBy(2, 0.05);
    drag.drags.moveEnded(editingId(2), TrackType::transform);
    ASSERT_EQ(drag.log.singles.size(), 2u);
    EXPECT_DOUBLE_EQ(drag.log.singles[1].start, 5);
    EXPECT_DOUBLE_EQ(drag.log.singles[1].end, 7);

    // The end of another segment's drag commits nothing.
    drag.movedBy(2, 1);
    drag.drags.commitInteraction(editingId(1));
    EXPECT_EQ(drag.log.singles.size(), 2u);
    EXPECT_TRUE(drag.drags.isInteracting(editingId(2), SegmentInteractionMode::move));
}

TEST(SegmentDrag, ACancelledDragCommitsNothingAndLeavesNoPreview) {
    TrackDrag drag{rangesOf({{1, 0, 1}, {2, 5, 7}})};
    expectRange(drag.movedBy(2, 3), 8, 10);
    drag.drags.cancel();
    EXPECT_FALSE(drag.drags.activeInteraction());
    expectRange(drag.preview(2), 5, 7);
    drag.drags.commitInteraction(editingId(2));
    EXPECT_TRUE(drag.log.singles.empty());
    EXPECT_TRUE(drag.log.selected.empty());
}

TEST(SegmentDrag, ChangesThatCannotBeTurnedIntoSecondsAreIgnored) {
    TrackDrag drag{rangesOf({{2, 5, 7}})};
    drag.context.pixelsPerSecond = 0;
    drag.drags.moveChanged(editingId(2), TrackType::transform, 5, 7, drag.ranges, 10, drag.context);
    EXPECT_FALSE(drag.drags.activeInteraction());
    drag.context.pixelsPerSecond = 50;
    drag.drags.moveChanged(editingId(2), TrackType::transform, 5, 7, drag.ranges, std::nan(""), drag.context);
    EXPECT_FALSE(drag.drags.activeInteraction());
}

// ---- groups ---------------------------------------------------------------------------------------

namespace {

struct GroupDrag {
    Timeline timeline;
    SelectedSegmentIds selection;
    EditorLog log;
    SegmentInteractionController drags{log.callbacks()};

    SegmentDragContext context(double playhead = 15) const {
        return {timeline.duration(), 50, playhead, &timeline, &selection};
    }
    // The track holding a segment, its type as its row reports it, and its stored range.
    std::tuple<std::vector<SegmentRange>, TrackType, SegmentRange> find(uint8_t id) const {
        for (const AnySegmentTrack& track : timeline.tracks()) {
            const auto ranges = segmentRanges(track);
            const auto found = std::ranges::find(ranges, editingId(id), &SegmentRange::id);
            if (found != ranges.end()) return {ranges, segmentTrackType(track), *found};
        }
        throw std::logic_error("no such segment");
    }
    void move(uint8_t id, double seconds) {
        const auto [ranges, type, s] = find(id);
        drags.moveChanged(s.id, type, s.start, s.end, ranges, seconds * 50, context());
    }
    void end(uint8_t id) { drags.moveEnded(editingId(id), std::get<1>(find(id))); }
    SegmentRange preview(uint8_t id) const {
        const SegmentRange s = std::get<2>(find(id));
        return {s.id, drags.segmentDisplayStart(s.id, s.start), drags.segmentDisplayEnd(s.id, s.end)};
    }
};

}  // namespace

TEST(GroupMove, TheTightestMemberBoundsTheGroupEitherWay) {
    // A free second left of a and 0.2 s right of b.
    GroupDrag group{Timeline({AnySegmentTrack::camera(zoomTrack(100, {{10, 0.5, 1}, {1, 2, 3}, {2, 5, 6}, {11, 6.2, 7}}))}, 20),
                    selectionOf({1, 2})};
    group.move(1, 10);
    expectRange(group.preview(1), 2.2, 3.2);
    expectRange(group.preview(2), 5.2, 6.2);
    // Collected once: a change of the selection during the drag neither adds nor drops a member.
    group.selection = selectionOf({1, 10});
    group.move(1, -10);   // the group never jumps a neighbour
    expectRange(group.preview(1), 1, 2);
    expectRange(group.preview(2), 4, 5);
    expectRange(group.preview(10), 0.5, 1);
    group.end(1);

    ASSERT_EQ(group.log.batches.size(), 1u);
    EXPECT_THAT(group.log.batches[0], ElementsAre(SegmentTimeRangeChange{editingId(1), 1, 2},
                                                  SegmentTimeRangeChange{editingId(2), 4, 5}));
    EXPECT_TRUE(group.log.singles.empty());
    EXPECT_TRUE(group.log.selected.empty());   // the selection stays
}

TEST(GroupMove, EachMemberIsBoundedByTheFirstTrackOfItsType) {
    // The cursor member may go 0.5 s, the audio one 0.3 s; the member on the second audio track is
    // held by the first audio track's segment at 11.1 (its own track is empty there): 0.1 s.
    GroupDrag group{Timeline({AnySegmentTrack::cursor(cursorTrack(100, {{1, 2, 3}, {10, 3.5, 4}})),
                              AnySegmentTrack::audio(audioTrack(101, AudioSource::microphone, {{2, 5, 6}, {11, 6.3, 7}, {12, 11.1, 12}})),
                              AnySegmentTrack::audio(audioTrack(102, AudioSource::system, {{3, 10, 11}}))},
                             20),
                    selectionOf({1, 2})};
    group.move(1, 5);
    expectRange(group.preview(1), 2.3, 3.3);
    expectRange(group.preview(2), 5.3, 6.3);

    group.drags.cancel();
    group.selection = selectionOf({1, 2, 3});
    group.move(1, 5);
    expectRange(group.preview(1), 2.1, 3.1);
    expectRange(group.preview(3), 10.1, 11.1);
}

TEST(GroupMove, OnlyTheDraggedSegmentSnapsAndNeverPastTheGroupsBounds) {
    GroupDrag group{Timeline({AnySegmentTrack::camera(zoomTrack(100, {{1, 2, 3}, {10, 3.6, 5}})),
                              AnySegmentTrack::cursor(cursorTrack(101, {{2, 5, 6}, {11, 6.55, 7}}))},
                             20),
                    selectionOf({1, 2})};
    // b's end comes within 0.13 s of 6.55 but a companion does not snap.
    group.move(1, 0.42);
    expectRange(group.preview(1), 2.42, 3.42);
    expectRange(group.preview(2), 5.42, 6.42);
    // a's end would snap to 3.6, but b may go only 0.55 s: the group stops short of the target.
    group.move(1, 0.5);
    expectRange(group.preview(1), 2.55, 3.55);
    expectRange(group.preview(2), 5.55, 6.55);
}

TEST(GroupMove, ACompanionOnTheDraggedTrackIsATargetWhereItIsStored) {
    GroupDrag group{Timeline({AnySegmentTrack::camera(zoomTrack(100, {{1, 2, 3}, {2, 5, 6}, {10, 8, 9}}))}, 20),
                    selectionOf({1, 2})};
    group.move(1, 1.9);   // a's end 0.1 s from b's stored start
    expectRange(group.preview(1), 4, 5);
    expectRange(group.preview(2), 7, 8);
}

TEST(GroupMove, CutsAndCaptionsStayButADraggedCutTakesTheOthersAlong) {
    CaptionTrack captions{editingId(102), "Captions", true, CaptionLanguage::english,
                          {{editingId(3), 8, 9, "Dekho", "Look"}}};
    GroupDrag group{Timeline({AnySegmentTrack::cuts(cutTrack(100, {{1, 2, 3}})),
                              AnySegmentTrack::camera(zoomTrack(101, {{2, 5, 6}, {10, 6.5, 7}})),
                              AnySegmentTrack::captions(captions)},
                             20),
                    selectionOf({1, 2, 3})};
    // The cut's own bounds are 0 and the duration; the zoom member allows 0.5 s.
    group.move(1, 4);
    expectRange(group.preview(1), 2.5, 3.5);
    expectRange(group.preview(2), 5.5, 6.5);
    expectRange(group.preview(3), 8, 9);
    group.end(1);
    ASSERT_EQ(group.log.batches.size(), 1u);
    EXPECT_EQ(group.log.batches[0].size(), 2u);
    EXPECT_TRUE(group.log.selected.empty());

    // Dragging the zoom segment leaves the selected cut and caption where they are: the group is the
    // zoom segment alone, a single move in every respect.
    group.move(2, -1);
    expectRange(group.preview(1), 2, 3);
    group.end(2);
    EXPECT_EQ(group.log.singles.size(), 1u);
    EXPECT_THAT(group.log.selected, ElementsAre(editingId(2)));
}

TEST(GroupMove, AnUnselectedSegmentMovesAloneWhileOthersAreSelected) {
    GroupDrag group{Timeline({AnySegmentTrack::camera(zoomTrack(100, {{10, 0.5, 1}, {1, 2, 3}, {2, 5, 6}}))}, 20),
                    selectionOf({1, 2})};
    group.move(10, 0.25);
    EXPECT_TRUE(group.drags.activeInteraction()->companions.empty());
    expectRange(group.preview(1), 2, 3);
    group.end(10);
    EXPECT_EQ(group.log.singles.size(), 1u);
    EXPECT_THAT(group.log.selected, ElementsAre(editingId(10)));
}
