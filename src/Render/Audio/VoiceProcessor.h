#pragma once

// Turns a recorded microphone file into a cleaned-up mono AAC copy on this machine: noise removed
// (noiseReduction), or noise removed, equalised, compressed and brought to -16 LUFS through a peak
// limiter with a ceiling of 0.8414 (podcast). The output has exactly the source's length in frames
// at the source's rate (a rate the noise suppressor cannot take is read at 48 kHz instead, keeping
// the duration). Runs on the calling thread; calls share nothing and may run side by side.

#include "Core/VorlaneError.h"
#include "Project/OutputOptions.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace vorlane {

class VoiceProcessingError : public VorlaneError {
public:
    enum class Reason { unitUnavailable, noAudio, renderFailed };
    explicit VoiceProcessingError(Reason reason, std::string logText = {});
    Reason reason() const noexcept { return m_reason; }
    static std::string describe(Reason reason);

private:
    Reason m_reason;
};

namespace VoiceProcessor {

// Called with the fraction done, 0...1, on the processing thread; steps of at least 0.01, never
// decreasing, ending with 1.
using Progress = std::function<void(double)>;

// What a podcast run measured and applied (nothing for noiseReduction).
struct Report {
    std::optional<double> measuredLoudness;   // LUFS after noise removal, EQ and compression
    float preGainDb = 0;                      // normalizationGain(measuredLoudness)
    float makeUpDb = 0;                       // added to make up for what the limiter took off
};

// Writes the cleaned-up voice of `source` to `destination` (created new; on failure a partial file
// may remain there for the caller to remove). `mode` is noiseReduction or podcast; standard throws
// std::invalid_argument. Throws VoiceProcessingError, MediaError for an unreadable source,
// FileAccessError / AudioEncodingError for the output, Cancelled once `stop` is requested.
// The podcast chain brings the voice to -16 LUFS (at most 12 dB up or down): after the limiter
// has been tried on the whole voice, whatever loudness it took off is made up (at most 3 dB and
// never past the 12 dB limit), so the result lands within a fraction of a decibel of the target.
Report process(const std::filesystem::path& source, MicrophoneProcessing mode, const std::filesystem::path& destination,
               const Progress& progress = {}, std::stop_token stop = {});

// The limiter's pre-gain in dB for a measured integrated loudness: brings the voice to -16 LUFS
// within +-12 dB, plus the 1.4999496 dB that the final output volume of 0.8414 takes away.
float normalizationGain(std::optional<double> loudness);

inline constexpr float kCeiling = 0.8414f;

// The podcast chain's second pass on samples in memory (pre-gain, limiter, output volume, clip);
// same length out as in. For tests and benchmarks.
std::vector<float> limitToCeiling(std::span<const float> samples, double sampleRate, float preGainDb);

}  // namespace VoiceProcessor

}  // namespace vorlane
