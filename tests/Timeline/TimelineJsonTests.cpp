#include "TimelineFixtures.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// One track of every kind, with every optional member set and every nested value in use.
Timeline everyKindOfTrack() {
    CameraTrack camera{testId(1), "Camera", true, {continuousCamera(0, 2, 10), manualCamera(2, 4, 11)}};
    CursorSegment cursorSegment = cursor(0, 10, true, 12);
    cursorSegment.style = CursorStyle::iBeam;
    cursorSegment.clickFeedback.mouseUpSpring = EasingCurve::cubicBezier(0.42, 0, 0.58, 1);
    SpringCursorConfig spring{0.8, 0.1, false, 3.0, 0.5};
    CursorTrackV2 cursorTrack = CursorTrackV2::make(testId(2), "Cursor", false, false, spring, 1.75, {cursorSegment});
    KeystrokeTrackV2 keys{testId(3), "Keys", true, {KeystrokeSegment{testId(13), 1, 2, "⇧⌘2", {0.5, 0.1}, 0.15, 0.2}}};
    AudioTrack mic = AudioTrack::make(testId(4), "Mic", true, AudioSource::microphone,
                                      {AudioSegment{testId(14), 0, 10, 0.1f, true}});
    RegionSegment box{testId(15), 1, 3, {{{0.1, 0.2}, {0.3, 0.4}}, {{0.5, 0.5}, {0.2, 0.2}}}, RegionStyle::pixelate, 0.6};
    RegionSegment glow{testId(16), 4, 5, {{{0, 0}, {1, 1}}}, RegionStyle::blurOutside, 1};
    CutTrack cuts{testId(7), "Cuts", true, {cut(6, 7, CutReason::filler, 17), cut(8, 9, CutReason::pause, 18)}};
    CaptionTrack captionTrack{testId(8), "Captions", true, CaptionLanguage::english,
                              {CaptionSegment{testId(19), 0, 1.5, "Namaste dosto", "Hello friends"}}};
    Timeline timeline({AnySegmentTrack::camera(camera), AnySegmentTrack::cursor(cursorTrack),
                       AnySegmentTrack::keystroke(keys), AnySegmentTrack::audio(mic),
                       AnySegmentTrack::mask(RegionTrack::make(testId(5), TrackType::mask, "Masks", true, {box})),
                       AnySegmentTrack::highlight(RegionTrack::make(testId(6), TrackType::highlight, "Glow", true, {glow})),
                       AnySegmentTrack::cuts(cuts), AnySegmentTrack::captions(captionTrack)},
                      10);
    timeline.setTrimStart(0.5);
    timeline.setTrimEnd(9.5);
    timeline.setZoomMode(ZoomMode::pressAndHold);
    timeline.setSpeed(1.3);
    return timeline;
}

Timeline roundTrip(const Timeline& timeline) {
    return readFromText(json::dumpPretty(toJson(timeline)), readTimeline);
}

}  // namespace

TEST(TimelineJson, EveryKindOfTrackRoundTripsToAnEqualValue) {
    const Timeline original = everyKindOfTrack();
    const Timeline read = roundTrip(original);
    EXPECT_EQ(read, original);
    EXPECT_EQ(toJson(read), toJson(original));
    // The wrapper names each case by its TrackType raw value.
    const Json written = toJson(original);
    std::vector<std::string> types;
    for (const auto& track : written["tracks"]) types.push_back(track["type"]);
    EXPECT_EQ(types, (std::vector<std::string>{"transform", "cursor", "keystroke", "audio", "mask", "highlight",
                                               "cuts", "captions"}));
    EXPECT_EQ(written["tracks"][0]["data"]["segments"][1]["kind"]["type"], "manual");
    EXPECT_EQ(written["tracks"][3]["data"]["segments"][0]["volume"], 0.1);   // float written by its short text
}

TEST(TimelineJson, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
    const Timeline bare = readFromText(R"({"tracks":[],"duration":10,"trimStart":0})", readTimeline);
    EXPECT_EQ(bare.trimEnd(), std::nullopt);
    EXPECT_EQ(bare.zoomMode(), std::nullopt);
    EXPECT_EQ(bare.speed(), std::nullopt);
    const Json written = toJson(bare);
    EXPECT_EQ(written, Json::parse(R"({"tracks":[],"duration":10.0,"trimStart":0.0})"));

    const Timeline nulls = readFromText(
        R"({"tracks":[],"duration":10,"trimStart":0,"trimEnd":null,"zoomMode":null,"speed":null,"other":1})",
        readTimeline);
    EXPECT_EQ(nulls, bare);
}

// Each case breaks one value of a valid document; the error must name the path of that value.
TEST(TimelineJson, RefusesMalformedValuesNamingTheKeyPath) {
    const Json valid = toJson(everyKindOfTrack());
    ASSERT_NO_THROW(readTimeline(JsonReader(valid)));

    const auto remove = std::optional<Json>{};
    const struct {
        const char* pointer;
        std::optional<Json> value;   // nullopt removes the key
        const char* complaint;
    } cases[] = {
        {"/tracks", remove, "tracks: missing"},
        {"/duration", remove, "duration: missing"},
        {"/trimStart", remove, "trimStart: missing"},
        {"/duration", "10", "duration: expected a number, found string"},
        {"/speed", true, "speed: expected a number, found boolean"},
        {"/zoomMode", "zoom", "zoomMode: unknown value \"zoom\""},
        {"/tracks/0/type", "camera", "tracks[0].type: unknown value \"camera\""},
        {"/tracks/0/data", remove, "tracks[0].data: missing"},
        {"/tracks/0/data/segments/0/kind/type", "zoom", "tracks[0].data.segments[0].kind.type: unknown value"},
        {"/tracks/0/data/segments/1/kind/endTransform/center/y", remove,
         "tracks[0].data.segments[1].kind.endTransform.center.y: missing"},
        {"/tracks/0/data/segments/1/transitionToNext", Json{{"duration", 0.3}},
         "tracks[0].data.segments[1].transitionToNext.easing: missing"},
        {"/tracks/0/data/segments/1/kind/interpolation", 3,
         "tracks[0].data.segments[1].kind.interpolation: expected an object"},
        {"/tracks/0/data/segments/0/id", "not-an-id", "tracks[0].data.segments[0].id: not a UUID"},
        {"/tracks/1/data/useSmoothCursor", remove, "tracks[1].data.useSmoothCursor: missing"},
        {"/tracks/1/data/springConfig/adaptiveResponse", 1, "tracks[1].data.springConfig.adaptiveResponse: expected a boolean"},
        {"/tracks/1/data/segments/0/clickFeedback", remove, "tracks[1].data.segments[0].clickFeedback: missing"},
        {"/tracks/1/data/segments/0/clickFeedback/mouseUpSpring/p2y", remove,
         "tracks[1].data.segments[0].clickFeedback.mouseUpSpring.p2y: missing"},
        {"/tracks/1/data/segments/0/style", "ibeam", "tracks[1].data.segments[0].style: unknown value"},
        {"/tracks/2/data/segments/0/position", Json::array({0.5, 0.1}), "tracks[2].data.segments[0].position: expected an object"},
        {"/tracks/3/data/audioSource", "mic", "tracks[3].data.audioSource: unknown value"},
        {"/tracks/3/data/segments/0/volume", true, "tracks[3].data.segments[0].volume: expected a number"},
        {"/tracks/4/data/kind", "overlay", "tracks[4].data.kind: unknown value"},
        {"/tracks/4/data/segments/0/style", "bluroutside", "tracks[4].data.segments[0].style: unknown value"},
        {"/tracks/4/data/segments/0/boxes/1", Json::array({Json::array({0, 0}), Json::array({1})}),
         "tracks[4].data.segments[0].boxes[1][1]: expected two elements"},
        {"/tracks/6/data/isEnabled", remove, "tracks[6].data.isEnabled: missing"},
        {"/tracks/6/data/segments/1/reason", "Manual", "tracks[6].data.segments[1].reason: unknown value"},
        {"/tracks/7/data/isEnabled", remove, "tracks[7].data.isEnabled: missing"},
        {"/tracks/7/data/language", "french", "tracks[7].data.language: unknown value"},
        {"/tracks/7/data/segments/0/english", remove, "tracks[7].data.segments[0].english: missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        Json broken = valid;
        const Json::json_pointer pointer(c.pointer);
        if (c.value)
            broken[pointer] = *c.value;
        else
            broken[pointer.parent_pointer()].erase(pointer.back());
        EXPECT_THAT([&] { readTimeline(JsonReader(broken)); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
}

TEST(TimelineJson, RefusesNumbersThatAreNotFinite) {
    // Text cannot hold NaN or infinity, but a literal too large for a double would overflow to one.
    EXPECT_THAT([] { readFromText(R"({"tracks":[],"duration":1e999,"trimStart":0})", readTimeline); },
                ThrowsMessage<JsonError>(HasSubstr("1e999")));
    // Values built in memory are checked by the reader itself.
    for (const char* key : {"duration", "trimStart", "trimEnd", "speed"}) {
        SCOPED_TRACE(key);
        Json document = Json::parse(R"({"tracks":[],"duration":10,"trimStart":0})");
        document[key] = std::numeric_limits<double>::infinity();
        EXPECT_THAT([&] { readTimeline(JsonReader(document)); },
                    ThrowsMessage<JsonError>(HasSubstr(std::string(key) + ": expected a finite number")));
    }
    Json cuts = toJson(CutTrack{testId(1), "Cuts", true, {cut(1, 2, CutReason::manual, 2)}});
    cuts["segments"][0]["endTime"] = std::nan("");
    EXPECT_THAT([&] { readCutTrack(JsonReader(cuts)); },
                ThrowsMessage<JsonError>(HasSubstr("segments[0].endTime: expected a finite number")));
}

TEST(TimelineJson, LegacyTransitionKeysAreReadAndNeverWritten) {
    const Json plain = toJson(everyKindOfTrack());
    Json legacy = plain;
    const Json transition = {{"duration", 0.3}, {"easing", {{"type", "spring"}, {"dampingRatio", 1}, {"response", 0.4}}}};
    legacy["tracks"][0]["data"]["segments"][0]["transitionToNext"] = transition;
    legacy["tracks"][0]["data"]["segments"][1]["transitionToNext"] = nullptr;
    legacy["tracks"][0]["data"]["segments"][1]["kind"]["interpolation"] = {{"type", "easeInOut"}};
    legacy["tracks"][1]["data"]["segments"][0]["transitionToNext"] = transition;

    const Timeline read = readTimeline(JsonReader(legacy));
    EXPECT_EQ(read, everyKindOfTrack());
    EXPECT_EQ(toJson(read), plain);
}

TEST(TimelineJson, CursorTrackDefaultsAndSortingOnRead) {
    const CursorTrackV2 track = readFromText(R"({"id":"00000000-0000-4000-8000-000000000001","name":"Cursor",
        "isEnabled":true,"useSmoothCursor":true,"springConfig":null,"segments":[
        {"id":"00000000-0000-4000-8000-000000000003","startTime":5,"endTime":6,"style":"arrow","visible":true,
         "scale":2.5,"clickFeedback":{"mouseDownScale":0.75,"mouseDownDuration":0.1,"mouseUpDuration":0.25,
         "mouseUpSpring":{"type":"linear"}}},
        {"id":"00000000-0000-4000-8000-000000000002","startTime":1,"endTime":2,"style":"contextMenu",
         "visible":false,"scale":1,"clickFeedback":{"mouseDownScale":0.5,"mouseDownDuration":0,
         "mouseUpDuration":0,"mouseUpSpring":{"type":"bounce"}}}]})",
                                             readCursorTrackV2);
    EXPECT_EQ(track.springConfig, SpringCursorConfig{});
    EXPECT_EQ(track.scale, 2.5);
    ASSERT_EQ(track.segments.size(), 2u);
    EXPECT_EQ(track.segments[0].id, testId(2));   // sorted by start
    EXPECT_EQ(track.segments[0].clickFeedback.mouseUpSpring, EasingCurve::linear());   // unknown curve name
    const Json written = toJson(track);
    EXPECT_EQ(written["scale"], 2.5);
    EXPECT_EQ(written["springConfig"], toJson(SpringCursorConfig{}));
}

TEST(TimelineJson, CameraAndCutTracksKeepTheirStoredOrder) {
    CameraTrack camera{testId(1), "Camera", true, {manualCamera(5, 6, 2), continuousCamera(1, 2, 3)}};
    const CameraTrack readCamera = readFromText(toJson(camera).dump(), readCameraTrack);
    EXPECT_EQ(readCamera, camera);

    CutTrack cuts{testId(1), "Cuts", true, {cut(5, 6, CutReason::manual, 2), cut(1, 7, CutReason::pause, 3)}};
    EXPECT_EQ(readFromText(toJson(cuts).dump(), readCutTrack), cuts);
}

TEST(TimelineJson, TrackWrapperTypeChoosesTheCase) {
    Json wrapper = toJson(AnySegmentTrack::highlight(RegionTrack::make(testId(1), TrackType::highlight)));
    wrapper["type"] = "mask";
    const AnySegmentTrack read = readAnySegmentTrack(JsonReader(wrapper));
    EXPECT_EQ(read.type(), TrackType::mask);
    EXPECT_EQ(read.region()->kind, TrackType::highlight);
    EXPECT_EQ(toJson(read), wrapper);
}

TEST(TimelineJson, EmptyContinuousPathReadsAsAnEmptyPath) {
    const CameraSegment segment = readFromText(
        R"({"id":"00000000-0000-4000-8000-000000000001","startTime":0,"endTime":1,
            "kind":{"type":"continuous","transforms":[]}})",
        readCameraSegment);
    ASSERT_NE(segment.kind.asContinuous(), nullptr);
    EXPECT_TRUE(segment.kind.asContinuous()->transforms.empty());
}
