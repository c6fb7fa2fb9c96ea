#pragma once

// Cleaned-up microphone files kept on disk so that each (file, mode) pair is processed once: in the
// folder "voice" beside the microphone file inside the project package, or in the caller's
// fallback folder when the package cannot be written. A new result is written under a unique
// partial name and moved into place when complete, so nobody ever reads a half-written file, and
// overlapping runs for the same file leave exactly one. Keeps no state in memory.

#include "Project/OutputOptions.h"
#include "Render/Audio/VoiceProcessor.h"

#include <filesystem>
#include <optional>
#include <stop_token>

namespace vorlane::VoiceCache {

// Durations of a cache file and its source may differ by this much and still match.
inline constexpr double kDurationTolerance = 0.025;   // seconds

// <microphone folder>/voice/<microphone name without its last extension>.<mode>.v1.m4a
std::filesystem::path url(const std::filesystem::path& microphone, MicrophoneProcessing mode);

// True when the cache file is a regular file at least as new as the source and both read as audio
// whose durations differ by at most kDurationTolerance. Never throws.
bool isValid(const std::filesystem::path& cache, const std::filesystem::path& source);

// A valid processed file for `source` in `mode` (noiseReduction or podcast), processing it when
// needed. Throws what VoiceProcessor::process throws, and FileAccessError when the fallback folder
// cannot be created or the finished file cannot be put in place.
std::filesystem::path ensureProcessed(const std::filesystem::path& source, MicrophoneProcessing mode,
                                      const std::optional<std::filesystem::path>& fallbackDirectory,
                                      const VoiceProcessor::Progress& progress = {}, std::stop_token stop = {});

}  // namespace vorlane::VoiceCache
