#include "TimelineFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
const std::vector<TimeRange> kNone;
}

TEST(TimelineOutputTime, CutWithDoubleSpeedMapsOutputToSource) {
    Timeline timeline = timelineWithCuts(10, {cut(2, 4)});
    timeline.setSpeed(2);

    EXPECT_EQ(timeline.keptRanges(), (std::vector<TimeRange>{{0, 2}, {4, 10}}));
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 4);
    const struct { double output, source; } cases[] = {
        {1, 4},     // the joint belongs to the later range
        {0.5, 1},
        {2, 6},
        {10, 10},   // past the end: the end of the last kept range
        {-3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_DOUBLE_EQ(timeline.sourceTime(c.output), c.source);
    }
}

TEST(TimelineOutputTime, OutputFramesFollowTheOneTimeRule) {
    Timeline timeline = timelineWithCuts(10, {cut(2, 3)});
    EXPECT_EQ(timeline.outputFrameCount(30), 270);
    EXPECT_DOUBLE_EQ(timeline.sourceTimeOfOutputFrame(60, 30), 3);   // the frame after the cut
    EXPECT_DOUBLE_EQ(timeline.sourceTimeOfOutputFrame(59, 30), 59 / 30.0);
    timeline.setSpeed(2);
    EXPECT_EQ(timeline.outputFrameCount(30), 135);
    EXPECT_EQ(timeline.outputFrameCount(0), 0);

    // 0.7 s × 30 is 20.999999999999996 in doubles: truncating the product would lose a frame.
    Timeline short_ = timelineWithCuts(0.7, {});
    EXPECT_EQ(short_.outputFrameCount(30), 21);
}

TEST(TimelineOutputTime, CutsAreClippedToTheSourceAndTheTrimWindow) {
    const struct {
        const char* name;
        std::vector<CutSegment> cuts;
        double trimStart;
        std::optional<double> trimEnd;
        std::vector<TimeRange> allCuts, cuts_, kept;
    } cases[] = {
        {"before zero", {cut(-1, 1)}, 0, {}, {{0, 1}}, {{0, 1}}, {{1, 10}}},
        {"past the end", {cut(9, 12)}, 0, {}, {{9, 10}}, {{9, 10}}, {{0, 9}}},
        {"empty cut", {cut(3, 3)}, 0, {}, {}, {}, {{0, 10}}},
        {"trim end past duration", {}, 0, 20, {}, {}, {{0, 10}}},
        {"negative trim start", {}, -2, {}, {}, {}, {{0, 10}}},
        {"cut across the window start", {cut(1, 3)}, 2, 8, {{1, 3}}, {{2, 3}}, {{3, 8}}},
        {"cut touching the window end", {cut(8, 9)}, 0, 8, {{8, 9}}, {}, {{0, 8}}},
        {"window inside a cut", {cut(1, 9)}, 2, 8, {{1, 9}}, {{2, 8}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline timeline = timelineWithCuts(10, c.cuts);
        timeline.setTrimStart(c.trimStart);
        timeline.setTrimEnd(c.trimEnd);
        EXPECT_EQ(timeline.allCutRanges(), c.allCuts);
        EXPECT_EQ(timeline.cutRanges(), c.cuts_);
        EXPECT_EQ(timeline.keptRanges(), c.kept);
    }
}

TEST(TimelineOutputTime, EffectiveSpeedIsClampedWhereItIsRead) {
    const struct { std::optional<double> stored; double effective; } cases[] = {
        {std::nullopt, 1}, {0.5, 1}, {1, 1}, {1.5, 1.5}, {2, 2}, {3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        Timeline timeline({}, 10);
        timeline.setSpeed(c.stored);
        EXPECT_EQ(timeline.speed(), c.stored);   // stored unchanged
        EXPECT_DOUBLE_EQ(timeline.effectiveSpeed(), c.effective);
        EXPECT_DOUBLE_EQ(timeline.outputDuration(), 10 / c.effective);
    }
    EXPECT_THAT(Timeline::speeds, ElementsAre(1.0, 1.2, 1.3, 1.5, 2.0));
}

TEST(TimelineOutputTime, DegenerateTrimWindowKeepsNothingAndMapsToTheWindowStart) {
    const struct { double trimStart; std::optional<double> trimEnd; double windowStart; } cases[] = {
        {5, 3, 5},                 // end before start
        {5, 5, 5},                 // empty window
        {12, std::nullopt, 10},    // start past the duration
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trimStart);
        Timeline timeline = timelineWithCuts(10, {cut(1, 2)});
        timeline.setTrimStart(c.trimStart);
        timeline.setTrimEnd(c.trimEnd);
        EXPECT_THAT(timeline.keptRanges(), IsEmpty());
        EXPECT_EQ(timeline.outputDuration(), 0);
        EXPECT_EQ(timeline.sourceTime(3), c.windowStart);
    }
}

TEST(TimelineOutputTime, DisabledCutTrackRemovesNothing) {
    Timeline timeline = timelineWithCuts(10, {cut(2, 4)});
    timeline.setTrimEnd(8);
    timeline.setSpeed(1.5);
    timeline.editTrack(0, [](AnySegmentTrack& track) { track.setEnabled(false); });
    EXPECT_THAT(timeline.allCutRanges(), IsEmpty());
    EXPECT_THAT(timeline.cutRanges(), IsEmpty());
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 8 / 1.5);
}

// A cut track read from a file may be out of order or overlapping. It is held as stored, but what it
// removes is computed from a sorted, merged copy: otherwise an export keeps content the user cut.
TEST(TimelineOutputTime, UnsortedAndOverlappingCutsStillRemoveEverythingTheyName) {
    const std::vector<CutSegment> stored = {cut(5, 6, CutReason::manual, 1), cut(1, 3, CutReason::filler, 2),
                                            cut(2, 4, CutReason::pause, 3), cut(3.5, 3.7, CutReason::pause, 4)};
    const Timeline timeline = timelineWithCuts(10, stored);

    EXPECT_EQ(timeline.cuts()->segments, stored);
    EXPECT_EQ(timeline.allCutRanges(), (std::vector<TimeRange>{{1, 4}, {5, 6}}));
    EXPECT_EQ(timeline.keptRanges(), (std::vector<TimeRange>{{0, 1}, {4, 5}, {6, 10}}));
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 6);
    EXPECT_DOUBLE_EQ(timeline.sourceTime(1.5), 4.5);
    EXPECT_DOUBLE_EQ(timeline.sourceTime(2.5), 6.5);
}

// The binary search against the plain walk of the kept ranges, over random unsorted cut lists.
TEST(TimelineOutputTime, SourceTimeAgreesWithAWalkOverTheKeptRanges) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(-5, 105);
    std::uniform_real_distribution<double> length(0.01, 6);
    for (int round = 0; round < 50; ++round) {
        std::vector<CutSegment> cuts;
        for (int i = 0; i < 30; ++i) {
            const double start = position(random);
            cuts.push_back(cut(start, start + length(random)));
        }
        Timeline timeline = timelineWithCuts(100, cuts);
        timeline.setTrimStart(position(random) / 10);
        timeline.setTrimEnd(100 - position(random) / 10);
        timeline.setSpeed(1.3);

        // The kept and cut ranges tile the window exactly, and no kept time lies inside any cut.
        const auto& kept = timeline.keptRanges();
        for (const auto& range : kept) {
            for (const auto& c : cuts)
                EXPECT_FALSE(range.lower < c.endTime && c.startTime < range.upper)
                    << range.lower << "…" << range.upper << " overlaps a cut";
        }
        for (double output = -1; output < timeline.outputDuration() + 2; output += 0.37) {
            double remaining = std::max(output, 0.0) * 1.3;
            double expected = kept.empty() ? std::max(0.0, timeline.trimStart()) : kept.back().upper;
            for (const auto& range : kept) {
                if (remaining < range.length()) {
                    expected = range.lower + remaining;
                    break;
                }
                remaining -= range.length();
            }
            ASSERT_NEAR(timeline.sourceTime(output), expected, 1e-9) << "round " << round << " output " << output;
        }
    }
}

TEST(TimelineOutputTime, TimeTablesFollowEveryChangeOfTheirInputs) {
    Timeline timeline = timelineWithCuts(10, {cut(2, 4, CutReason::manual, 1)});
    ASSERT_DOUBLE_EQ(timeline.outputDuration(), 8);

    const bool moved = timeline.editTrack(0, [](AnySegmentTrack& track) {
        return track.cuts()->update(cut(2, 6, CutReason::manual, 1));
    });
    ASSERT_TRUE(moved);
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 6);

    timeline.setDuration(20);
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 16);
    timeline.setTrimStart(1);
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 15);
    timeline.setCutTrack(CutTrack::make());
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 19);
    EXPECT_EQ(timeline.trackCount(), 1u);   // replaced in place
    timeline.removeTrack(0);
    timeline.appendTrack(AnySegmentTrack::cuts(CutTrack::make({cut(0, 10)})));
    EXPECT_DOUBLE_EQ(timeline.outputDuration(), 10);
}
