// A take whose pointer stream holds one record far out of time order (a clock step, a damaged
// file) must still give a camera and a project that saves.

#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"

#include "Core/Json.h"
#include "Generators/SegmentCamera/SegmentCameraGenerator.h"
#include "Models/EventStreamAdapter.h"
#include "Project/VorlaneProject.h"

#include "SampleProject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlane {
namespace {

constexpr int64_t kStartMs = 1'000'000;
constexpr double kDuration = 20;

struct Take {
    std::vector<StrandMouseMoveEvent> moves;
    std::vector<StrandMouseClickEvent> clicks;
    std::vector<StrandKeystrokeEvent> keys;
    StrandRecordingMetadata metadata;
};

// A pointer sweeping the screen at 60 Hz with two clicks and some typing; the record at
// `strayIndex` is moved `strayOffsetMs` away in time, leaving its place in the file.
Take takeWithAStrayMove(std::size_t strayIndex, int64_t strayOffsetMs) {
    Take take;
    take.metadata.processTimeStartMs = kStartMs;
    take.metadata.processTimeEndMs = kStartMs + static_cast<int64_t>(kDuration * 1000);
    take.metadata.display.widthPx = 1920;
    take.metadata.display.heightPx = 1080;
    take.metadata.display.scaleFactor = 1;
    for (int i = 0; i <= kDuration * 60; ++i) {
        StrandMouseMoveEvent move;
        move.processTimeMs = kStartMs + i * 1000 / 60;
        move.x = 200 + 1500 * (0.5 + 0.5 * std::sin(i / 90.0));
        move.y = 150 + 800 * (0.5 + 0.5 * std::cos(i / 70.0));
        take.moves.push_back(move);
    }
    take.moves.at(strayIndex).processTimeMs += strayOffsetMs;
    for (int64_t at : {4000, 12000}) {
        for (const char* type : {"mouseDown", "mouseUp"}) {
            StrandMouseClickEvent click;
            click.type = type;
            click.processTimeMs = kStartMs + at + (type[5] == 'U' ? 80 : 0);
            click.x = 960;
            click.y = 540;
            click.button = "left";
            take.clicks.push_back(click);
        }
    }
    for (int i = 0; i < 20; ++i) {
        for (const char* type : {"keyDown", "keyUp"}) {
            StrandKeystrokeEvent key;
            key.type = type;
            key.processTimeMs = kStartMs + 7000 + i * 150 + (type[3] == 'U' ? 60 : 0);
            key.keyCode = 0;
            key.character = "a";
            take.keys.push_back(key);
        }
    }
    return take;
}

bool allFinite(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const auto& item : value)
            if (!allFinite(item)) return false;
    return true;
}

TEST(OutOfOrderTake, TheAdapterHandsOutSamplesInTimeOrderKeepingTheOrderOfEqualTimes) {
    Take take = takeWithAStrayMove(300, 400'000);
    take.moves.at(301).processTimeMs = take.moves.at(302).processTimeMs;   // a tie, in file order
    take.moves.at(301).x = 11;
    take.moves.at(302).x = 22;
    std::swap(take.clicks[0], take.clicks[1]);   // a release written before its press
    const EventStreamAdapter adapter(take.moves, take.clicks, take.keys, take.metadata, kDuration, 60);

    const auto& positions = adapter.positions();
    ASSERT_EQ(positions.size(), take.moves.size());
    for (std::size_t i = 1; i < positions.size(); ++i) ASSERT_LE(positions[i - 1].time, positions[i].time) << i;
    EXPECT_DOUBLE_EQ(positions.back().time, (take.moves.at(300).processTimeMs - kStartMs) / 1000.0);
    EXPECT_DOUBLE_EQ(positions.at(300).position.x, 11 / 1920.0);
    EXPECT_DOUBLE_EQ(positions.at(301).position.x, 22 / 1920.0);
    for (std::size_t i = 1; i < adapter.clicks().size(); ++i)
        EXPECT_LE(adapter.clicks()[i - 1].time, adapter.clicks()[i].time);
}

TEST(OutOfOrderTake, BothCamerasStayFiniteAndTheProjectSaves) {
    const struct {
        const char* name;
        std::size_t index;
        int64_t offsetMs;
    } cases[] = {
        {"five minutes late", 300, 300'000},
        {"an hour late", 600, 3'600'000},
        {"five minutes early", 900, -300'000},
        {"the first record late", 0, 400'000},
        {"the second record five minutes early", 1, -300'000},
        {"the last record early", 1200, -300'000},
        {"an hour early", 600, -3'600'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Take take = takeWithAStrayMove(c.index, c.offsetMs);
        const EventStreamAdapter adapter(take.moves, take.clicks, take.keys, take.metadata, kDuration, 60);
        const ContinuousCameraSettings settings;
        for (const bool continuous : {true, false}) {
            const GeneratedTimeline result =
                continuous ? ContinuousCameraGenerator::generate(adapter, {}, {}, {1920, 1080}, settings)
                           : SegmentCameraGenerator::generate(adapter, {}, {}, {1920, 1080}, settings);
            EXPECT_FALSE(result.cameraTrack.segments.empty());
            EXPECT_TRUE(allFinite(toJson(result.cameraTrack)));
            for (const auto& [id, speed] : result.cursorSpeeds) EXPECT_TRUE(std::isfinite(speed));

            VorlaneProject project = fixtures::sampleProject(2, 0);
            project.timeline.setTracks({AnySegmentTrack::camera(result.cameraTrack)});
            std::string saved;
            EXPECT_NO_THROW(saved = project.encodeToJSON(project.modifiedAt));
            EXPECT_FALSE(saved.empty());
        }
    }
}

}  // namespace
}  // namespace vorlane
