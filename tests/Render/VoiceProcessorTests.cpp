#include "Render/Audio/VoiceProcessor.h"

#include "Platform/AtomicFile.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Media/MediaError.h"
#include "Core/Async/Cancelled.h"
#include "Render/Audio/LoudnessMeter.h"
#include "Render/Audio/VoiceDsp.h"
#include "Render/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorlane {
namespace {

using testsupport::rmsDb;
using testsupport::whiteNoise;
using testsupport::writeWav;

constexpr int kRate = 48000;

double loudnessOf(std::span<const float> samples, double rate = kRate) {
    LoudnessMeter::Stream meter(rate);
    meter.append(samples);
    return meter.integratedLoudness().value_or(-200);
}

std::vector<float> decode(const std::filesystem::path& file, int* rate = nullptr, int* channels = nullptr) {
    AudioFileReader reader(file);
    if (rate) *rate = reader.sampleRate();
    if (channels) *channels = reader.channelCount();
    return reader.readAllMono();
}

// Speech from espeak-ng at `rate` with `pad` seconds of silence at each end.
std::vector<float> speech(const TemporaryFolder& folder, double pad = 1.0, int rate = kRate) {
    const auto file = folder.path() / "spoken.wav";
    const std::string command = "espeak-ng -v en-us -w '" + file.string() +
                                "' 'we record the screen and talk about what happens in the editor'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("espeak-ng failed");
    AudioFileReader reader(file, {.sampleRate = rate, .channelCount = 1});
    std::vector<float> voice = reader.readAllMono();
    std::vector<float> out(static_cast<std::size_t>(pad * rate), 0.0f);
    out.insert(out.end(), voice.begin(), voice.end());
    out.resize(out.size() + static_cast<std::size_t>(pad * rate), 0.0f);
    return out;
}

std::vector<float> scaledTo(std::vector<float> samples, double lufs) {
    const float gain = static_cast<float>(std::pow(10.0, (lufs - loudnessOf(samples)) / 20));
    for (float& s : samples) s *= gain;
    return samples;
}

TEST(VoiceProcessor, NormalizationGainBringsTheVoiceToMinus16WithinTwelveDecibels) {
    struct Case {
        std::optional<double> loudness;
        float gain;
    };
    const Case cases[] = {{std::nullopt, 1.4999496f}, {-40, 13.4999495f}, {-28, 13.4999495f},
                          {-16, 1.4999496f},          {-2, -10.5000505f}, {-4, -10.5000505f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(VoiceProcessor::normalizationGain(c.loudness), c.gain, 1e-5) << c.loudness.value_or(0);
    }
}

TEST(VoiceProcessor, FiltersHaveTheirDesignedResponse) {
    const auto highPass = VoiceDsp::Biquad::highPass(kRate, 80);
    EXPECT_NEAR(highPass.responseDb(kRate, 80), -3.01, 0.05);
    EXPECT_NEAR(highPass.responseDb(kRate, 1000), 0.0, 0.05);
    EXPECT_LT(highPass.responseDb(kRate, 20), -20);
    const auto presence = VoiceDsp::Biquad::peaking(kRate, 3000, 1.0, 2.5);
    EXPECT_NEAR(presence.responseDb(kRate, 3000), 2.5, 1e-6);
    EXPECT_NEAR(presence.responseDb(kRate, 200), 0.0, 0.1);

    const VoiceDsp::Compressor compressor(kRate, -24, 6, 0.01, 0.15);
    EXPECT_EQ(compressor.gainDb(-30), 0.0);
    EXPECT_GT(compressor.gainDb(-20) + 20, -24.0);    // still rising above the threshold…
    EXPECT_LT(compressor.gainDb(0) + 0, -24.0 + 6);   // …never past the headroom
}

TEST(VoiceProcessor, LimiterKeepsLengthAlignmentAndTheCeiling) {
    // Quiet material passes at unity once the output volume is compensated, frame for frame.
    std::vector<float> quiet = whiteNoise(0.5, kRate, -40);
    const auto same = VoiceProcessor::limitToCeiling(quiet, kRate, 1.4999496f);
    ASSERT_EQ(same.size(), quiet.size());
    for (std::size_t i = 0; i < quiet.size(); i += 997) EXPECT_NEAR(same[i], quiet[i], 1e-4) << i;

    // Loud material with a large pre-gain: the same length, nothing above 0.8414.
    std::vector<float> loud = whiteNoise(0.7, kRate, -6);
    testsupport::addTone(loud, kRate, 200, -3, 0.2, 0.3);
    const auto limited = VoiceProcessor::limitToCeiling(loud, kRate, 12);
    ASSERT_EQ(limited.size(), loud.size());
    float peak = 0;
    for (float s : limited) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, VoiceProcessor::kCeiling);
    EXPECT_GT(peak, 0.8f);
}

TEST(VoiceProcessor, PodcastReachesTheTargetLoudnessAtTheSourceLength) {
    TemporaryFolder folder;
    const std::vector<float> voice = speech(folder);
    for (const double input : {-40.0, -16.0, -2.0}) {
        struct {
            double input;
        } c{input};
        const auto source = folder.path() / ("voice" + std::to_string(static_cast<int>(c.input)) + ".wav");
        writeWav(source, kRate, 1, scaledTo(voice, c.input));
        const auto output = folder.path() / ("podcast" + std::to_string(static_cast<int>(c.input)) + ".m4a");
        std::vector<double> reports;
        const auto run =
            VoiceProcessor::process(source, MicrophoneProcessing::podcast, output, [&](double v) { reports.push_back(v); });
        ASSERT_TRUE(run.measuredLoudness.has_value());
        EXPECT_EQ(run.preGainDb, VoiceProcessor::normalizationGain(run.measuredLoudness));
        // -16 LUFS, or as close as 12 dB of gain reach.
        const double expected = std::clamp(-16.0, *run.measuredLoudness - 12, *run.measuredLoudness + 12);
        if (c.input == -40) {
            EXPECT_NEAR(run.preGainDb, 13.4999495f, 1e-5);
        }

        int rate = 0;
        int channels = 0;
        const auto result = decode(output, &rate, &channels);
        EXPECT_EQ(rate, kRate);
        EXPECT_EQ(channels, 1);
        // Every frame goes to the encoder; the MPEG-4 file states its length to within a few
        // frames of one AAC packet.
        EXPECT_NEAR(static_cast<double>(result.size()), static_cast<double>(voice.size()), 64) << c.input;
        EXPECT_NEAR(loudnessOf(result), expected, 1.0) << c.input;
        float peak = 0;
        for (float s : result) peak = std::max(peak, std::abs(s));
        // The samples handed to the encoder stay under the ceiling (see the limiter test); lossy
        // coding may overshoot a little.
        EXPECT_LE(peak, VoiceProcessor::kCeiling + 0.06f) << "after AAC coding, input " << c.input;

        ASSERT_FALSE(reports.empty());
        EXPECT_GT(reports.back(), 0.99);
        for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i] - reports[i - 1], 0.01 - 1e-12);
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](double v) { return v > 0.4 && v <= 0.5; }));
    }
}

TEST(VoiceProcessor, NoiseReductionLowersTheFloorAndKeepsTheSpeech) {
    TemporaryFolder folder;
    std::vector<float> clean = scaledTo(speech(folder, 2.0), -20);
    std::vector<float> noisy = clean;
    const std::vector<float> noise = whiteNoise(static_cast<double>(clean.size()) / kRate, kRate, -50);
    for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] += noise[i];
    // Stereo in, mono out.
    std::vector<float> stereo;
    for (float s : noisy) {
        stereo.push_back(s);
        stereo.push_back(s);
    }
    const auto source = folder.path() / "noisy.wav";
    writeWav(source, kRate, 2, stereo);
    const auto output = folder.path() / "clean.m4a";
    VoiceProcessor::process(source, MicrophoneProcessing::noiseReduction, output);

    int channels = 0;
    const auto result = decode(output, nullptr, &channels);
    EXPECT_EQ(channels, 1);
    ASSERT_NEAR(static_cast<double>(result.size()), static_cast<double>(noisy.size()), 64);
    // The last second is noise only; the middle is speech.
    const auto tailBefore = std::span(noisy).last(kRate);
    const auto tailAfter = std::span(result).last(kRate);
    EXPECT_GE(rmsDb(tailBefore) - rmsDb(tailAfter), 15.0);
    const std::size_t speechStart = 2 * kRate;
    const std::size_t speechLength = clean.size() - 4 * kRate;
    EXPECT_NEAR(rmsDb(std::span(result).subspan(speechStart, speechLength)),
                rmsDb(std::span(clean).subspan(speechStart, speechLength)), 2.0);

}

// The lag of `result` behind `source` over one second from `from`, within +-200 frames.
int lagOf(std::span<const float> source, std::span<const float> result, std::size_t from, std::size_t length) {
    int bestLag = 0;
    double best = -1;
    for (int lag = -200; lag <= 200; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            sum += static_cast<double>(source[i]) * result[static_cast<std::size_t>(static_cast<int>(i) + lag)];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

TEST(VoiceProcessor, TheSuppressorsDelayIsTakenOutAtEveryRate) {
    TemporaryFolder folder;
    for (const int rate : {48000, 44100, 32000, 22050, 16000}) {
        const std::vector<float> voice = scaledTo(speech(folder, 0.5, rate), -20);
        const auto source = folder.path() / ("voice" + std::to_string(rate) + ".wav");
        writeWav(source, rate, 1, voice);
        const auto output = folder.path() / ("voice" + std::to_string(rate) + ".m4a");
        VoiceProcessor::process(source, MicrophoneProcessing::noiseReduction, output);
        int decodedRate = 0;
        const auto result = decode(output, &decodedRate);
        EXPECT_EQ(decodedRate, rate);
        ASSERT_GT(result.size(), static_cast<std::size_t>(rate * 2));
        EXPECT_LE(std::abs(lagOf(voice, result, static_cast<std::size_t>(rate), static_cast<std::size_t>(rate))), 2) << rate;
    }
}

TEST(VoiceProcessor, ARateTheSuppressorCannotTakeIsCleanedAt48kHz) {
    TemporaryFolder folder;
    const auto source = folder.path() / "old.wav";
    writeWav(source, 11025, 1, whiteNoise(1.5, 11025, -30));
    const auto output = folder.path() / "old.m4a";
    VoiceProcessor::process(source, MicrophoneProcessing::noiseReduction, output);
    int rate = 0;
    const auto result = decode(output, &rate);
    EXPECT_EQ(rate, 48000);
    EXPECT_NEAR(static_cast<double>(result.size()) / rate, 1.5, 0.005);
}

TEST(VoiceProcessor, EmptyMissingAndCancelledSourcesLeaveNothing) {
    TemporaryFolder folder;
    const auto temporary = folder.path() / "tmp";
    std::filesystem::create_directories(temporary);
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", temporary.c_str(), 1);

    const auto empty = folder.path() / "empty.wav";
    writeWav(empty, kRate, 1, {});
    const auto output = folder.path() / "out.m4a";
    try {
        VoiceProcessor::process(empty, MicrophoneProcessing::podcast, output);
        ADD_FAILURE() << "no error";
    } catch (const VoiceProcessingError& error) {
        EXPECT_EQ(error.reason(), VoiceProcessingError::Reason::noAudio);
    }
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_THROW(VoiceProcessor::process(folder.path() / "missing.wav", MicrophoneProcessing::podcast, output), MediaError);

    const auto source = folder.path() / "noise.wav";
    writeWav(source, kRate, 1, whiteNoise(3, kRate, -30));
    std::stop_source stop;
    EXPECT_THROW(VoiceProcessor::process(source, MicrophoneProcessing::podcast, output,
                                         [&](double v) {
                                             if (v > 0.2) stop.request_stop();
                                         },
                                         stop.get_token()),
                 Cancelled);
    // An existing destination is never overwritten.
    std::ofstream(folder.path() / "taken.m4a") << "keep";
    EXPECT_THROW(VoiceProcessor::process(source, MicrophoneProcessing::noiseReduction, folder.path() / "taken.m4a"),
                 FileAccessError);
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "intermediate files left behind";

    if (previous) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

}  // namespace
}  // namespace vorlane
