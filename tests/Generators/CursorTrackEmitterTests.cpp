#include "Generators/SmartGeneration/Emission/CursorTrackEmitter.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(CursorTrackEmitter, OneSmoothedArrowOverTheTake) {
    const CursorTrackV2 track = CursorTrackEmitter::makeTrack(12.5, {.cursorScale = 2.0}, sequentialUuidSource());
    EXPECT_EQ(track.name, "Cursor (Smart V2)");
    EXPECT_TRUE(track.isEnabled);
    EXPECT_TRUE(track.useSmoothCursor);
    EXPECT_EQ(track.springConfig, (SpringCursorConfig{0.9, 0.06, true, 4.0, 0.4}));
    EXPECT_EQ(track.scale, 2.0);
    ASSERT_EQ(track.segments.size(), 1u);
    const CursorSegment& segment = track.segments[0];
    EXPECT_EQ(segment.startTime, 0);
    EXPECT_EQ(segment.endTime, 12.5);
    EXPECT_EQ(segment.style, CursorStyle::arrow);
    EXPECT_TRUE(segment.visible);
    EXPECT_EQ(segment.scale, 2.5);
    EXPECT_EQ(segment.clickFeedback, (ClickFeedbackConfig{0.75, 0.1, 0.25, EasingCurve::spring(0.92, 0.25)}));
    EXPECT_NE(segment.id, track.id);
}

TEST(CursorTrackEmitter, NoLengthGivesAnEmptyTrackAtTheDefaultScale) {
    for (const double duration : {0.0, -3.0}) {
        SCOPED_TRACE(duration);
        const CursorTrackV2 track = CursorTrackEmitter::makeTrack(duration, {.cursorScale = 4.0});
        EXPECT_TRUE(track.segments.empty());
        EXPECT_EQ(track.scale, 2.5);
        EXPECT_EQ(track.name, "Cursor (Smart V2)");
        EXPECT_TRUE(track.useSmoothCursor);
    }
}

TEST(CursorTrackEmitter, EveryCallMakesNewIdentifiers) {
    const CursorTrackV2 a = CursorTrackEmitter::makeTrack(5, {});
    const CursorTrackV2 b = CursorTrackEmitter::makeTrack(5, {});
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.segments.at(0).id, b.segments.at(0).id);
}

}  // namespace
}  // namespace vorlane
