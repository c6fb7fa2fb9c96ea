#include "Render/Audio/HeldSounds.h"

#include "Platform/Media/AudioFileReader.h"

#include <algorithm>
#include <cmath>

namespace vorlane::HeldSounds {

namespace {

constexpr double kTargetRate = 16000;
constexpr double kFrameStep = 0.01;          // seconds per frame on the result's clock
constexpr double kVoicedShare = 0.45;        // autocorrelation peak over energy
constexpr double kSilentEnergy = 1e-9;
constexpr int kMaxFrameGap = 5;              // frames between members of one run
constexpr double kShortestHeld = 0.25;       // seconds

// Largest r(L) for L in [first, last] of x (zero beyond `length`), or stop early once a lag
// passes `enough`: the caller only needs to know whether the peak passes it.
float correlationPeak(const float* x, int length, int first, int last, float enough) {
    float peak = -std::numeric_limits<float>::infinity();
    constexpr int kBlock = 8;
    for (int lag = first; lag <= last; lag += kBlock) {
        float acc[kBlock] = {};
        const int lags = std::min(kBlock, last - lag + 1);
        // Every lag in the block sees the same x[n]; x is zero-padded past `length`, so running
        // n to length - lag for the first lag of the block is exact for all of them.
        const int count = length - lag;
        for (int n = 0; n < count; ++n) {
            const float xn = x[n];
            const float* ahead = x + n + lag;
            for (int j = 0; j < kBlock; ++j) acc[j] += xn * ahead[j];
        }
        for (int j = 0; j < lags; ++j) peak = std::max(peak, acc[j]);
        if (peak > enough) return peak;
    }
    return peak;
}

}  // namespace

Analysis analysisFor(double sampleRate) {
    Analysis a;
    const double factor = std::round(sampleRate / kTargetRate);   // halves away from zero
    a.decimation = factor > 1 ? static_cast<int>(factor) : 1;
    a.rate = a.decimation > 1 ? sampleRate / a.decimation : sampleRate;
    a.hop = static_cast<int>(0.01 * a.rate);
    a.frameLength = static_cast<int>(0.025 * a.rate);
    a.shortestLag = static_cast<int>(a.rate / 400);
    a.longestLag = static_cast<int>(a.rate / 70);
    return a;
}

std::vector<TimeRange> runs(std::span<const float> samples, double sampleRate) {
    if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return {};
    const Analysis a = analysisFor(sampleRate);

    std::vector<float> decimated;
    std::span<const float> x = samples;
    if (a.decimation > 1) {
        const std::size_t d = static_cast<std::size_t>(a.decimation);
        decimated.resize(samples.size() / d);
        const float scale = 1.0f / static_cast<float>(d);
        for (std::size_t i = 0; i < decimated.size(); ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < d; ++k) sum += samples[i * d + k];
            decimated[i] = sum * scale;
        }
        x = decimated;
    }
    if (a.hop < 1 || a.frameLength < 1 || x.size() < static_cast<std::size_t>(a.frameLength)) return {};
    const std::size_t frames = (x.size() - static_cast<std::size_t>(a.frameLength)) / static_cast<std::size_t>(a.hop) + 1;
    const auto frameLength = static_cast<std::size_t>(a.frameLength);

    // Levels first: only frames loud enough need the costly pitch test.
    std::vector<float> levels(frames);
    std::vector<double> energies(frames);
    std::vector<float> means(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        const float* frame = x.data() + k * static_cast<std::size_t>(a.hop);
        double sum = 0;
        for (std::size_t n = 0; n < frameLength; ++n) sum += frame[n];
        const float mean = static_cast<float>(sum / static_cast<double>(frameLength));
        double energy = 0;
        for (std::size_t n = 0; n < frameLength; ++n) {
            const float v = frame[n] - mean;
            energy += static_cast<double>(v) * v;
        }
        means[k] = mean;
        energies[k] = energy;
        levels[k] = static_cast<float>(10.0 * std::log10(std::max(1e-12, energy / static_cast<double>(frameLength))));
    }
    std::vector<float> sorted = levels;
    const std::size_t tenth = sorted.size() / 10;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(tenth), sorted.end());
    const double threshold = std::max(-45.0, static_cast<double>(sorted[tenth]) + 12.0);

    // The scratch frame is followed by a zero tail as long as the longest lag (plus one block).
    std::vector<float> scratch(frameLength + static_cast<std::size_t>(a.longestLag) + 16, 0.0f);
    std::vector<std::pair<std::size_t, std::size_t>> frameRuns;   // first and last frame
    for (std::size_t k = 0; k < frames; ++k) {
        if (static_cast<double>(levels[k]) < threshold || energies[k] <= kSilentEnergy) continue;
        const float* frame = x.data() + k * static_cast<std::size_t>(a.hop);
        for (std::size_t n = 0; n < frameLength; ++n) scratch[n] = frame[n] - means[k];
        const float enough = static_cast<float>(kVoicedShare * energies[k]);
        const float peak = correlationPeak(scratch.data(), a.frameLength, a.shortestLag, a.longestLag, enough);
        if (!(static_cast<double>(peak) / energies[k] > kVoicedShare)) continue;
        if (!frameRuns.empty() && k - frameRuns.back().second <= static_cast<std::size_t>(kMaxFrameGap)) {
            frameRuns.back().second = k;
        } else {
            frameRuns.emplace_back(k, k);
        }
    }

    std::vector<TimeRange> result;
    for (const auto& [first, last] : frameRuns) {
        const TimeRange range{static_cast<double>(first) * kFrameStep, static_cast<double>(last + 1) * kFrameStep};
        if (range.length() >= kShortestHeld - 1e-9) result.push_back(range);
    }
    return result;
}

std::vector<TimeRange> measure(const std::filesystem::path& file) {
    AudioFileReader reader(file);
    const double rate = reader.sampleRate();
    const std::vector<float> mono = reader.readAllMono();
    return runs(mono, rate);
}

}  // namespace vorlane::HeldSounds
