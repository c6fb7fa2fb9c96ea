#include "TimelineFixtures.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {
constexpr auto kFiller = CutReason::filler;
constexpr auto kPause = CutReason::pause;
constexpr auto kManual = CutReason::manual;
}  // namespace

TEST(CutTrack, MergeSortsAndFusesOverlappingOrTouchingCuts) {
    const struct {
        const char* name;
        std::vector<CutSegment> input;
        std::vector<CutSegment> merged;
    } cases[] = {
        {"touching cuts fuse", {cut(0, 1, kFiller, 1), cut(1, 2, kFiller, 2)}, {cut(0, 2, kFiller, 1)}},
        {"a kManual part makes the group kManual", {cut(0, 5, kFiller, 1), cut(1, 2, kManual, 2)}, {cut(0, 5, kManual, 1)}},
        {"kManual first stays kManual", {cut(0, 1, kManual, 1), cut(0.5, 3, kPause, 2)}, {cut(0, 3, kManual, 1)}},
        {"the earliest reason wins otherwise", {cut(0, 2, kFiller, 1), cut(1, 3, kPause, 2)}, {cut(0, 3, kFiller, 1)}},
        {"equal starts keep input order", {cut(2, 3, kFiller, 1), cut(2, 5, kFiller, 2)}, {cut(2, 5, kFiller, 1)}},
        {"equal starts, other order", {cut(2, 5, kFiller, 2), cut(2, 3, kFiller, 1)}, {cut(2, 5, kFiller, 2)}},
        {"unsorted input", {cut(5, 6, kFiller, 1), cut(1, 2, kPause, 2)}, {cut(1, 2, kPause, 2), cut(5, 6, kFiller, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutTrack::merged(c.input), c.merged);
    }
    const CutTrack made = CutTrack::make({cut(3, 4, kPause, 1), cut(0, 1, kPause, 2)});
    EXPECT_EQ(made.name, "Cuts");
    EXPECT_TRUE(made.isEnabled);
    EXPECT_EQ(made.segments, (std::vector{cut(0, 1, kPause, 2), cut(3, 4, kPause, 1)}));
}

TEST(CutTrack, UpdateRefusesShortCutsAndUnknownIds) {
    CutTrack track = CutTrack::make({cut(1, 2, kManual, 1), cut(4, 5, kManual, 2)});
    const CutTrack before = track;
    EXPECT_FALSE(track.update(cut(1, 1.049, kManual, 1)));
    EXPECT_FALSE(track.update(cut(1, 3, kManual, 9)));
    EXPECT_FALSE(track.update(cut(3, 2, kManual, 1)));
    EXPECT_EQ(track, before);
    EXPECT_TRUE(track.update(cut(1.00, 1.05, kManual, 1)));   // exactly the minimum length
    EXPECT_EQ(track.segments.front().endTime, 1.05);
}

TEST(CutTrack, UpdateMovingOverANeighbourFusesIntoIt) {
    CutTrack track = CutTrack::make({cut(0, 1, kFiller, 1), cut(4, 5, kFiller, 2)});
    EXPECT_TRUE(track.update(cut(0.5, 1.5, kFiller, 2)));
    EXPECT_EQ(track.segments, (std::vector{cut(0, 1.5, kFiller, 1)}));
}

TEST(CutTrack, ReplaceDetectedKeepsManualCutsOnly) {
    CutTrack track = CutTrack::make({cut(0, 1, kManual, 1), cut(2, 3, kFiller, 2), cut(5, 6, kPause, 3)});
    track.replaceDetected({});
    EXPECT_EQ(track.segments, (std::vector{cut(0, 1, kManual, 1)}));

    track.replaceDetected({cut(4, 4.01, kPause, 4), cut(0.5, 2, kPause, 5), cut(7, 8, kFiller, 6)});
    EXPECT_EQ(track.segments, (std::vector{cut(0, 2, kManual, 1), cut(7, 8, kFiller, 6)}));
}

TEST(CutTrack, RemoveDropsEveryCutWithTheId) {
    CutTrack track{testId(1), "Cuts", true, {cut(0, 1, kManual, 1), cut(2, 3, kManual, 2), cut(4, 5, kManual, 1)}};
    const CutTrack before = track;
    track.remove(testId(9));
    EXPECT_EQ(track, before);
    track.remove(testId(1));
    EXPECT_EQ(track.segments, (std::vector{cut(2, 3, kManual, 2)}));
}

TEST(CutTrack, ReadTrackStaysAsStoredUntilItsNextUpdate) {
    CutTrack stored{testId(1), "Cuts", true, {cut(5, 6, kFiller, 1), cut(1, 3, kFiller, 2), cut(2, 4, kPause, 3)}};
    CutTrack read = readFromText(toJson(stored).dump(), readCutTrack);
    EXPECT_EQ(read, stored);
    EXPECT_TRUE(read.update(cut(5, 7, kFiller, 1)));
    EXPECT_EQ(read.segments, (std::vector{cut(1, 4, kFiller, 2), cut(5, 7, kFiller, 1)}));
}
