#include "Project/MediaAsset.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

MediaAsset takeWithCamera() {
    MediaAsset m;
    m.videoRelativePath = "recording/recording.mp4";
    m.mouseDataRelativePath = "recording/recording.mouse.json";
    m.micAudioRelativePath = "recording/recording_mic.m4a";
    m.webcamRelativePath = "recording/recording_camera.mp4";
    m.webcamStartOffset = 0;
    m.pixelSize = {1920, 1080};
    m.frameRate = 60;
    m.duration = 12.5;
    return m;
}

MediaAsset read(const Json& json) { return readMediaAsset(JsonReader(json)); }

}  // namespace

TEST(MediaAssetJson, WritesCameraKeysOnlyWithACameraPath) {
    MediaAsset noCamera = takeWithCamera();
    noCamera.webcamRelativePath.reset();
    noCamera.webcamStartOffset = 2.5;
    noCamera.webcamDuration = 3;
    noCamera.webcamHiddenSpans = {{1, 2}};
    const Json written = toJson(noCamera);
    for (const char* key : {"webcamPath", "webcamStartOffset", "webcamDuration", "webcamHidden"})
        EXPECT_FALSE(written.contains(key)) << key;
    const MediaAsset back = read(written);
    EXPECT_EQ(back.webcamStartOffset, 0);
    EXPECT_EQ(back.webcamDuration, std::nullopt);
    EXPECT_TRUE(back.webcamHiddenSpans.empty());

    const Json camera = toJson(takeWithCamera());
    EXPECT_EQ(camera["webcamStartOffset"], 0);   // written even when zero
    EXPECT_FALSE(camera.contains("webcamDuration"));
    EXPECT_FALSE(camera.contains("webcamHidden"));
    EXPECT_EQ(camera["pixelSize"], Json::parse("[1920, 1080]"));
    EXPECT_EQ(camera["isVariableFrameRate"], false);
    EXPECT_EQ(camera["videoPath"], "recording/recording.mp4");
    EXPECT_FALSE(camera.contains("systemAudioPath"));

    MediaAsset full = takeWithCamera();
    full.systemAudioRelativePath = "recording/recording_system.m4a";
    full.webcamStartOffset = 0.75;
    full.webcamDuration = 11;
    full.webcamHiddenSpans = {{1, 2.5}, {4, 5}};
    full.isVariableFrameRate = true;
    MediaAsset fullBack = read(toJson(full));
    fullBack.resolveURLs("/p");
    full.resolveURLs("/p");
    EXPECT_EQ(fullBack, full);
}

TEST(MediaAssetJson, ReadsOptionalKeysAsAbsentAndChecksTheVideoBeforeUse) {
    const Json minimal = Json::parse(R"({"videoPath":"v.mp4","mouseDataPath":"m.json","pixelSize":[1920,1080],
        "frameRate":30,"duration":4,"micAudioPath":null,"webcamPath":"c.mov","webcamHidden":null})");
    const MediaAsset m = read(minimal);
    EXPECT_FALSE(m.isVariableFrameRate);
    EXPECT_EQ(m.micAudioRelativePath, std::nullopt);
    EXPECT_EQ(m.webcamStartOffset, 0);
    EXPECT_TRUE(m.webcamHiddenSpans.empty());
    // Until resolved, the locations are the stored paths as they stand.
    EXPECT_EQ(m.videoURL, "v.mp4");
    EXPECT_EQ(m.webcamURL, std::filesystem::path("c.mov"));
    EXPECT_EQ(m.micAudioURL, std::nullopt);
    EXPECT_TRUE(toJson(m).contains("isVariableFrameRate"));

    const struct {
        const char* patch;
        const char* complaint;
    } failures[] = {
        {R"({"pixelSize":{"width":1920,"height":1080}})", "pixelSize: expected an array"},
        {R"({"pixelSize":[0,1080]})", "pixelSize[0]: must be within 0…16384 (0 excluded), found 0"},
        {R"({"pixelSize":[-2,1080]})", "pixelSize[0]: must be within 0…16384 (0 excluded), found -2"},
        {R"({"pixelSize":[1920,100000]})", "pixelSize[1]: must be within 0…16384 (0 excluded), found 100000"},
        {R"({"frameRate":0})", "frameRate: must be within 0…1000 (0 excluded), found 0"},
        {R"({"frameRate":-30})", "frameRate: must be within 0…1000 (0 excluded), found -30"},
        {R"({"frameRate":1e9})", "frameRate: must be within 0…1000 (0 excluded), found 1000000000"},
        {R"({"duration":-1})", "duration: must not be negative"},
        {R"({"videoPath":null})", "videoPath: missing"},   // the patch removes it
        {R"({"webcamHidden":[{"start":1}]})", "webcamHidden[0].end: missing"},
        {R"({"isVariableFrameRate":1})", "isVariableFrameRate: expected a boolean"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.patch);
        Json doc = minimal;
        doc.merge_patch(Json::parse(c.patch));
        EXPECT_THAT([&] { read(doc); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }

    // Whatever a video can be stored with reads back: tiny, huge, slow and fast ones.
    for (const char* patch : {R"({"pixelSize":[2,2]})", R"({"pixelSize":[16384,9000]})", R"({"frameRate":0.5})",
                              R"({"frameRate":1000})", R"({"frameRate":59.94})", R"({"pixelSize":[8,12000]})"}) {
        SCOPED_TRACE(patch);
        Json doc = minimal;
        doc.merge_patch(Json::parse(patch));
        EXPECT_NO_THROW(read(doc));
    }
}

TEST(MediaAsset, ResolvesLocationsAgainstWhereverThePackageIsNow) {
    MediaAsset m = takeWithCamera();
    m.systemAudioURL = "/old/system.m4a";   // no stored path: left as it was
    m.resolveURLs("/moved/Demo.vorlane");
    EXPECT_EQ(m.videoURL, "/moved/Demo.vorlane/recording/recording.mp4");
    EXPECT_EQ(m.mouseDataURL, "/moved/Demo.vorlane/recording/recording.mouse.json");
    EXPECT_EQ(m.micAudioURL, std::filesystem::path("/moved/Demo.vorlane/recording/recording_mic.m4a"));
    EXPECT_EQ(m.systemAudioURL, std::filesystem::path("/old/system.m4a"));
    EXPECT_EQ(m.webcamURL, std::filesystem::path("/moved/Demo.vorlane/recording/recording_camera.mp4"));
    EXPECT_EQ(m.videoRelativePath, "recording/recording.mp4");

    m.webcamRelativePath.reset();
    m.resolveURLs("/moved/Demo.vorlane/");
    EXPECT_EQ(m.webcamURL, std::nullopt);
    EXPECT_EQ(m.videoURL, "/moved/Demo.vorlane/recording/recording.mp4");
}
