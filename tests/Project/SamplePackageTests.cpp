// The sample package of test support opens as the program opens a take's project: the saved
// project, its recorded input, and media that FFmpeg's own tools read as what was asked for.

#include "Project/Managers/PackageManager.h"
#include "Project/Managers/RecordedTakeLoader.h"

#include "support/FfmpegProgram.h"
#include "support/SamplePackage.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace testsupport;

TEST(SamplePackage, OpensWithItsTakeCameraAndSegments) {
    TemporaryFolder folder;
    const SamplePackage sample = makeSamplePackage(folder.path() / "Projects", {.name = "Walkthrough"});
    EXPECT_EQ(sample.info.packageURL.filename(), "Walkthrough.vorlane");

    const VorlaneProject opened = PackageManager::shared().load(sample.info.packageURL);
    EXPECT_EQ(opened.name, "Walkthrough");
    EXPECT_EQ(opened.timeline, sample.project.timeline);
    ASSERT_TRUE(opened.timeline.cameraTrack() && opened.timeline.keystrokeTrackV2() && opened.timeline.cursorTrackV2());
    EXPECT_EQ(opened.timeline.cameraTrack()->segments.size(), 1u);
    EXPECT_EQ(opened.timeline.keystrokeTrackV2()->segments.size(), 1u);
    EXPECT_EQ(opened.timeline.allCutRanges().size(), 1u);
    ASSERT_TRUE(opened.media.webcamURL && opened.media.micAudioURL);

    const auto take = RecordedTakeLoader::load(opened);
    ASSERT_TRUE(take->hasRecordedInput());
    EXPECT_GT(take->rawPath.size(), 100u);
    EXPECT_FALSE(take->uiStates.empty());

    const auto screen = ffprobeJson(opened.media.videoURL, "-show_streams -show_format");
    EXPECT_EQ(screen["streams"][0]["width"], 320);
    EXPECT_EQ(screen["streams"][0]["height"], 200);
    EXPECT_NEAR(std::stod(screen["format"]["duration"].get<std::string>()), 4, 0.1);
    const auto camera = ffprobeJson(*opened.media.webcamURL, "-show_streams");
    EXPECT_EQ(camera["streams"][0]["width"], 160);
    const auto microphone = ffprobeJson(*opened.media.micAudioURL, "-show_streams");
    EXPECT_EQ(microphone["streams"][0]["codec_type"], "audio");
}

}  // namespace
}  // namespace vorlane
