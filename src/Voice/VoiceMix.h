#pragma once

// Lays the spoken lines of a new voice into one narration as long as the recording: each line's
// audio starts where the line started in the recording; audio longer than the time until the next
// line is sped up (pitch kept) up to 1.15 times, and what still does not fit is cut with a short
// linear fade just before the next line. The mix is 48 kHz mono float; times become sample
// positions as seconds × 48,000 rounded half away from zero.

#include "Project/VoiceOver.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace vorlane {

// Where and how one clip goes into the mix.
struct VoicePlacement {
    double start = 0;                   // seconds of the mix: the line's start
    double rate = 1;                    // speed-up, 1.0 … 1.15
    double length = 0;                  // seconds of the sped-up clip that are used
    std::optional<double> fadeOutAt;    // seconds of the mix where the fade-out starts; none when it fits

    bool operator==(const VoicePlacement&) const = default;
};

namespace VoiceMix {

inline constexpr int kSampleRate = 48000;
inline constexpr double kSmallestRoom = 0.01;
inline constexpr double kLargestRate = 1.15;
inline constexpr double kFade = 0.03;
inline constexpr int64_t kFadeSamples = 1440;
inline constexpr double kStretchThreshold = 1.0001;
// Reply audio is read by these demuxers only (WAV, MP3, MP4/AAC, Ogg), recognised from at most
// this many bytes.
inline constexpr const char* kClipFormats = "wav,mp3,mov,mp4,m4a,aac,ogg";
inline constexpr int64_t kClipProbeBytes = 1 << 20;

// seconds × 48,000, rounded half away from zero.
int64_t samples(double seconds);

// One placement per pair of line and clip length, for as many pairs as both lists have. `end`:
// no line sounds after it (the last line's room ends there).
std::vector<VoicePlacement> placements(const std::vector<VoiceLine>& lines, const std::vector<double>& clipDurations,
                                       double end);

// The most a clip may hold: ten minutes.
inline constexpr double kLongestClip = 600;
inline constexpr const char* kClipTooLong = "The voice service sent audio far longer than its line.";

// The longest audio a line of `span` seconds may come back as: four times its span and 5 s more
// (a short line may be spoken slowly), at most kLongestClip.
double longestClip(double span);

// A clip of the service's audio as 48 kHz mono float (channels averaged). Throws MediaError when
// it is not audio of an allowed format, and VoiceError::failed(kClipTooLong) when it lasts longer
// than `longest` seconds, having decoded no more than that.
std::vector<float> decoded(const std::filesystem::path& clip, double longest = kLongestClip);

// Decoded samples kept between measuring a clip and mixing it: this machine's 32-bit floats,
// written atomically and readable by the user only. readSamples() throws when the file cannot be
// read or holds more than kLongestClip.
void writeSamples(const std::filesystem::path& file, std::span<const float> samples);
std::vector<float> readSamples(const std::filesystem::path& file);

// The samples of clip `index`; called from the mixing threads, two at a time.
using ClipSource = std::function<std::vector<float>(std::size_t index)>;

// Writes the mix of `clips` (paired in order with `placements`) as a mono AAC file, 48 kHz,
// 128 kbit/s, of `duration` seconds, to `destination`, replacing a file that is there. The file is
// written beside it under a temporary name and renamed when complete, so a failure leaves no
// partial file (and the earlier one, if any, as it was). Throws the decoding, encoding or file
// error; Cancelled when `stop` is requested. Any thread. Clips are decoded and stretched
// on two threads of its own a few clips ahead, while the calling thread adds them in order and
// encodes the part of the mix that no clip still to come reaches.
void render(const std::vector<std::filesystem::path>& clips, const std::vector<VoicePlacement>& placements,
            double duration, const std::filesystem::path& destination, std::stop_token stop = {});
// The same for clips decoded before: `clipCount` clips taken from `clipAt`.
void render(std::size_t clipCount, const ClipSource& clipAt, const std::vector<VoicePlacement>& placements,
            double duration, const std::filesystem::path& destination, std::stop_token stop = {});

// The mix itself, before it is encoded: the samples render() writes, clamped to −1 … 1.
std::vector<float> mix(const std::vector<std::vector<float>>& clips, const std::vector<VoicePlacement>& placements,
                       double duration, std::stop_token stop = {});

}  // namespace VoiceMix

}  // namespace vorlane
