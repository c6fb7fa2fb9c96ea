#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/ImportedVideoInfo.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaProbe.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace vorlane {
namespace {

using fixtures::evenFrameTimes;
using fixtures::TestMovie;
using fixtures::writeTestMovie;

class MediaProbeTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const TestMovie& movie) {
        const auto file = folder.path() / name;
        writeTestMovie(file, movie);
        return file;
    }
    TemporaryFolder folder;
};

TEST_F(MediaProbeTest, AQuarterTurnGivesThePortraitSize) {
    TestMovie movie;
    movie.width = 320;
    movie.height = 240;
    movie.frameTimes = evenFrameTimes(10, 30);
    movie.displayRotationClockwise = 90;
    const auto file = write("phone.mp4", movie);

    const MediaInfo media = probeMedia(file);
    ASSERT_EQ(media.videoTracks.size(), 1u);
    EXPECT_EQ(media.videoTracks[0].storedWidth, 320);
    EXPECT_EQ(media.videoTracks[0].rotation, QuarterTurn::clockwise90);
    EXPECT_EQ(probeImportedVideo(file).size, (Size{240, 320}));
}

TEST_F(MediaProbeTest, FlagsAVariableFrameRateAndNotAnEvenOne) {
    // Steps of 1/60 s and 1/20 s average 30 frames a second, but the shortest frame is twice as fast.
    std::vector<double> uneven{0};
    for (int i = 1; i < 30; ++i) uneven.push_back(uneven.back() + (i % 2 ? 1.0 / 60 : 1.0 / 20));
    TestMovie variable;
    variable.frameTimes = uneven;
    TestMovie even;
    even.frameTimes = evenFrameTimes(30, 30);

    const ImportedVideoInfo variableInfo = probeImportedVideo(write("variable.mp4", variable));
    const ImportedVideoInfo evenInfo = probeImportedVideo(write("even.mp4", even));
    EXPECT_TRUE(variableInfo.isVariableFrameRate);
    EXPECT_FALSE(evenInfo.isVariableFrameRate);
    EXPECT_NEAR(evenInfo.frameRate, 30, 0.01);
    EXPECT_NEAR(evenInfo.duration, 1.0, 1e-6);
    EXPECT_EQ(evenInfo.size, (Size{160, 120}));
}

TEST_F(MediaProbeTest, AudioRunsToItsOwnEndWhileTheVideoKeepsItsLength) {
    const struct {
        const char* name;
        double videoSeconds;
        std::optional<double> audioSeconds;
    } cases[] = {
        {"longer-sound.mp4", 1.0, 2.0},
        {"shorter-sound.mp4", 2.0, 0.5},
        {"silent.mp4", 1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovie movie;
        movie.frameTimes = evenFrameTimes(static_cast<int>(c.videoSeconds * 30), 30);
        movie.audioSeconds = c.audioSeconds;
        const ImportedVideoInfo info = probeImportedVideo(write(c.name, movie));
        EXPECT_NEAR(info.duration, c.videoSeconds, 1e-6);
        ASSERT_EQ(info.audioDuration.has_value(), c.audioSeconds.has_value());
        if (c.audioSeconds) {
            EXPECT_NEAR(*info.audioDuration, *c.audioSeconds, 0.03);
        }
    }
}

TEST_F(MediaProbeTest, RefusesFilesThatAreNotMoviesWithTypedErrors) {
    TestMovie soundOnly;
    soundOnly.audioSeconds = 1.0;
    const auto sound = write("sound.m4a", soundOnly);
    const auto text = folder.path() / "notes.mp4";
    std::ofstream(text) << "these are not the frames you are looking for\n";

    const struct {
        std::filesystem::path file;
        MediaError::Reason reason;
    } cases[] = {
        {sound, MediaError::Reason::noVideoTrack},
        {text, MediaError::Reason::notAMovie},
        {folder.path() / "missing.mp4", MediaError::Reason::cannotOpen},
        {folder.path(), MediaError::Reason::cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            probeImportedVideo(c.file);
            ADD_FAILURE() << "no error";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.reason(), c.reason) << error.what();
            EXPECT_FALSE(error.userDescription().empty());
        }
    }
    try {
        probeImportedVideo(sound);
    } catch (const MediaError& error) {
        EXPECT_EQ(error.userDescription(), "No video track found in the file");
    }
}

TEST(ImportedVideoRules, FrameRateAndSoundFromTheProbe) {
    const auto probe = [](double nominal, double shortest, std::optional<double> audioStart,
                          std::optional<double> audioLength) {
        MediaInfo media;
        media.duration = 3.0;
        VideoTrackInfo video;
        video.displaySize = {100, 50};
        video.nominalFrameRate = nominal;
        video.minFrameDuration = shortest;
        video.duration = 2.5;
        media.videoTracks.push_back(video);
        if (audioStart) {
            AudioTrackInfo audio;
            audio.startTime = *audioStart;
            audio.duration = audioLength;
            media.audioTracks.push_back(audio);
        }
        return importedVideoInfo(media);
    };
    const struct {
        double nominal, shortest;
        std::optional<double> audioStart, audioLength;
        double frameRate;
        bool variable;
        std::optional<double> audioDuration;
    } cases[] = {
        {30, 1.0 / 60, std::nullopt, std::nullopt, 30, true, std::nullopt},
        {29.97, 1.0 / 30, 0.0, 4.0, 29.97, false, 4.0},
        {0, 1.0 / 30, 0.5, 1.0, 60, false, 1.5},      // no declared rate; the range ends at start + length
        {30, 0, 0.0, 0.0, 30, false, std::nullopt},   // a sound track of no length is no sound
        {30, 1.0 / 30, 0.0, std::nullopt, 30, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nominal);
        const ImportedVideoInfo info = probe(c.nominal, c.shortest, c.audioStart, c.audioLength);
        EXPECT_DOUBLE_EQ(info.frameRate, c.frameRate);
        EXPECT_EQ(info.isVariableFrameRate, c.variable);
        EXPECT_EQ(info.audioDuration, c.audioDuration);
        EXPECT_DOUBLE_EQ(info.duration, 2.5);
    }
}

}  // namespace
}  // namespace vorlane
