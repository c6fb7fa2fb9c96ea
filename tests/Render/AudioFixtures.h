#pragma once

// Generated audio for the audio tests: signals in memory and 32-bit float WAV files.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vorlane::testsupport {

// Writes interleaved float samples as a WAV file (IEEE float, little-endian). With
// `declaredFrames`, the header promises that many frames (a "fact" chunk, and a data chunk that
// claims them) whatever the samples hold: a file that breaks off before the length it declares.
inline void writeWav(const std::filesystem::path& path, int rate, int channels, std::span<const float> interleaved,
                     std::optional<uint32_t> declaredFrames = std::nullopt) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto dataBytes = static_cast<uint32_t>(interleaved.size() * 4);
    const uint32_t factBytes = declaredFrames ? 12 : 0;
    out.write("RIFF", 4);
    u32(36 + factBytes + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 4));
    u16(static_cast<uint16_t>(channels * 4));
    u16(32);
    if (declaredFrames) {
        out.write("fact", 4);
        u32(4);
        u32(*declaredFrames);
    }
    out.write("data", 4);
    u32(declaredFrames ? *declaredFrames * static_cast<uint32_t>(channels) * 4 : dataBytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), static_cast<std::streamsize>(dataBytes));
}

inline std::vector<float> silence(double seconds, int rate) {
    return std::vector<float>(static_cast<std::size_t>(std::llround(seconds * rate)), 0.0f);
}

// Gaussian white noise with the given RMS level in dBFS.
inline std::vector<float> whiteNoise(double seconds, int rate, double levelDb, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, static_cast<float>(std::pow(10.0, levelDb / 20)));
    std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (float& s : out) s = normal(generator);
    return out;
}

// Adds a sine of the given RMS level (dBFS) from `start` for `seconds` into `signal`.
inline void addTone(std::vector<float>& signal, int rate, double hertz, double levelDb, double start, double seconds) {
    const double amplitude = std::pow(10.0, levelDb / 20) * std::numbers::sqrt2;
    const auto first = static_cast<std::size_t>(std::llround(start * rate));
    const auto count = static_cast<std::size_t>(std::llround(seconds * rate));
    for (std::size_t i = 0; i < count && first + i < signal.size(); ++i) {
        signal[first + i] += static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate));
    }
}

inline double rmsDb(std::span<const float> samples) {
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return 10 * std::log10(std::max(1e-20, sum / static_cast<double>(std::max<std::size_t>(1, samples.size()))));
}

}  // namespace vorlane::testsupport
