#include "Generators/SegmentCamera/SegmentCameraGenerator.h"
#include "Generators/SegmentCamera/SegmentPlanner.h"

#include "CameraFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;

ShotPlan planAt(double start, double end, double zoom, NormalizedPoint centre) {
    return shotPlan(scene(start, end, Intent::clicking), zoom, centre);
}

RecordedInput pointerPath(std::vector<MousePositionData> samples) {
    RecordedInput input;
    input.durationSeconds = 20;
    input.pointerSamples = std::move(samples);
    return input;
}

TEST(SegmentPlanner, ScenesComeOnePerSpanFocusedOnTheElementOrThePointer) {
    IntentSpan onElement = span(0, 2, Intent::clicking, {0.3, 0.3});
    onElement.focusElement = element("AXButton", "Files", {{100, 200}, {80, 20}});
    onElement.contextChange = change(UIStateSample::ContextChange::Kind::modalOpened);
    const auto scenes = SegmentPlanner::scenesFromSpans({onElement, span(2, 3, Intent::idle, {0.6, 0.4})});
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_NE(scenes[0].id, scenes[1].id);
    EXPECT_EQ(scenes[0].contextChange, onElement.contextChange);
    ASSERT_EQ(scenes[0].focusRegions.size(), 1u);
    EXPECT_EQ(scenes[0].focusRegions[0].time, 1.0);
    EXPECT_EQ(scenes[0].focusRegions[0].region, (Rect{{100, 200}, {80, 20}}));
    EXPECT_FLOAT_EQ(scenes[0].focusRegions[0].confidence, 0.9f);
    ASSERT_NE(scenes[0].focusRegions[0].activeElement(), nullptr);
    const FocusRegion& cursor = scenes[1].focusRegions.at(0);
    EXPECT_TRUE(cursor.isCursorPosition());
    EXPECT_NEAR(cursor.region.midX(), 0.6, 1e-12);
    EXPECT_NEAR(cursor.region.size.width, 0.01, 1e-12);
    EXPECT_FLOAT_EQ(cursor.confidence, 0.7f);
}

TEST(SegmentPlanner, NeighbouringScenesOnOnePlaceMerge) {
    const auto at = [](double start, double end, NormalizedPoint p) {
        return scene(start, end, Intent::clicking, {cursorRegion(start, p, 0.01)});
    };
    CameraScene second = at(2.2, 3, {0.53, 0.5});
    second.contextChange = change(UIStateSample::ContextChange::Kind::expansion, 4);
    const CameraScene first = at(0, 2, {0.5, 0.5});

    const auto merged = SegmentPlanner::mergeScenes({first, second});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].id, first.id);
    EXPECT_EQ(merged[0].startTime, 0);
    EXPECT_EQ(merged[0].endTime, 3);
    EXPECT_EQ(merged[0].focusRegions.size(), 2u);
    EXPECT_EQ(merged[0].contextChange, second.contextChange);

    EXPECT_EQ(SegmentPlanner::mergeScenes({first, at(2.6, 3, {0.53, 0.5})}).size(), 2u);   // too late
    EXPECT_EQ(SegmentPlanner::mergeScenes({first, at(2.2, 3, {0.56, 0.5})}).size(), 2u);   // elsewhere
    EXPECT_EQ(SegmentPlanner::mergeScenes({first}), std::vector<CameraScene>{first});
}

TEST(SegmentPlanner, OneSceneIsOneHold) {
    const auto segments = SegmentPlanner::buildSegments({planAt(1, 4, 2.0, {0.9, 0.5})}, 1, nullptr);
    ASSERT_EQ(segments.size(), 1u);
    expectMove(moves(segments)[0], 1, 4, {2.0, {0.75, 0.5}}, {2.0, {0.75, 0.5}});   // clamped to the view
    EXPECT_TRUE(SegmentPlanner::buildSegments({}, 1, nullptr).empty());
}

TEST(SegmentPlanner, WithoutPointerDataEachSceneGlidesFromThePreviousFraming) {
    const auto segments = SegmentPlanner::buildSegments(
        {planAt(0, 2, 2.0, {0.4, 0.5}), planAt(2, 4, 1.5, {0.6, 0.5}), planAt(4, 6, 1.5, {0.6, 0.5})}, 1, nullptr);
    const auto m = moves(segments);
    ASSERT_EQ(m.size(), 3u);
    expectMove(m[1], 2, 4, {2.0, {0.4, 0.5}}, {1.5, {0.6, 0.5}});
    expectMove(m[2], 4, 6, {1.5, {0.6, 0.5}}, {1.5, {0.6, 0.5}});
}

TEST(SegmentPlanner, ATransitionLastsUntilThePointerArrives) {
    const std::vector<ShotPlan> plans{planAt(0, 2, 1.5, {0.4, 0.5}), planAt(2, 6, 1.5, {0.6, 0.5})};
    const TransformValue before{1.5, {0.4, 0.5}}, after{1.5, {0.6, 0.5}};
    const struct {
        std::vector<MousePositionData> path;
        double transition;
    } cases[] = {
        {glide(2, 2.5, {0.3, 0.5}, {0.55, 0.5}, 0.1), 0.5},         // within reach from 2.5 s on
        {{pointer(2.0, 0.3, 0.5), pointer(4.0, 0.6, 0.5)}, 0.8},   // 2 s in: at most 0.8
        {{pointer(2.05, 0.6, 0.5)}, 0.15},                          // at once: at least 0.15
        {{pointer(1.0, 0.6, 0.5), pointer(7.0, 0.6, 0.5)}, 0.2},    // never inside: the distance, read as seconds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        const RecordedInput input = pointerPath(c.path);
        const auto m = moves(SegmentPlanner::buildSegments(plans, 1, &input));
        ASSERT_EQ(m.size(), 3u);
        expectMove(m[1], 2, 2 + c.transition, before, after);
        expectMove(m[2], 2 + c.transition, 6, after, after);
    }

    // A small change needs no transition; a scene too short for a hold gets a single move.
    const RecordedInput input = pointerPath({pointer(2.0, 0.6, 0.5)});
    EXPECT_EQ(SegmentPlanner::buildSegments({planAt(0, 2, 1.5, {0.4, 0.5}), planAt(2, 6, 1.55, {0.43, 0.5})}, 1, &input).size(), 2u);
    const auto brief = moves(SegmentPlanner::buildSegments({plans[0], planAt(2, 2.2, 1.5, {0.6, 0.5})}, 1, &input));
    ASSERT_EQ(brief.size(), 2u);
    expectMove(brief[1], 2, 2.2, before, after);
}

TEST(SegmentPlanner, ZoomIntensityScalesTheZoomAboveOne) {
    const std::vector<ShotPlan> plans{planAt(0, 2, 2.0, {0.3, 0.7}), planAt(2, 4, 2.5, {0.8, 0.2})};
    for (const Move& m : moves(SegmentPlanner::buildSegments(plans, 0, nullptr))) {
        EXPECT_EQ(m.from, TransformValue{});
        EXPECT_EQ(m.to, TransformValue{});
    }
    const auto half = moves(SegmentPlanner::buildSegments(plans, 0.5, nullptr));
    EXPECT_EQ(half[0].to.zoom, 1.5);
    EXPECT_NEAR(half[0].to.center.x, 1.0 / 3, 1e-12);   // within the view at 1.5
    EXPECT_NEAR(half[0].to.center.y, 2.0 / 3, 1e-12);
    EXPECT_EQ(half[1].to.zoom, 1.75);
}

TEST(SegmentPlanner, OverlapsArePushedApartAndNothingIsLeftEmpty) {
    const auto segments = SegmentPlanner::buildSegments(
        {planAt(0, 3, 1.5, {0.5, 0.5}), planAt(2, 5, 1.5, {0.5, 0.5}), planAt(4, 4.5, 1.5, {0.5, 0.5})}, 1, nullptr);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1].startTime, 3);
    EXPECT_EQ(segments[1].endTime, 5);
    EXPECT_EQ(segments[2].startTime, 5);
    EXPECT_NEAR(segments[2].endTime, 5.01, 1e-12);
}

TEST(SegmentCameraGenerator, CursorSpeedIsTakenOverEachSegmentsFirstThreeTenths) {
    const RecordedInput input = pointerPath({pointer(0.9, 0.0, 0.0), pointer(1.0, 0.1, 0.5), pointer(1.2, 0.2, 0.5),
                                             pointer(1.3, 0.4, 0.5), pointer(1.5, 0.9, 0.5), pointer(5.0, 0.5, 0.5),
                                             pointer(5.0005, 0.6, 0.5)});
    const auto segment = [](double start, double end) {
        return CameraSegment{Uuid::random(), start, end, CameraSegmentKind::manual({}, {})};
    };
    const struct {
        CameraSegment segment;
        double speed;
    } cases[] = {
        {segment(1.0, 4.0), 1.0},    // 1.0 … 1.3: 0.3 over 0.3 s
        {segment(1.0, 1.2), 0.5},    // cut at the segment's end
        {segment(1.4, 2.0), 0.0},    // one sample
        {segment(5.0, 6.0), 0.0},    // two samples 0.5 ms apart
        {segment(8.0, 9.0), 0.0},    // none
    };
    std::vector<CameraSegment> segments;
    for (const auto& c : cases) segments.push_back(c.segment);
    const auto speeds = SegmentCameraGenerator::cursorSpeeds(segments, input);
    ASSERT_EQ(speeds.size(), segments.size());
    for (const auto& c : cases) EXPECT_NEAR(speeds.at(c.segment.id), c.speed, 1e-9) << c.segment.startTime;
}

TEST(SegmentCameraGenerator, TheSpringConfigurationComesFromTheRunSettings) {
    ContinuousCameraSettings settings;
    settings.positionDampingRatio = 0.7;
    settings.positionResponse = 0.4;
    settings.zoomDampingRatio = 1.1;
    settings.zoomResponse = 0.6;
    settings.tickRate = 30;
    settings.minZoom = 1.2;
    settings.maxZoom = 3;
    EXPECT_EQ(SegmentCameraGenerator::springConfig(settings), (SegmentSpringSimulator::Config{0.7, 0.4, 1.1, 0.6, 30, 1.2, 3}));
    EXPECT_EQ(SegmentCameraGenerator::springConfig({}), SegmentSpringSimulator::Config{});   // the editor's default
}

}  // namespace
}  // namespace vorlane
