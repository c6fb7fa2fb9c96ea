#include "Generators/SmartGeneration/GeneratedTimeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorlane {
namespace {

TEST(GeneratedTimeline, AResultHoldingANonFiniteNumberIsRefusedNamingWhere) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const UuidSource ids = sequentialUuidSource();
    auto withCamera = [&](TransformValue start) {
        GeneratedTimeline result;
        result.cameraTrack = CameraTrack{ids(), "Zoom", true, {}};
        result.cameraTrack.segments.push_back(
            {ids(), 0, 1, CameraSegmentKind::continuous({{0, {1, {0.5, 0.5}}}, {0.5, start}})});
        return result;
    };
    EXPECT_NO_THROW(requireFiniteValues(withCamera({2, {0.25, 0.75}})));
    try {
        requireFiniteValues(withCamera({2, {nan, 0.75}}));
        ADD_FAILURE() << "a NaN centre was accepted";
    } catch (const GenerationError& error) {
        EXPECT_NE(std::string(error.what()).find("cameraTrack"), std::string::npos) << std::string(error.what());
        EXPECT_FALSE(error.userDescription().empty());
    }
    EXPECT_THROW(requireFiniteValues(withCamera({inf, {0.5, 0.5}})), GenerationError);

    GeneratedTimeline speeds = withCamera({1, {0.5, 0.5}});
    speeds.cursorSpeeds[ids()] = inf;
    EXPECT_THROW(requireFiniteValues(speeds), GenerationError);

    GeneratedTimeline springs = withCamera({1, {0.5, 0.5}});
    springs.springConfig = SegmentSpringSimulator::Config{};
    EXPECT_NO_THROW(requireFiniteValues(springs));
    springs.springConfig->zoomResponse = nan;
    EXPECT_THROW(requireFiniteValues(springs), GenerationError);
}

}  // namespace
}  // namespace vorlane
