#pragma once

// Ten minutes of 48 kHz mono narration-like audio for the audio benchmarks: syllables of a voiced
// 120-240 Hz tone under a 3 Hz envelope, pauses every few seconds, a quiet noise floor. Written
// once per run as 16-bit WAV (what the analysis reads after decoding) into a private folder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace vorlane::bench {

inline constexpr double kBenchRate = 48000;
inline constexpr double kBenchSeconds = 600;

inline std::vector<float> narration(double seconds = kBenchSeconds, double rate = kBenchRate) {
    std::vector<float> audio(static_cast<std::size_t>(rate * seconds));
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 0.003f);
    double phase = 0;
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool pause = std::fmod(t, 7.0) > 5.5;
        const double pitch = 120 + 60 * (1 + std::sin(2 * std::numbers::pi * 0.23 * t));
        phase += 2 * std::numbers::pi * pitch / rate;
        const double syllables = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 3 * t);
        const double voice = pause ? 0 : 0.25 * syllables * (std::sin(phase) + 0.4 * std::sin(2 * phase));
        audio[i] = static_cast<float>(voice) + noise(random);
    }
    return audio;
}

inline void writeWav16(const std::filesystem::path& path, const std::vector<float>& mono, int rate) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(mono.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    std::vector<int16_t> pcm(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(mono[i], -1.0f, 1.0f) * 32767));
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(bytes));
}

// The benchmark's private folder, removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlane-audio-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The ten-minute narration as a WAV file, made on first use.
inline const std::filesystem::path& narrationWav() {
    static BenchFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder.path() / "narration.wav";
        writeWav16(path, narration(), static_cast<int>(kBenchRate));
        return path;
    }();
    return file;
}

}  // namespace vorlane::bench
