// Whole camera runs, continuous and segment-based, on recorded takes: the tracks keep their
// invariants on a synthetic take, and one scripted take pins the sampled camera path.

#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"
#include "Generators/SegmentCamera/SegmentCameraGenerator.h"
#include "Generators/SegmentCamera/SegmentSpringSimulator.h"

#include "CameraFixtures.h"
#include "SyntheticTakeSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;

constexpr double kBoundarySlack = 0.03;   // how far the continuous camera may stand outside the view range

void expectInsideView(const TransformValue& view, double slack, double time) {
    const double h = view.zoom > 1 ? 0.5 / view.zoom : 0.5;
    ASSERT_GE(view.center.x, h - slack - 1e-12) << time;
    ASSERT_LE(view.center.x, 1 - h + slack + 1e-12) << time;
    ASSERT_GE(view.center.y, h - slack - 1e-12) << time;
    ASSERT_LE(view.center.y, 1 - h + slack + 1e-12) << time;
}

class CameraPipelineOnASyntheticTake : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SyntheticTakeOptions options;
        options.durationSeconds = 120;
        options.seed = 11;
        take = new SyntheticTakeSource(options);
    }
    static void TearDownTestSuite() {
        delete take;
        take = nullptr;
    }
    static SyntheticTakeSource* take;
};
SyntheticTakeSource* CameraPipelineOnASyntheticTake::take = nullptr;

TEST_F(CameraPipelineOnASyntheticTake, TheContinuousCameraSamplesEveryTickWithinTheLimits) {
    const ContinuousCameraSettings settings;
    const GeneratedTimeline result =
        ContinuousCameraGenerator::generate(*take, take->uiStateSamples(), {}, take->pixelSize(), settings);

    ASSERT_EQ(result.cameraTrack.segments.size(), 1u);
    const CameraSegment& segment = result.cameraTrack.segments[0];
    const auto& samples = segment.kind.asContinuous()->transforms;
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(std::floor(120 * settings.tickRate)) + 1);
    EXPECT_EQ(segment.startTime, 0);
    EXPECT_EQ(segment.endTime, samples.back().time);
    EXPECT_NEAR(samples.back().time, 120, 1e-6);

    double zoomed = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TimedTransform& s = samples[i];
        if (i > 0) {
            ASSERT_GT(s.time, samples[i - 1].time);
        }
        ASSERT_GE(s.transform.zoom, settings.minZoom) << s.time;
        ASSERT_LE(s.transform.zoom, settings.maxZoom) << s.time;
        expectInsideView(s.transform, kBoundarySlack, s.time);
        if (s.transform.zoom > 1.2) zoomed += 1;
    }
    EXPECT_GT(zoomed / static_cast<double>(samples.size()), 0.2);   // a busy take is not filmed wide throughout

    EXPECT_EQ(result.cursorTrack.segments.size(), 1u);
    EXPECT_FALSE(result.keystrokeTrack.segments.empty());
    EXPECT_TRUE(result.cursorSpeeds.empty());
    EXPECT_FALSE(result.springConfig);
}

TEST_F(CameraPipelineOnASyntheticTake, TheSegmentCameraPlansAChainThatTheSpringsReplay) {
    const ContinuousCameraSettings settings;
    const GeneratedTimeline result =
        SegmentCameraGenerator::generate(*take, take->uiStateSamples(), {}, take->pixelSize(), settings);
    const std::vector<CameraSegment>& segments = result.cameraTrack.segments;
    EXPECT_EQ(result.cameraTrack.name, "Camera (Segment)");
    ASSERT_GT(segments.size(), 10u);
    ASSERT_EQ(result.springConfig, SegmentCameraGenerator::springConfig(settings));
    ASSERT_EQ(result.cursorSpeeds.size(), segments.size());

    for (std::size_t i = 0; i < segments.size(); ++i) {
        const CameraSegment& s = segments[i];
        ASSERT_TRUE(s.kind.isManual());
        ASSERT_LT(s.startTime, s.endTime);
        if (i > 0) {
            ASSERT_GE(s.startTime, segments[i - 1].endTime);
        }
        for (const TransformValue& view : {s.kind.asManual()->startTransform, s.kind.asManual()->endTransform}) {
            ASSERT_GE(view.zoom, settings.minZoom);
            ASSERT_LE(view.zoom, settings.maxZoom);
            expectInsideView(view, 0, s.startTime);
        }
        ASSERT_TRUE(result.cursorSpeeds.contains(s.id));
        ASSERT_GE(result.cursorSpeeds.at(s.id), 0);
    }

    const auto replayed = SegmentSpringSimulator::simulate(segments, *result.springConfig, result.cursorSpeeds);
    ASSERT_EQ(replayed.size(), segments.size());
    for (std::size_t i = 0; i < replayed.size(); ++i) {
        const CameraSegment& s = replayed[i];
        ASSERT_EQ(s.id, segments[i].id);
        const auto& samples = s.kind.asContinuous()->transforms;
        const double ticks = (s.endTime - s.startTime) * result.springConfig->tickRate;
        ASSERT_LE(std::abs(static_cast<double>(samples.size()) - 1 - ticks), 1.0) << s.startTime;
        ASSERT_EQ(samples.front().time, s.startTime);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const TimedTransform& sample = samples[k];
            if (k > 0) {
            ASSERT_GT(sample.time, samples[k - 1].time);
        }
            ASSERT_LE(sample.time, s.endTime);
            if (i > 0 || k > 0) {   // the opening sample is the track's first view as planned
                ASSERT_GE(sample.transform.zoom, settings.minZoom);
                ASSERT_LE(sample.transform.zoom, settings.maxZoom);
            }
            expectInsideView(sample.transform, 0, sample.time);
        }
    }
}

// ---- golden -------------------------------------------------------------------------------------

// A fixed take written out by hand, so that the golden moves only when the pipeline does: the pointer
// travels between targets, clicks on buttons, drags, types into a text area with its caret reported,
// and rests.
RecordedInput scriptedTake(std::vector<UIStateSample>& uiStates) {
    RecordedInput take;
    take.durationSeconds = 24;
    const double step = 1.0 / 120;
    take.pointerSamples = glide(0, 1.5, {0.5, 0.5}, {0.5, 0.5}, step) + glide(1.5 + step, 2.5, {0.5, 0.5}, {0.2, 0.7}, step) +
                          glide(2.5 + step, 5, {0.2, 0.7}, {0.21, 0.7}, step) + glide(5 + step, 6, {0.21, 0.7}, {0.7, 0.3}, step) +
                          glide(6 + step, 7.5, {0.7, 0.3}, {0.8, 0.45}, step) + glide(7.5 + step, 12, {0.8, 0.45}, {0.8, 0.45}, step) +
                          glide(12 + step, 13, {0.8, 0.45}, {0.35, 0.25}, step) + glide(13 + step, 24, {0.35, 0.25}, {0.36, 0.26}, step);

    UIElementInfo button = element("AXButton", "Files", {{500, 300}, {120, 40}});
    take.clickEvents = {ClickEventData{2.8, {0.2, 0.7}, ClickEventData::ClickType::leftDown, "org.gnome.Nautilus", button},
                        ClickEventData{2.9, {0.2, 0.7}, ClickEventData::ClickType::leftUp, "org.gnome.Nautilus", std::nullopt},
                        ClickEventData{4.0, {0.21, 0.7}, ClickEventData::ClickType::leftDown, "org.gnome.Nautilus", button},
                        ClickEventData{4.1, {0.21, 0.7}, ClickEventData::ClickType::leftUp, "org.gnome.Nautilus", std::nullopt},
                        ClickEventData{6.0, {0.7, 0.3}, ClickEventData::ClickType::leftDown, std::nullopt, std::nullopt},
                        ClickEventData{7.5, {0.8, 0.45}, ClickEventData::ClickType::leftUp, std::nullopt, std::nullopt},
                        ClickEventData{8.0, {0.8, 0.45}, ClickEventData::ClickType::leftDown, "org.gnome.TextEditor", std::nullopt},
                        ClickEventData{8.1, {0.8, 0.45}, ClickEventData::ClickType::leftUp, "org.gnome.TextEditor", std::nullopt}};
    take.drags = {DragEventData{6.0, 7.5, {0.7, 0.3}, {0.8, 0.45}, DragEventData::DragType::move}};
    const char* text = "hello world";
    double t = 8.6;
    for (const char* c = text; *c; ++c, t += 0.18) {
        take.keyEvents.push_back(keyDown(t, static_cast<uint16_t>(*c), std::string(1, *c)));
        take.keyEvents.push_back(keyUp(t + 0.07, static_cast<uint16_t>(*c)));
    }
    take.keyEvents.push_back(keyDown(14.0, 1, "s", KeyboardEventData::ModifierFlags{KeyboardEventData::ModifierFlags::command}));
    take.keyEvents.push_back(keyUp(14.1, 1));

    const UIElementInfo textArea = element("AXTextArea", "Text Editor", {{1400, 700}, {600, 300}});
    for (int second = 0; second < 24; ++second) {
        const bool typing = second >= 8 && second <= 10;
        uiStates.push_back(uiSample(second, typing ? std::optional(textArea) : std::nullopt, {0.5, 0.5},
                                    typing ? std::optional(Rect{{1520 + 30.0 * (second - 8), 1080}, {2, 20}}) : std::nullopt));
    }
    return take;
}

// FNV-1a over every sample's time, zoom and centre, each rounded to 1e-9 so the sum does not hang on
// the last bit of a libm result.
uint64_t checksum(const std::vector<TimedTransform>& samples, uint64_t hash = 1469598103934665603ull) {
    const auto mix = [&hash](double value) {
        const auto rounded = static_cast<uint64_t>(std::llround(value * 1e9));
        for (int i = 0; i < 8; ++i) {
            hash ^= (rounded >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (const TimedTransform& s : samples) {
        mix(s.time);
        mix(s.transform.zoom);
        mix(s.transform.center.x);
        mix(s.transform.center.y);
    }
    return hash;
}

TEST(CameraPipelineGolden, TheScriptedTakeGivesTheRecordedCameraPaths) {
    std::vector<UIStateSample> uiStates;
    const RecordedInput take = scriptedTake(uiStates);
    const ContinuousCameraSettings settings;
    const Size screen{2880, 1800};

    const GeneratedTimeline continuous = ContinuousCameraGenerator::generate(take, uiStates, {}, screen, settings);
    const auto& path = continuous.cameraTrack.segments.at(0).kind.asContinuous()->transforms;

    const GeneratedTimeline planned = SegmentCameraGenerator::generate(take, uiStates, {}, screen, settings);
    const auto replayed =
        SegmentSpringSimulator::simulate(planned.cameraTrack.segments, *planned.springConfig, planned.cursorSpeeds);
    uint64_t segmentHash = checksum({});
    std::size_t segmentSamples = 0;
    for (const CameraSegment& segment : replayed) {
        segmentHash = checksum(segment.kind.asContinuous()->transforms, segmentHash);
        segmentSamples += segment.kind.asContinuous()->transforms.size();
    }

    // A change here means the camera moves differently: check the new path, then record the printed
    // figures.
    std::printf("continuous: %zu samples, checksum %llu; segments: %zu, %zu samples, checksum %llu\n", path.size(),
                static_cast<unsigned long long>(checksum(path)), replayed.size(), segmentSamples,
                static_cast<unsigned long long>(segmentHash));
    EXPECT_EQ(path.size(), 1441u);
    EXPECT_EQ(checksum(path), 9428215422949761082ull);
    EXPECT_EQ(replayed.size(), 13u);
    EXPECT_EQ(segmentSamples, 1453u);
    EXPECT_EQ(segmentHash, 5411868184223858265ull);
}

}  // namespace
}  // namespace vorlane
