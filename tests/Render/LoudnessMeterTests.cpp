#include "Render/Audio/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace vorlane;

namespace {

std::vector<float> sine(double frequency, double amplitude, double seconds, double rate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return out;
}

std::optional<double> measure(const std::vector<float>& samples, double rate) {
    LoudnessMeter::Stream meter(rate);
    meter.append(samples);
    return meter.integratedLoudness();
}

}  // namespace

TEST(LoudnessMeter, MeasuresTheReferenceSineAtEveryRate) {
    // Away from 48 kHz the bilinear transform bends the shelf slightly: within 0.03 LU there.
    const struct { double rate; double amplitude; double lufs; double tolerance; } cases[] = {
        {48000, 1.0, -3.01, 0.01},
        {48000, 0.1, -23.01, 0.01},
        {44100, 1.0, -3.01, 0.03},
        {96000, 0.1, -23.01, 0.03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, amplitude " << c.amplitude);
        const auto loudness = measure(sine(997, c.amplitude, 5, c.rate), c.rate);
        ASSERT_TRUE(loudness.has_value());
        EXPECT_NEAR(*loudness, c.lufs, c.tolerance);
    }
}

TEST(LoudnessMeter, GivesTheSameResultWhateverTheBufferSizes) {
    const auto signal = sine(997, 0.3, 3.05, 48000);   // ends in an unfinished hop
    const auto whole = measure(signal, 48000);
    ASSERT_TRUE(whole.has_value());

    std::mt19937 random(7);
    const std::vector<std::vector<std::size_t>> chunkings = {
        {1}, {4096}, {4799}, {4801, 13, 1}, {},   // {} stands for random sizes
    };
    for (const auto& pattern : chunkings) {
        LoudnessMeter::Stream meter(48000);
        std::size_t at = 0, turn = 0;
        while (at < signal.size()) {
            const std::size_t size = pattern.empty() ? std::uniform_int_distribution<std::size_t>(1, 9000)(random)
                                                     : pattern[turn++ % pattern.size()];
            const std::size_t count = std::min(size, signal.size() - at);
            meter.append(std::span(signal).subspan(at, count));
            at += count;
        }
        EXPECT_EQ(meter.integratedLoudness(), whole);   // bit-identical: the same operations in the same order
    }
}

TEST(LoudnessMeter, CountsOnlyCompleteHops) {
    LoudnessMeter::Stream meter(48000);
    EXPECT_EQ(meter.samplesPerHop(), 4800);
    meter.append(sine(997, 0.1, 0.4, 48000));
    const auto fourHops = meter.integratedLoudness();
    ASSERT_TRUE(fourHops.has_value());

    // A loud tail shorter than a hop changes nothing, and reading twice gives the same value.
    meter.append(std::vector<float>(4799, 1.0f));
    EXPECT_EQ(meter.integratedLoudness(), fourHops);
    EXPECT_EQ(meter.integratedLoudness(), fourHops);
}

TEST(LoudnessMeter, GivesNothingWhenNothingCanBeMeasured) {
    const struct { const char* name; std::vector<float> samples; double rate; } cases[] = {
        {"digital silence", std::vector<float>(48000 * 2, 0.0f), 48000},
        {"under 400 ms, however loud", sine(997, 1.0, 0.399, 48000), 48000},
        {"below the absolute gate", sine(997, 1e-4, 2, 48000), 48000},
        {"a rate with no 100 ms hop", std::vector<float>(1000, 0.5f), 5},
        {"a rate that is not a number", std::vector<float>(1000, 0.5f), std::nan("")},
        {"no samples", {}, 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(measure(c.samples, c.rate), std::nullopt);
    }
    EXPECT_EQ(LoudnessMeter::Stream(5).samplesPerHop(), 0);
}

TEST(LoudnessMeter, RelativeGateDropsAQuietPassageButKeepsTheTransitionBlocks) {
    // 5 s at full scale then 5 s 20 dB lower. Ungated the mean power is about half the loud one
    // (near -6 LUFS); the relative gate drops the quiet blocks, and the three blocks straddling the
    // change (3/4, 1/2 and 1/4 loud) stay: (47 + 0.7525 + 0.505 + 0.2575) / 50 of the loud power.
    auto signal = sine(997, 1.0, 5, 48000);
    const auto quiet = sine(997, 0.1, 5, 48000);
    signal.insert(signal.end(), quiet.begin(), quiet.end());
    const auto loudness = measure(signal, 48000);
    ASSERT_TRUE(loudness.has_value());
    EXPECT_NEAR(*loudness, -3.01 + 10 * std::log10(48.515 / 50), 0.02);
}
