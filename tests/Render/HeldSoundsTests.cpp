#include "Render/Audio/HeldSounds.h"

#include "Platform/Media/MediaError.h"
#include "Render/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using testsupport::addTone;
using testsupport::silence;
using testsupport::whiteNoise;
using testsupport::writeWav;

TEST(HeldSounds, AnalysisGridFollowsTheSampleRate) {
    struct Case {
        double rate;
        HeldSounds::Analysis expected;
    };
    const Case cases[] = {
        {48000, {3, 16000, 160, 400, 40, 228}},
        {44100, {3, 14700, 147, 367, 36, 210}},
        {16000, {1, 16000, 160, 400, 40, 228}},
        {22050, {1, 22050, 220, 551, 55, 315}},
        {32000, {2, 16000, 160, 400, 40, 228}},
        {96000, {6, 16000, 160, 400, 40, 228}},
    };
    for (const Case& c : cases) EXPECT_EQ(HeldSounds::analysisFor(c.rate), c.expected) << c.rate;
}

// A quiet room with a 150 Hz hum 20 dB above it, held for `seconds` from 0.6 s.
std::vector<float> humInRoom(int rate, double seconds, double humDb = -35) {
    std::vector<float> signal = whiteNoise(1.6, rate, -55);
    addTone(signal, rate, 150, humDb, 0.6, seconds);
    return signal;
}

TEST(HeldSounds, HumHeldLongEnoughIsFoundAtEveryRate) {
    TemporaryFolder folder;
    for (const int rate : {48000, 44100, 22050, 32000, 96000}) {
        const auto file = folder.path() / ("hum-" + std::to_string(rate) + ".wav");
        writeWav(file, rate, 1, humInRoom(rate, 0.4));
        const auto held = HeldSounds::measure(file);
        ASSERT_EQ(held.size(), 1u) << rate;
        EXPECT_NEAR(held[0].lower, 0.6, 0.03) << rate;
        EXPECT_NEAR(held[0].length(), 0.4, 0.05) << rate;

        EXPECT_TRUE(HeldSounds::runs(humInRoom(rate, 0.2), rate).empty()) << rate;
    }
}

TEST(HeldSounds, StereoFilesAreMixedToMono) {
    TemporaryFolder folder;
    const std::vector<float> mono = humInRoom(48000, 0.5);
    std::vector<float> stereo;
    for (float s : mono) {
        stereo.push_back(s);
        stereo.push_back(s);
    }
    const auto file = folder.path() / "stereo.wav";
    writeWav(file, 48000, 2, stereo);
    EXPECT_EQ(HeldSounds::measure(file), HeldSounds::runs(mono, 48000));
}

TEST(HeldSounds, SilenceNoiseAndQuietHumsAreNotHeldSounds) {
    EXPECT_TRUE(HeldSounds::runs(silence(2, 48000), 48000).empty());
    EXPECT_TRUE(HeldSounds::runs(whiteNoise(2, 48000, -20), 48000).empty());
    // A periodic hum below the loudness threshold: the room's quiet tenth is loud.
    std::vector<float> loudRoom = whiteNoise(2, 48000, -20);
    addTone(loudRoom, 48000, 150, -30, 0.5, 1.0);
    EXPECT_TRUE(HeldSounds::runs(loudRoom, 48000).empty());
    // Too short for one frame, or a rate with less than one sample per hop.
    EXPECT_TRUE(HeldSounds::runs(std::vector<float>(300, 0.5f), 48000).empty());
    EXPECT_TRUE(HeldSounds::runs(std::vector<float>(3000, 0.5f), 50).empty());
}

TEST(HeldSounds, UnreadableFilesThrow) {
    TemporaryFolder folder;
    EXPECT_THROW(HeldSounds::measure(folder.path() / "nothing.wav"), MediaError);
}

}  // namespace
}  // namespace vorlane
