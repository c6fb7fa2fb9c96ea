#include "Render/Audio/EnergyProfile.h"

#include "Platform/Media/MediaError.h"
#include "Render/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlane {
namespace {

using testsupport::addTone;
using testsupport::silence;
using testsupport::whiteNoise;
using testsupport::writeWav;

EnergyProfile profileOf(std::span<const float> mono, int64_t framesPerWindow, double rate = 1000) {
    EnergyProfile::Builder builder(framesPerWindow, rate);
    builder.appendMono(mono);
    return std::move(builder).finish();
}

EnergyProfile levels(std::vector<float> values, double window = 0.02) { return EnergyProfile{window, std::move(values)}; }

TEST(EnergyProfile, LevelsAreMeanPowerPerWindowWithAShorterLastWindow) {
    // Windows of 4 frames: full scale, half amplitude, then two frames of a short last window.
    const std::vector<float> samples{1, -1, 1, -1, 0.5f, 0.5f, -0.5f, 0.5f, 0.1f, 0.1f};
    const EnergyProfile profile = profileOf(samples, 4, 200);
    EXPECT_DOUBLE_EQ(profile.window, 0.02);
    ASSERT_EQ(profile.levels.size(), 3u);
    EXPECT_NEAR(profile.levels[0], 0.0, 1e-6);
    EXPECT_NEAR(profile.levels[1], -6.0206, 1e-3);
    EXPECT_NEAR(profile.levels[2], -20.0, 1e-3);   // averaged over the 2 frames it holds

    // Fed in odd pieces, the windows run on across them.
    EnergyProfile::Builder builder(4, 200);
    builder.appendMono(std::span(samples).first(3));
    builder.appendMono(std::span(samples).subspan(3, 6));
    builder.appendMono(std::span(samples).subspan(9));
    EXPECT_EQ(std::move(builder).finish(), profile);
}

TEST(EnergyProfile, EmptySilentAndSteadySignalsHaveNoVoicedRuns) {
    EXPECT_TRUE(profileOf({}, 20).levels.empty());
    EXPECT_TRUE(profileOf({}, 20).voicedRuns().empty());

    const EnergyProfile quiet = profileOf(silence(1, 1000), 20);
    ASSERT_EQ(quiet.levels.size(), 50u);
    for (float level : quiet.levels) EXPECT_EQ(level, -120.0f);
    EXPECT_TRUE(quiet.voicedRuns().empty());

    // A loud level that never changes sits below its own threshold (tenth percentile + 12 dB).
    EXPECT_TRUE(levels(std::vector<float>(100, -10.0f)).voicedRuns().empty());
}

TEST(EnergyProfile, StereoAveragesTheSquaresOfBothChannels) {
    const std::vector<float> left(8, 1.0f);
    const std::vector<float> right(8, 0.0f);
    const std::span<const float> channels[] = {left, right};
    EnergyProfile::Builder builder(4, 48000);
    builder.append(channels, 8);
    const EnergyProfile profile = std::move(builder).finish();
    ASSERT_EQ(profile.levels.size(), 2u);
    EXPECT_NEAR(profile.levels[0], -3.0103, 1e-3);
}

TEST(EnergyProfile, ThresholdIsTheTenthPercentilePlusTwelveDecibels) {
    // 25 windows: the noise floor is the third-lowest level (index 2): -60, so the threshold is -48
    // raised to -45. Windows at -46 are quiet; -44 is speech.
    std::vector<float> values(25, -46.0f);
    values[0] = -80;
    values[1] = -70;
    values[2] = -60;
    values[10] = -44;
    EXPECT_EQ(levels(values).voicedRuns(), (std::vector<TimeRange>{{0.2, 0.22}}));

    // With a floor at -40 the threshold is -28.
    std::vector<float> loud(25, -40.0f);
    loud[5] = -29;
    loud[6] = -28;
    EXPECT_EQ(levels(loud, 0.5).voicedRuns(), (std::vector<TimeRange>{{3.0, 3.5}}));
}

TEST(EnergyProfile, GapsOfUpToTwoWindowsAreClosed) {
    struct Case {
        int gap;
        std::size_t runs;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}}) {
        std::vector<float> values(40, -90.0f);
        for (int i = 10; i < 15; ++i) values[static_cast<std::size_t>(i)] = -10;
        for (int i = 15 + c.gap; i < 20 + c.gap; ++i) values[static_cast<std::size_t>(i)] = -10;
        const auto runs = levels(values).voicedRuns();
        ASSERT_EQ(runs.size(), c.runs) << "gap " << c.gap;
        EXPECT_NEAR(runs.front().lower, 0.2, 1e-12);
        EXPECT_NEAR(runs.back().upper, (20 + c.gap) * 0.02, 1e-12);
    }
    // A run that reaches the end closes at the end of the last window.
    std::vector<float> tail(10, -90.0f);
    tail[8] = tail[9] = -5;
    EXPECT_EQ(levels(tail, 0.1).voicedRuns(), (std::vector<TimeRange>{{0.8, 1.0}}));
}

TEST(EnergyProfile, MeasuresFilesAtTheirOwnRate) {
    TemporaryFolder folder;
    struct Case {
        int rate;
        double window;
    };
    // The window is a whole number of frames: 0.02 s is 960, 882, 441, 640 and 1920 frames.
    for (const Case c : {Case{48000, 0.02}, Case{44100, 0.02}, Case{22050, 0.02}, Case{32000, 0.02}, Case{96000, 0.02}}) {
        std::vector<float> signal = whiteNoise(2.0, c.rate, -60);
        addTone(signal, c.rate, 220, -20, 0.5, 0.6);
        const auto file = folder.path() / ("speech-" + std::to_string(c.rate) + ".wav");
        writeWav(file, c.rate, 1, signal);

        const EnergyProfile profile = EnergyProfile::measure(file, c.window);
        const double frames = std::floor(c.window * c.rate);
        EXPECT_DOUBLE_EQ(profile.window, frames / c.rate);
        EXPECT_EQ(profile.levels.size(), static_cast<std::size_t>(std::ceil(signal.size() / frames)));
        const auto runs = profile.voicedRuns();
        ASSERT_EQ(runs.size(), 1u) << c.rate;
        EXPECT_NEAR(runs[0].lower, 0.5, 0.021);
        EXPECT_NEAR(runs[0].upper, 1.1, 0.021);
    }
}

TEST(EnergyProfile, BadFilesAndWindowsAreRefused) {
    TemporaryFolder folder;
    EXPECT_THROW(EnergyProfile::measure(folder.path() / "missing.wav", 0.02), MediaError);
    const auto text = folder.path() / "notes.wav";
    std::ofstream(text) << "not audio at all";
    EXPECT_THROW(EnergyProfile::measure(text, 0.02), MediaError);

    const auto file = folder.path() / "short.wav";
    writeWav(file, 48000, 1, silence(0.1, 48000));
    EXPECT_THROW(EnergyProfile::measure(file, std::nan("")), std::invalid_argument);
    EXPECT_THROW(EnergyProfile::measure(file, 1e9), std::invalid_argument);
    // A file shorter than one window gives one level over the frames it has.
    EXPECT_EQ(EnergyProfile::measure(file, 1.0).levels, std::vector<float>{-120.0f});
}

}  // namespace
}  // namespace vorlane
