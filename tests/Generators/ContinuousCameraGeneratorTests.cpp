#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"

#include "CameraFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
namespace Generator = ContinuousCameraGenerator;

TimedTransform sample(double time, double zoom, NormalizedPoint centre) { return {time, {zoom, centre}}; }

TEST(ContinuousCameraGenerator, ARecordingWithoutPointerSamplesStillGetsItsTracks) {
    RecordedInput input;
    input.durationSeconds = 5;
    input.keyEvents = {keyDown(1, 1, "s", KeyboardEventData::ModifierFlags{KeyboardEventData::ModifierFlags::command})};
    const GeneratedTimeline result = Generator::generate(input, {}, {}, {2880, 1800}, {});
    EXPECT_EQ(result.cameraTrack.name, "Zoom");
    EXPECT_TRUE(result.cameraTrack.isEnabled);
    EXPECT_TRUE(result.cameraTrack.segments.empty());
    EXPECT_EQ(result.cursorTrack.segments.size(), 1u);
    EXPECT_EQ(result.keystrokeTrack.segments.size(), 1u);
    EXPECT_TRUE(result.cursorSpeeds.empty());
    EXPECT_FALSE(result.springConfig.has_value());
}

TEST(ContinuousCameraGenerator, ZoomIntensityScalesTheZoomAboveOne) {
    const std::vector<TimedTransform> samples{sample(0, 1.0, {0.5, 0.5}), sample(1, 1.5, {0.2, 0.7}),
                                              sample(2, 2.5, {0.5, 0.4})};
    EXPECT_EQ(Generator::applyZoomIntensity(samples, 1.0005), samples);

    for (const TimedTransform& flat : Generator::applyZoomIntensity(samples, 0))
        EXPECT_EQ(flat.transform, TransformValue{});

    const auto doubled = Generator::applyZoomIntensity(samples, 2);
    EXPECT_EQ(doubled[0].transform.zoom, 1.0);
    EXPECT_EQ(doubled[1].time, 1);
    EXPECT_EQ(doubled[1].transform, (TransformValue{2.0, {0.25, 0.7}}));   // kept within the view at 2
    EXPECT_EQ(doubled[2].transform.zoom, 4.0);
    EXPECT_TRUE(Generator::applyZoomIntensity({}, 2).empty());
}

TEST(ContinuousCameraGenerator, TheDisplayTrackHoldsOneSegmentOverItsSamples) {
    const UuidSource ids = sequentialUuidSource();
    const struct {
        std::vector<TimedTransform> samples;
        double duration;
        double start;
        double end;
    } cases[] = {
        {{sample(0, 1, {0.5, 0.5})}, 12.3, 0, 12.3},                                 // one sample at 0: the duration
        {{sample(0, 1, {0.5, 0.5}), sample(12.0, 2, {0.4, 0.4})}, 12.3, 0, 12.0},    // the last sample's time
        {{sample(5, 1, {0.5, 0.5})}, 12.3, 5, 5.001},                               // at least 1 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        const CameraTrack track = Generator::createDisplayTrack(c.samples, c.duration, ids);
        EXPECT_EQ(track.name, "Zoom");
        ASSERT_EQ(track.segments.size(), 1u);
        EXPECT_NE(track.segments[0].id, track.id);
        EXPECT_EQ(track.segments[0].startTime, c.start);
        EXPECT_NEAR(track.segments[0].endTime, c.end, 1e-12);
        ASSERT_NE(track.segments[0].kind.asContinuous(), nullptr);
        EXPECT_EQ(track.segments[0].kind.asContinuous()->transforms, c.samples);
    }
    EXPECT_TRUE(Generator::createDisplayTrack({}, 10, ids).segments.empty());
}

}  // namespace
}  // namespace vorlane
