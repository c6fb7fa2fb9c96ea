#pragma once

// Held, voiced sounds in a recording: stretches of at least a quarter of a second that are loud
// enough and strongly periodic at a voice pitch (70-400 Hz), such as a drawn-out hum or a vowel
// held while hesitating. The cut plan treats those that barely overlap words as fillers.

#include "Timeline/TimeRange.h"

#include <filesystem>
#include <span>
#include <vector>

namespace vorlane::HeldSounds {

// The analysis grid for a sample rate: the signal is decimated by `decimation` (block means) to
// about 16 kHz, then cut into frames of `frameLength` samples every `hop` samples, and a pitch is
// looked for between the lags `shortestLag` and `longestLag`.
struct Analysis {
    int decimation = 1;
    double rate = 0;   // Hz after decimation
    int hop = 0;
    int frameLength = 0;
    int shortestLag = 0;
    int longestLag = 0;
    bool operator==(const Analysis&) const = default;
};
Analysis analysisFor(double sampleRate);

// Reads the file, mixes it to mono and returns runs() of the mix. Throws MediaError.
std::vector<TimeRange> measure(const std::filesystem::path& file);

// The held sounds of a mono signal, in seconds (frame k starts at k x 0.01 s). Sorted, not
// overlapping, each at least 0.25 s long. A signal too short for one frame gives none.
std::vector<TimeRange> runs(std::span<const float> samples, double sampleRate);

}  // namespace vorlane::HeldSounds
