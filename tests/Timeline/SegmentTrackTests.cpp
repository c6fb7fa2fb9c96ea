#include "TimelineFixtures.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

RegionSegment region(uint8_t id, double start, double end) {
    return RegionSegment{testId(id), start, end, {}, RegionStyle::blur, 1};
}

KeystrokeSegment keystroke(uint8_t id, double start, double end) {
    return KeystrokeSegment{testId(id), start, end, "⌘K", {0.5, 0.1}, 0.1, 0.1};
}

template <class Segment> Segment movedTo(Segment segment, double start, double end) {
    segment.startTime = start;
    segment.endTime = end;
    return segment;
}

template <class Segment> std::vector<uint8_t> idsOf(const std::vector<Segment>& segments) {
    std::vector<uint8_t> ids;
    for (const auto& s : segments) ids.push_back(s.id.bytes[15]);
    return ids;
}

}  // namespace

TEST(SegmentTracks, CameraUpdateRefusesOverlapWithAnotherSegment) {
    const CameraSegment a = manualCamera(0, 2, 1), b = manualCamera(3, 5, 2);
    CameraTrack camera{testId(100), "Camera", true, {a, b}};
    const CameraTrack before = camera;
    EXPECT_FALSE(camera.updateSegment(movedTo(a, 0, 3.001)));
    EXPECT_FALSE(camera.updateSegment(manualCamera(6, 7, 9)));   // no segment has the id
    EXPECT_EQ(camera, before);

    EXPECT_TRUE(camera.updateSegment(movedTo(a, 0, 3)));       // touching is no overlap
    EXPECT_TRUE(camera.updateSegment(movedTo(b, 3.5, 5.5)));   // overlaps only its own old range
    EXPECT_TRUE(camera.updateSegment(movedTo(b, 7, 7)));       // camera segments have no minimum length
    EXPECT_EQ(camera.segments[1].startTime, 7);
}

TEST(SegmentTracks, CursorAndAudioUpdatesFollowTheSameOverlapRule) {
    CursorTrackV2 cursorTrack = CursorTrackV2::makeDefault();
    cursorTrack.segments = {cursor(0, 2, true, 1), cursor(2, 4, true, 2)};
    EXPECT_FALSE(cursorTrack.updateSegment(cursor(1, 3, true, 1)));
    EXPECT_TRUE(cursorTrack.updateSegment(cursor(0, 1.5, false, 1)));
    EXPECT_FALSE(cursorTrack.segments[0].visible);

    AudioTrack audioTrack = AudioTrack::make(testId(100), "Mic", true, AudioSource::microphone,
                                             {audio(2, 4, false, 2), audio(0, 2, false, 1)});
    EXPECT_EQ(idsOf(audioTrack.segments), (std::vector<uint8_t>{1, 2}));   // made sorted
    EXPECT_FALSE(audioTrack.updateSegment(audio(1, 3, true, 2)));
    EXPECT_TRUE(audioTrack.updateSegment(audio(2, 5, true, 2)));
}

TEST(SegmentTracks, KeystrokeOverlaysMayOverlapAndEqualStartsKeepTheirOrder) {
    KeystrokeTrackV2 keys{testId(100), "Keys", true, {keystroke(1, 1, 2), keystroke(2, 3, 4), keystroke(3, 5, 6)}};
    EXPECT_TRUE(keys.updateSegment(keystroke(3, 3, 4)));   // onto another overlay's range
    EXPECT_EQ(idsOf(keys.segments), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(keys.updateSegment(keystroke(1, 3, 4)));   // same start as both: stays first
    EXPECT_EQ(idsOf(keys.segments), (std::vector<uint8_t>{1, 2, 3}));

    const auto active = keys.activeSegments(3.5);
    EXPECT_EQ(active.size(), 3u);
    EXPECT_THAT(keys.activeSegments(4), IsEmpty());
}

TEST(SegmentTracks, UpdateMovingASegmentBeforeItsNeighboursResorts) {
    CameraTrack camera{testId(100), "Camera", true, {manualCamera(2, 3, 1), manualCamera(5, 6, 2)}};
    EXPECT_TRUE(camera.updateSegment(manualCamera(0, 1, 2)));
    EXPECT_EQ(idsOf(camera.segments), (std::vector<uint8_t>{2, 1}));
}

TEST(SegmentTracks, RegionSegmentsNeedPositiveLengthAndFreeRoom) {
    RegionTrack track = RegionTrack::make(testId(100), TrackType::mask);
    EXPECT_FALSE(track.addSegment(region(1, 2, 2)));
    EXPECT_TRUE(track.addSegment(region(1, 2, 4)));
    EXPECT_FALSE(track.addSegment(region(2, 3, 5)));
    EXPECT_TRUE(track.addSegment(region(2, 0, 2)));
    EXPECT_EQ(idsOf(track.segments), (std::vector<uint8_t>{2, 1}));
    EXPECT_FALSE(track.updateSegment(region(1, 3, 3)));
    EXPECT_FALSE(track.updateSegment(region(1, 1, 3)));
    EXPECT_TRUE(track.updateSegment(region(1, 2.5, 6)));
}

TEST(SegmentTracks, RemoveDropsEveryMatchAndNothingElse) {
    CameraTrack camera{testId(100), "Camera", true, {manualCamera(5, 6, 1), manualCamera(0, 1, 2)}};
    const CameraTrack before = camera;
    camera.removeSegment(testId(9));
    EXPECT_EQ(camera, before);
    camera.removeSegment(testId(1));
    EXPECT_EQ(idsOf(camera.segments), (std::vector<uint8_t>{2}));
}

TEST(SegmentTracks, ActiveSegmentEndsAtItsEndTime) {
    const CameraTrack camera{testId(100), "Camera", true, {manualCamera(0, 2, 1), manualCamera(2, 4, 2)}};
    EXPECT_EQ(camera.activeSegment(1.999)->id, testId(1));
    EXPECT_EQ(camera.activeSegment(2)->id, testId(2));
    EXPECT_EQ(camera.activeSegment(4), nullptr);
    EXPECT_EQ(camera.activeSegment(-0.1), nullptr);
}

TEST(SegmentTracks, NeighbouringManualCameraSegmentsSkipContinuousOnes) {
    const CameraTrack camera{testId(100), "Camera", true,
                             {manualCamera(0, 1, 1), continuousCamera(1, 2, 2), manualCamera(2, 3, 3),
                              continuousCamera(3, 4, 4), manualCamera(4, 5, 5)}};
    EXPECT_EQ(camera.previousManualSegment(testId(3))->id, testId(1));
    EXPECT_EQ(camera.nextManualSegment(testId(3))->id, testId(5));
    EXPECT_EQ(camera.previousManualSegment(testId(1)), nullptr);
    EXPECT_EQ(camera.nextManualSegment(testId(5)), nullptr);
    EXPECT_EQ(camera.previousManualSegment(testId(9)), nullptr);
    EXPECT_EQ(camera.nextManualSegment(testId(2))->id, testId(3));
}

TEST(SegmentTracks, WrapperKeepsItsCaseWhenEnabledChanges) {
    AnySegmentTrack highlight = AnySegmentTrack::highlight(RegionTrack::make(testId(7), TrackType::highlight));
    highlight.setEnabled(false);
    EXPECT_EQ(highlight.type(), TrackType::highlight);
    EXPECT_FALSE(highlight.isEnabled());
    EXPECT_EQ(highlight.id(), testId(7));
    // A mask and a highlight holding the same record are different tracks.
    const RegionTrack same = RegionTrack::make(testId(7), TrackType::mask, "R");
    EXPECT_NE(AnySegmentTrack::mask(same), AnySegmentTrack::highlight(same));
}

TEST(RegionSegment, BoxesAreNormalisedOnReadingOnly) {
    const struct {
        const char* box;
        Rect expected;
    } cases[] = {
        {"[[-0.2, 0.5], [0.5, 0.7]]", {{0, 0.5}, {0.3, 0.5}}},
        {"[[0.6, 0.2], [-0.4, 0.3]]", {{0.2, 0.2}, {0.4, 0.3}}},
        {"[[1.5, 0.2], [0.3, 0.3]]", {{0.99, 0.2}, {0.01, 0.3}}},
        {"[[0.5, 0.5], [0, 0]]", {{0.5, 0.5}, {0.01, 0.01}}},
        {"[[0.2, -3], [0.3, 1]]", {{0.2, 0}, {0.3, 0.01}}},   // wholly below: a strip at the edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        const std::string json = std::string(R"({"id":"00000000-0000-4000-8000-000000000001","startTime":0,
            "endTime":1,"style":"dim","strength":0.5,"boxes":[)") + c.box + "]}";
        const Rect box = readFromText(json, readRegionSegment).boxes.at(0);
        EXPECT_NEAR(box.origin.x, c.expected.origin.x, 1e-12);
        EXPECT_NEAR(box.origin.y, c.expected.origin.y, 1e-12);
        EXPECT_NEAR(box.size.width, c.expected.size.width, 1e-12);
        EXPECT_NEAR(box.size.height, c.expected.size.height, 1e-12);
    }
    const Rect notFinite = RegionSegment::clampedBox({{std::nan(""), 0.2}, {0.5, 0.5}});
    EXPECT_EQ(notFinite, (Rect{{0, 0.2}, {1, 0.5}}));

    RegionSegment held = region(1, 0, 1);
    held.boxes = {{{-1, 2}, {3, 4}}};
    held.strength = 1.7;
    const Json written = toJson(held);
    EXPECT_EQ(written["boxes"], Json::parse("[[[-1.0, 2.0], [3.0, 4.0]]]"));
    EXPECT_EQ(written["strength"], 1.7);
    EXPECT_EQ(readRegionSegment(JsonReader(written)).strength, 1);
    held.strength = -0.2;
    EXPECT_EQ(readRegionSegment(JsonReader(toJson(held))).strength, 0);
}

TEST(Segments, EqualityComparesEveryFieldIncludingTheId) {
    EXPECT_NE(cursor(0, 1, true, 1), cursor(0, 1, true, 2));
    CursorSegment springier = cursor(0, 1, true, 1);
    springier.clickFeedback.mouseUpSpring.response = 0.3;
    EXPECT_NE(springier, cursor(0, 1, true, 1));
    EXPECT_EQ(ClickFeedbackConfig{}.mouseUpSpring, EasingCurve::spring(0.92, 0.25));
    EXPECT_NE(std::hash<ClickFeedbackConfig>{}(ClickFeedbackConfig{}), std::hash<ClickFeedbackConfig>{}(springier.clickFeedback));

    EXPECT_THAT(kAllRegionStyles, ElementsAre(RegionStyle::blend, RegionStyle::blur, RegionStyle::pixelate,
                                              RegionStyle::dim, RegionStyle::blurOutside));
    EXPECT_EQ(regionStyleFromRawValue("blurOutside"), RegionStyle::blurOutside);
    EXPECT_EQ(regionStyleFromRawValue("bluroutside"), std::nullopt);

    const AudioSegment read = readFromText(R"({"id":"00000000-0000-4000-8000-000000000001","startTime":0,
        "endTime":1,"volume":0.5,"isMuted":true})", readAudioSegment);
    EXPECT_EQ(read.volume, 0.5f);
    EXPECT_TRUE(read.isMuted);
}
