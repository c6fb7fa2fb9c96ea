// The generators on a realistic take: a synthetic three minutes written to the event-stream texts and
// read back through the adapter, as a project on disk would be.

#include "Generators/ActionZoomPlanner.h"
#include "Generators/HoldZoomPlanner.h"
#include "Generators/SmartGeneration/Analysis/IntentClassifier.h"
#include "Generators/SmartGeneration/Emission/KeystrokeTrackEmitter.h"
#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"
#include "Models/EventStreamAdapter.h"
#include "Models/EventStreamEncoder.h"
#include "support/SyntheticTake.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorlane {
namespace {

struct LoadedTake {
    std::unique_ptr<EventStreamAdapter> recorded;
    std::vector<UIStateSample> uiStates;
};

LoadedTake loadSyntheticTake(double seconds, uint32_t seed) {
    SyntheticTakeOptions options;
    options.durationSeconds = seconds;
    options.seed = seed;
    const MouseRecording recording = makeSyntheticTake(options);
    const EventStreamEncoder encoder(recording, syntheticCaptureMeta(options), std::chrono::system_clock::now(), 5000,
                                     "tests");
    const StrandRecordingMetadata metadata = encoder.metadata();
    LoadedTake take;
    take.recorded = std::make_unique<EventStreamAdapter>(
        parseMouseMoveStream(encoder.mouseMovesText()), parseMouseClickStream(encoder.mouseClicksText()),
        parseKeystrokeStream(encoder.keystrokesText()), metadata, recording.recordingDuration, 60);
    take.uiStates = uiStateSamples(parseUIStateStream(encoder.uiStatesText()), metadata, sequentialUuidSource());
    return take;
}

// Planned camera segments: ordered, inside the take, and continuous while the view stays zoomed.
void expectWellFormedCamera(const std::vector<CameraSegment>& segments, double duration) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(segments[i].startTime, segments[i].endTime);
        EXPECT_GE(segments[i].startTime, 0);
        EXPECT_LE(segments[i].endTime, duration);
        ASSERT_TRUE(segments[i].kind.isManual());
        if (i == 0) continue;
        EXPECT_LE(segments[i - 1].endTime, segments[i].startTime);
        if (segments[i - 1].endTime == segments[i].startTime) {
            EXPECT_EQ(segments[i - 1].kind.asManual()->endTransform, segments[i].kind.asManual()->startTransform);
        }
    }
}

TEST(GeneratorsOnASyntheticTake, EveryStageKeepsItsPromises) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const LoadedTake take = loadSyntheticTake(180, seed);
        const MouseDataSource& recorded = *take.recorded;
        const double duration = recorded.duration();
        ASSERT_FALSE(recorded.clicks().empty());
        ASSERT_FALSE(recorded.keyboardEvents().empty());

        std::vector<double> keyDowns;
        for (const KeyboardEventData& key : recorded.keyboardEvents())
            if (key.eventType == KeyboardEventData::EventType::keyDown) keyDowns.push_back(key.time);
        const std::vector<TimeRange> cuts{{20, 25}, {60, 61}, {59, 62}, {150, 150.5}};
        const auto automatic =
            ActionZoomPlanner::segments(recorded.clicks(), keyDowns, recorded.positions(), cuts, duration);
        EXPECT_FALSE(automatic.empty());
        expectWellFormedCamera(automatic, duration);
        expectWellFormedCamera(HoldZoomPlanner::segments(recorded.clicks(), recorded.positions(), duration), duration);

        const SmoothedMouseDataSource smoothed(recorded, std::nullopt, 0.2);
        const EventTimeline timeline = EventTimeline::build(smoothed, take.uiStates);
        EXPECT_EQ(timeline, EventTimeline::build(smoothed, take.uiStates));
        EXPECT_TRUE(std::is_sorted(timeline.events().begin(), timeline.events().end(),
                                   [](const UnifiedEvent& a, const UnifiedEvent& b) { return a.time < b.time; }));

        const auto spans = IntentClassifier::classify(timeline, take.uiStates, IntentClassificationSettings{});
        ASSERT_FALSE(spans.empty());
        EXPECT_LE(spans.front().startTime, 0.01);
        EXPECT_GE(spans.back().endTime, duration - 0.01);
        for (std::size_t i = 1; i < spans.size(); ++i) {
            EXPECT_GE(spans[i].startTime, spans[i - 1].endTime) << i;
            EXPECT_LE(spans[i].startTime - spans[i - 1].endTime, 0.01 + 1e-12) << i;
        }

        const KeystrokeTrackV2 keys = KeystrokeTrackEmitter::makeTrack(timeline, duration, {.shortcutsOnly = false});
        EXPECT_FALSE(keys.segments.empty());
        for (std::size_t i = 0; i < keys.segments.size(); ++i) {
            EXPECT_FALSE(keys.segments[i].displayText.empty());
            if (i > 0) {
                EXPECT_GE(keys.segments[i].startTime - keys.segments[i - 1].startTime, 0.05);
            }
        }
    }
}

}  // namespace
}  // namespace vorlane
