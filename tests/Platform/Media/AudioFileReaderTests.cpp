#include "Platform/Media/AudioFileReader.h"

#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/MediaError.h"
#include "Render/AudioFixtures.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace vorlane {
namespace {

using testsupport::addTone;
using testsupport::rmsDb;
using testsupport::silence;
using testsupport::writeWav;

std::vector<std::vector<float>> readAll(AudioFileReader& reader, int64_t chunk) {
    std::vector<std::vector<float>> all(static_cast<std::size_t>(reader.channelCount()));
    std::vector<std::vector<float>> piece;
    while (reader.read(piece, chunk) > 0) {
        for (std::size_t c = 0; c < all.size(); ++c) all[c].insert(all[c].end(), piece[c].begin(), piece[c].end());
    }
    return all;
}

TEST(AudioFileReader, ReadsEveryFrameAtTheFileRateInAnyChunkSize) {
    TemporaryFolder folder;
    std::vector<float> stereo;
    for (int i = 0; i < 10007; ++i) {
        stereo.push_back(static_cast<float>(i) / 20000.0f);
        stereo.push_back(-0.25f);
    }
    const auto file = folder.path() / "ramp.wav";
    writeWav(file, 44100, 2, stereo);
    for (const int64_t chunk : {1, 999, 65536}) {
        AudioFileReader reader(file);
        EXPECT_EQ(reader.sampleRate(), 44100);
        EXPECT_EQ(reader.channelCount(), 2);
        EXPECT_EQ(reader.declaredLength(), 10007);
        const auto channels = readAll(reader, chunk);
        ASSERT_EQ(channels[0].size(), 10007u) << chunk;
        EXPECT_FLOAT_EQ(channels[0][5000], 0.25f);
        EXPECT_FLOAT_EQ(channels[1][10006], -0.25f);
    }
}

TEST(AudioFileReader, ChannelRuleAndResampling) {
    TemporaryFolder folder;
    std::vector<float> mono = silence(1.0, 48000);
    addTone(mono, 48000, 440, -12, 0, 1.0);
    const auto monoFile = folder.path() / "mono.wav";
    writeWav(monoFile, 48000, 1, mono);

    // A mono source reaches both channels at unity.
    AudioFileReader spread(monoFile, {.channelCount = 2});
    const auto both = readAll(spread, 4096);
    ASSERT_EQ(both[1].size(), mono.size());
    EXPECT_FLOAT_EQ(both[0][1234], mono[1234]);
    EXPECT_FLOAT_EQ(both[1][1234], mono[1234]);

    // A mix down to mono is the mean of the channels.
    std::vector<float> stereo;
    for (std::size_t i = 0; i < 4800; ++i) {
        stereo.push_back(0.6f);
        stereo.push_back(0.2f);
    }
    const auto stereoFile = folder.path() / "stereo.wav";
    writeWav(stereoFile, 48000, 2, stereo);
    AudioFileReader mixed(stereoFile, {.channelCount = 1});
    const auto one = readAll(mixed, 4096);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0][100], 0.4f, 1e-6);

    // Resampled to 16 kHz: a third of the frames, same level.
    AudioFileReader slower(monoFile, {.sampleRate = 16000, .channelCount = 1});
    EXPECT_EQ(slower.sampleRate(), 16000);
    const auto low = readAll(slower, 4096);
    EXPECT_NEAR(static_cast<double>(low[0].size()), 16000.0, 2.0);
    EXPECT_NEAR(rmsDb(std::span(low[0]).subspan(1000, 10000)), -12.0, 0.2);
}

TEST(AudioFileReader, RefusesWhatIsNotReadableAudio) {
    TemporaryFolder folder;
    const auto expectReason = [](const std::filesystem::path& file, MediaError::Reason reason) {
        try {
            AudioFileReader reader(file);
            ADD_FAILURE() << file << " opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.reason(), reason) << file << ": " << error.what();
        }
    };
    expectReason(folder.path() / "missing.wav", MediaError::Reason::cannotOpen);
    expectReason(folder.path(), MediaError::Reason::cannotOpen);
    std::ofstream(folder.path() / "text.m4a") << "hello";
    expectReason(folder.path() / "text.m4a", MediaError::Reason::notAMovie);

    fixtures::TestMovie picture;
    picture.frameTimes = fixtures::evenFrameTimes(3, 30);
    writeTestMovie(folder.path() / "picture.mp4", picture);
    expectReason(folder.path() / "picture.mp4", MediaError::Reason::noAudioTrack);
}

// A seek lands on the frame a read from the start reaches there: the best match of the samples after
// the seek against the whole-file read lies at no offset (one frame at most through a resampler).
TEST(AudioFileReader, SeekLandsOnTheFrameAReadFromTheStartReaches) {
    TemporaryFolder folder;
    std::vector<float> noise = testsupport::whiteNoise(3.0, 48000, -12);
    const auto wav48 = folder.path() / "noise48.wav";
    writeWav(wav48, 48000, 1, noise);
    const auto wav44 = folder.path() / "noise44.wav";
    writeWav(wav44, 44100, 1, testsupport::whiteNoise(3.0, 44100, -12));
    const auto aac = folder.path() / "noise.m4a";
    ASSERT_EQ(testsupport::makeMediaWithFfmpeg(aac, {"-i", wav48.string()}, {"-c:a", "aac", "-b:a", "192k"}), "");

    const struct {
        std::filesystem::path file;
        int allowedOffset;
        double maxDifference;   // after the seek, against the read from the start
    } cases[] = {{wav48, 0, 1e-6},
                 // The resampler starts afresh after a seek, at a phase a fraction of a frame away
                 // from the continuous read's: only the place is compared.
                 {wav44, 1, 10.0},
                 {aac, 0, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        AudioFileReader whole(c.file, {.sampleRate = 48000, .channelCount = 1});
        const auto reference = readAll(whole, 8192)[0];
        for (const int64_t target : {int64_t{0}, int64_t{12345}, int64_t{48007}, int64_t{100000}}) {
            SCOPED_TRACE(target);
            AudioFileReader reader(c.file, {.sampleRate = 48000, .channelCount = 1});
            std::vector<std::vector<float>> piece;
            reader.read(piece, 30000);   // somewhere else first
            reader.seek(target);
            ASSERT_EQ(reader.read(piece, 4096), 4096);
            int bestOffset = 0;
            double best = 1e300;
            for (int offset = -20; offset <= 20; ++offset) {
                if (target + offset < 0) continue;
                double sum = 0;
                for (std::size_t i = 0; i < 4096; ++i) {
                    const double d = piece[0][i] - reference[static_cast<std::size_t>(target + offset) + i];
                    sum += d * d;
                }
                if (sum < best) best = sum, bestOffset = offset;
            }
            EXPECT_LE(std::abs(bestOffset), c.allowedOffset);
            double most = 0;
            for (std::size_t i = 256; i < 4096; ++i)
                most = std::max(most, std::abs(static_cast<double>(piece[0][i]) - reference[static_cast<std::size_t>(target) + i]));
            EXPECT_LT(most, c.maxDifference);
        }
        // Past the end there is nothing left to read.
        AudioFileReader reader(c.file, {.sampleRate = 48000, .channelCount = 1});
        reader.seek(10 * 48000);
        std::vector<std::vector<float>> piece;
        EXPECT_EQ(reader.read(piece, 4096), 0);
    }
}

}  // namespace
}  // namespace vorlane
