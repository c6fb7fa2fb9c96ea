#pragma once

// How loud a recording is in short consecutive windows, and the stretches in which somebody is
// audibly speaking. The filler-removal action measures the microphone with 20 ms windows and hands
// the voiced runs to the cut plan.

#include "Timeline/TimeRange.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vorlane {

struct EnergyProfile {
    double window = 0;           // seconds: a whole number of frames over the sample rate
    std::vector<float> levels;   // dB per window from the start (mean power, full scale 0), >= -120

    bool operator==(const EnergyProfile&) const = default;

    // Reads the audio file and measures it in windows of `window` seconds (truncated to whole
    // frames, at least one). Throws MediaError when the file cannot be read, std::invalid_argument
    // for a window that is not a usable length at the file's rate.
    static EnergyProfile measure(const std::filesystem::path& file, double window);

    // The stretches at least 12 dB above the quietest tenth of the windows (and never under
    // -45 dB), with gaps of up to two windows closed. Sorted, not overlapping.
    std::vector<TimeRange> voicedRuns() const;

    // Builds a profile from samples handed in pieces of any size; a window runs on across pieces.
    class Builder {
    public:
        Builder(int64_t framesPerWindow, double sampleRate);
        // `channels` holds one span per channel, all of `frames` samples.
        void append(std::span<const std::span<const float>> channels, std::size_t frames);
        void appendMono(std::span<const float> samples);
        EnergyProfile finish() &&;

    private:
        void addFramePower(double power);
        int64_t m_framesPerWindow;
        double m_sampleRate;
        double m_sum = 0;
        int64_t m_count = 0;
        std::vector<float> m_levels;
    };

    // The level of a mean power: 10 log10, or -120 at or below 1e-12.
    static float levelOf(double meanPower);
};

}  // namespace vorlane
