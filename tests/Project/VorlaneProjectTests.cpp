#include "Project/VorlaneProject.h"

#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Project/SampleProject.h"

#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace vorlane;
using fixtures::sampleProject;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

const Timestamp kLater = *parseIsoDate("2025-06-01T12:00:00Z");

VorlaneProject readBack(const std::string& bytes, const std::filesystem::path& package) {
    VorlaneProject project = readVorlaneProject(bytes);
    project.media.resolveURLs(package);
    return project;
}

}  // namespace

TEST(ProjectJson, EveryOptionalMemberPresentAbsentOrNullRoundTrips) {
    const VorlaneProject full = sampleProject();
    const std::string bytes = full.encodeToJSON(kLater);
    VorlaneProject expected = full;
    expected.modifiedAt = kLater;
    EXPECT_EQ(readBack(bytes, "/home/user/Videos/Demo.vorlane"), expected);
    EXPECT_EQ(full.modifiedAt, *parseIsoDate("2025-03-04T10:20:30Z"));   // encoding changed nothing

    const VorlaneProject bare = sampleProject(6, 3, false);
    const Json bareJson = Json::parse(bare.encodeToJSON(kLater));
    for (const char* key : {"frameAnalysisCache", "interop", "generationSettings", "voiceOver"})
        EXPECT_FALSE(bareJson.contains(key)) << key;   // left out, not null
    expected = bare;
    expected.modifiedAt = kLater;
    EXPECT_EQ(readBack(bareJson.dump(), "/home/user/Videos/Demo.vorlane"), expected);

    Json nulls = bareJson;
    for (const char* key : {"frameAnalysisCache", "interop", "generationSettings", "voiceOver"}) nulls[key] = nullptr;
    EXPECT_EQ(readBack(nulls.dump(), "/home/user/Videos/Demo.vorlane"), expected);

    // Written pretty-printed with sorted keys; the dates in whole seconds.
    EXPECT_EQ(bytes.substr(0, 4), "{\n  ");
    EXPECT_LT(bytes.find("\"captureMeta\""), bytes.find("\"createdAt\""));
    EXPECT_NE(bytes.find("\"modifiedAt\": \"2025-06-01T12:00:00Z\""), std::string::npos);
}

TEST(ProjectJson, RequiredKeysAndPresentMembersMustRead) {
    const Json good = Json::parse(sampleProject().encodeToJSON(kLater));
    const struct {
        const char* key;
        Json value;   // null erases the key
        const char* complaint;
    } cases[] = {
        {"frameAnalysisVersion", nullptr, "frameAnalysisVersion: missing"},
        {"captureMeta", nullptr, "captureMeta: missing"},
        {"renderSettings", nullptr, "renderSettings: missing"},
        {"id", "not-a-uuid", "id"},
        {"createdAt", "2025-03-04T10:20:30.5Z", "createdAt"},
        {"version", "5", "version: expected an integer"},
        {"voiceOver", Json::object(), "voiceOver.mode: missing"},
        {"interop", Json::parse(R"({"sourceKind":"x"})"), "interop"},
        {"generationSettings", Json::parse(R"({"mode":"continuous"})"), "generationSettings"},
        {"frameAnalysisCache", Json::parse(R"([{"time":1}])"), "frameAnalysisCache[0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Json doc = good;
        if (c.value.is_null()) doc.erase(c.key);
        else doc[c.key] = c.value;
        EXPECT_THAT([&] { readVorlaneProject(doc.dump()); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
    Json older = good;
    older["version"] = 4;   // read here; the package loader refuses it
    older["someFutureKey"] = {1, 2, 3};
    EXPECT_EQ(readVorlaneProject(older.dump()).version, 4);
}

TEST(ProjectJson, ReadsAFileWrittenInAnotherEncodersStyle) {
    // Escaped slashes, whole numbers without ".0", " : " separators, keys in declaration order.
    const char* text = R"({
  "id" : "6F9619FF-8B86-D011-B42D-00C04FC964FF",
  "version" : 5,
  "name" : "Imported \/ demo",
  "createdAt" : "2025-03-04T10:20:30Z",
  "modifiedAt" : "2025-03-04T10:25:00Z",
  "media" : {
    "videoPath" : "recording\/recording.mov",
    "mouseDataPath" : "recording\/recording.mouse.json",
    "webcamPath" : "recording\/recording_camera.mov",
    "webcamStartOffset" : 0,
    "webcamHidden" : [ { "start" : 1, "end" : 2 } ],
    "pixelSize" : [ 1920, 1080 ],
    "frameRate" : 30,
    "duration" : 10
  },
  "captureMeta" : { "boundsPt" : [ [ 0, 0 ], [ 960, 540 ] ], "scaleFactor" : 2 },
  "timeline" : { "tracks" : [ ], "duration" : 10, "trimStart" : 0 },
  "renderSettings" : {
    "backgroundStyle" : "image:file:\/\/\/tmp\/backdrop.png",
    "outputResolution" : { "custom" : { "width" : 1280, "height" : 800 } },
    "outputFrameRate" : { "fixed" : { "_0" : 30 } },
    "cornerRadius" : 22,
    "shadowOpacity" : 1,
    "gifSettings" : { "frameRate" : 15, "loopCount" : 0, "maxWidth" : 640 },
    "motionBlur" : { "enabled" : false, "intensity" : 0, "zoomThreshold" : 1, "panThreshold" : 0, "maxRadius" : 10 }
  },
  "frameAnalysisCache" : [ { "time" : 0, "changeAmount" : 0, "motionVector" : [ 0, 0 ], "isScrolling" : false, "similarity" : 1 } ],
  "frameAnalysisVersion" : 1
})";
    const VorlaneProject project = readVorlaneProject(text);
    EXPECT_EQ(project.name, "Imported / demo");
    EXPECT_EQ(project.media.videoRelativePath, "recording/recording.mov");
    EXPECT_EQ(project.media.webcamHiddenSpans, (std::vector<RecordingSpan>{{1, 2}}));
    EXPECT_EQ(project.media.pixelSize, (Size{1920, 1080}));
    EXPECT_EQ(project.captureMeta.displayID, std::nullopt);
    EXPECT_EQ(project.renderSettings.backgroundStyle, BackgroundStyle::image("file:///tmp/backdrop.png"));
    EXPECT_EQ(project.renderSettings.outputResolution, OutputResolution::custom(1280, 800));
    EXPECT_EQ(project.renderSettings.outputFrameRate, OutputFrameRate::fixed(30));
    EXPECT_EQ(project.renderSettings.shadowOpacity, 1.0f);
    EXPECT_FALSE(project.renderSettings.motionBlur.enabled);
    EXPECT_EQ(project.renderSettings.codec, VideoCodec::hevc);   // missing: the default
    ASSERT_TRUE(project.frameAnalysisCache);
    EXPECT_EQ(project.frameAnalysisCache->size(), 1u);
    EXPECT_EQ(project.interop, std::nullopt);
}

TEST(ProjectJson, ANumberThatIsNotFiniteFailsTheEncoding) {
    VorlaneProject project = sampleProject();
    project.renderSettings.cornerRadius = std::nan("");
    EXPECT_THAT([&] { (void)project.encodeToJSON(); }, ThrowsMessage<JsonError>(HasSubstr("renderSettings.cornerRadius")));
    // The same inside a list that goes straight to text.
    project = sampleProject();
    (*project.frameAnalysisCache)[1].similarity = INFINITY;
    EXPECT_THAT([&] { (void)project.encodeToJSON(); }, ThrowsMessage<JsonError>(HasSubstr("frameAnalysisCache[1].similarity")));
}

// Camera paths are written straight to text instead of through a document: the bytes must not change.
TEST(ProjectJson, WritingStraightOutGivesTheDocumentsText) {
    VorlaneProject project = sampleProject();
    std::vector<TimedTransform> path;
    for (int i = 0; i < 50; ++i)   // whole, fractional, tiny, huge and negative numbers
        path.push_back({i / 3.0, {i % 2 ? 2.0 : 1.25 + i * 1e-9, {i % 3 ? 0.5 : -1e-300, 1e21 * (i % 5)}}});
    CameraTrack second{Uuid::random(), "Second", false, {}};
    second.segments.push_back({Uuid::random(), 0, 10, CameraSegmentKind::continuous(path)});
    second.segments.push_back({Uuid::random(), 10, 12, CameraSegmentKind::manual({2, {0.25, 0.5}}, {1, {0.5, 0.5}})});
    second.segments.push_back({Uuid::random(), 12, 14, CameraSegmentKind::continuous({})});
    second.segments.push_back({Uuid::random(), 14, 20, CameraSegmentKind::continuous({path.begin(), path.begin() + 3})});
    project.timeline.appendTrack(AnySegmentTrack::camera(second));

    for (const bool pretty : {false, true}) {
        json::TextWriter out(pretty);
        writeJson(out, project);
        EXPECT_FALSE(out.sawNonFinite());
        const Json document = toJson(project);
        EXPECT_EQ(out.take(), pretty ? json::dumpPretty(document).substr(0, json::dumpPretty(document).size() - 1)
                                     : json::dumpCompact(document));
    }
    Json saved = toJson(project);
    saved["modifiedAt"] = formatIsoDate(kLater);
    EXPECT_EQ(project.encodeToJSON(kLater), json::dumpPretty(saved));

    path[7].transform.center.y = NAN;
    second.segments[0].kind = CameraSegmentKind::continuous(path);
    project.timeline.replaceTrack(project.timeline.trackCount() - 1, AnySegmentTrack::camera(second));
    json::TextWriter out;
    writeJson(out, project);
    EXPECT_TRUE(out.sawNonFinite());
}

TEST(FrameAnalysisJson, SaliencyIsOptionalAndEverythingElseRequired) {
    const Json withoutCentre = Json::parse(
        R"({"time":2.5,"changeAmount":0.1,"motionVector":[1,-2],"isScrolling":true,"similarity":0.5,"saliencyCenter":null})");
    const FrameAnalysis a = readFrameAnalysis(JsonReader(withoutCentre));
    EXPECT_EQ(a.saliencyCenter, std::nullopt);
    EXPECT_EQ(a.motionVector, (FrameAnalysis::Motion{1, -2}));
    EXPECT_FALSE(toJson(a).contains("saliencyCenter"));

    Json noSimilarity = withoutCentre;
    noSimilarity.erase("similarity");
    EXPECT_THROW(readFrameAnalysis(JsonReader(noSimilarity)), JsonError);

    FrameAnalysis other = a;
    other.changeAmount = 0.9;
    other.saliencyCenter = Point{0.5, 0.5};
    EXPECT_EQ(a, other);   // identified by time alone
    other.time = 3;
    EXPECT_NE(a, other);
}

TEST(VorlaneProject, CleanedName) {
    const std::string emoji = "\U0001F44D\U0001F3FD";   // thumbs up with a skin tone: one character
    std::string many;
    for (int i = 0; i < 121; ++i) many += emoji;
    std::string first120;
    for (int i = 0; i < 120; ++i) first120 += emoji;
    const struct {
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"  Demo take\n", "Demo take"},
        {"\t\u00A0Caf\u00E9 \u2028", "Caf\u00E9"},
        {std::string(200, 'a'), std::string(120, 'a')},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {many, first120},
        {std::string(119, 'x') + "e\u0301z", std::string(119, 'x') + "e\u0301"},   // é made of two code points
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(VorlaneProject::cleanedName(c.in), c.out);
    }
}

TEST(VorlaneProject, NewProjectsStartFromTheDocumentDefaults) {
    const VorlaneProject project = VorlaneProject::make("Demo", fixtures::sampleMedia(), {}, Timeline({}, 120),
                                                        RenderSettings::newProject(), kLater);
    EXPECT_FALSE(project.id.isNil());
    EXPECT_EQ(project.version, 5);
    EXPECT_EQ(project.createdAt, kLater);
    EXPECT_EQ(project.modifiedAt, kLater);
    EXPECT_EQ(project.frameAnalysisVersion, 1);
    EXPECT_FALSE(project.frameAnalysisCache || project.interop || project.generationSettings || project.voiceOver);
}

TEST(VorlaneProject, PlaysTheActiveNewVoiceOnlyWhenItsFileIsInThePackage) {
    TemporaryFolder folder;
    const auto package = folder.path() / "Demo.vorlane";
    std::filesystem::create_directories(package / "recording" / "voice");
    VorlaneProject project = sampleProject();
    project.media.resolveURLs(package);
    ASSERT_EQ(project.packageRootURL(), package);
    const auto mic = project.media.micAudioURL;

    // The voice-over's file does not exist yet: the recorded microphone plays.
    EXPECT_EQ(project.playbackMicrophoneURL(), mic);
    EXPECT_FALSE(project.usesNewVoice());

    std::ofstream(package / "recording" / "voice" / "voice.m4a") << "audio";
    EXPECT_EQ(project.playbackMicrophoneURL(), package / "recording" / "voice" / "voice.m4a");
    EXPECT_TRUE(project.usesNewVoice());

    project.voiceOver->isActive = false;
    EXPECT_EQ(project.playbackMicrophoneURL(), mic);
    project.voiceOver->isActive = true;

    project.media.micAudioRelativePath.reset();
    project.media.micAudioURL.reset();
    EXPECT_TRUE(project.usesNewVoice());   // no microphone at all: the voice-over plays

    std::ofstream(folder.path() / "outside.m4a") << "audio";
    project.voiceOver->audioRelativePath = "../outside.m4a";
    EXPECT_EQ(project.playbackMicrophoneURL(), std::nullopt);   // never a file outside the package

    project.media.videoRelativePath = "recording//recording.mp4";   // empty pieces don't count
    EXPECT_EQ(project.packageRootURL(), package);
}
