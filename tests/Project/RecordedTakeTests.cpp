// One recorded take read from a package serves generation and rendering alike: what they get from
// it is what they would compute from the streams themselves.

#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"
#include "Generators/SegmentCamera/SegmentCameraGenerator.h"
#include "Generators/SmartGeneration/PointerSmoothing.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/EventStreamWriter.h"
#include "Project/Managers/RecordedTakeLoader.h"

#include "CoroutineTestSupport.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

namespace fs = std::filesystem;

struct WrittenTake {
    TemporaryFolder package;
    InteropBlock interop = InteropBlock::forRecording("recording/screen.mov");
    SyntheticTakeOptions options;

    WrittenTake() {
        options.durationSeconds = 60;
        options.seed = 5;
        fs::create_directory(package.path() / "recording");
        EventStreamWriter::write(makeSyntheticTake(options), package.path() / "recording",
                                 syntheticCaptureMeta(options), std::chrono::system_clock::now(), 1'000'000, "0.1.0");
    }
};

TEST(RecordedTake, GenerationFromTheTakeEqualsGenerationFromItsStreams) {
    const WrittenTake written;
    for (const double frameRate : {30.0, 60.0}) {
        SCOPED_TRACE(frameRate);
        const auto take = RecordedTakeLoader::load(written.package.path(), written.interop, 60, frameRate);
        ASSERT_TRUE(take->hasRecordedInput());
        EXPECT_EQ(take->smoothedPath, smoothPointerPath(take->rawPath, frameRate));
        const ContinuousCameraSettings settings;
        const Size screen{1920, 1080};
        EXPECT_EQ(ContinuousCameraGenerator::generate(*take, {}, screen, settings, sequentialUuidSource()),
                  ContinuousCameraGenerator::generate(*take->streams, take->uiStates, {}, screen, settings,
                                                      sequentialUuidSource()));
        EXPECT_EQ(SegmentCameraGenerator::generate(*take, {}, screen, settings, sequentialUuidSource()),
                  SegmentCameraGenerator::generate(*take->streams, take->uiStates, {}, screen, settings,
                                                   sequentialUuidSource()));
    }
}

TEST(RecordedTake, ATakeWithoutRecordedInputStillGeneratesEmptyTracks) {
    const WrittenTake written;
    const auto take = RecordedTakeLoader::load(written.package.path(), std::nullopt, 60, 60);
    const GeneratedTimeline result =
        ContinuousCameraGenerator::generate(*take, {}, {1920, 1080}, ContinuousCameraSettings{}, sequentialUuidSource());
    EXPECT_TRUE(result.keystrokeTrack.segments.empty());
}

TEST(RecordedTake, LoadsOffTheCallingThreadAndReportsFailures) {
    testsupport::ensureCoreApplication();
    const WrittenTake written;
    VorlaneProject project;
    project.media.videoURL = written.package.path() / "recording/screen.mov";
    project.media.videoRelativePath = "recording/screen.mov";
    project.media.duration = 60;
    project.media.frameRate = 60;
    project.interop = written.interop;

    const auto loaded = testsupport::runTask(RecordedTakeLoader::loadInBackground(project));
    ASSERT_FALSE(loaded.error);
    ASSERT_TRUE(loaded.value && *loaded.value);
    EXPECT_EQ((*loaded.value)->rawPath, RecordedTakeLoader::load(project)->rawPath);

    fs::remove(written.package.path() / "recording/mouseclicks-0.json");
    const auto failed = testsupport::runTask(RecordedTakeLoader::loadInBackground(project));
    ASSERT_TRUE(failed.error);
    EXPECT_THROW(std::rethrow_exception(failed.error), EventStreamLoadError);
}

}  // namespace
}  // namespace vorlane
