#pragma once

#include "Core/Geometry.h"
#include "Core/MediaTime.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// A quarter turn clockwise that a player applies to a track's stored pictures to show them upright.
enum class QuarterTurn { none, clockwise90, halfTurn, clockwise270 };

struct VideoTrackInfo {
    int streamIndex = -1;
    int storedWidth = 0;    // pixels of the coded pictures, before any rotation
    int storedHeight = 0;
    // The stored size after the track's display matrix: the bounding box of the transformed
    // corners, so a landscape track with a quarter turn reports a portrait size. Pixels.
    Size displaySize;
    QuarterTurn rotation = QuarterTurn::none;   // the matrix's rotation rounded to a quarter turn
    double nominalFrameRate = 0;   // average frames per second the file declares; 0 when it gives none
    double minFrameDuration = 0;   // shortest time between two frames, seconds; 0 when unknown
    double startTime = 0;          // seconds
    std::optional<double> duration;   // seconds, when the file says
    int64_t frameCount = 0;        // 0 when the file does not say
    std::string codecName;

    std::optional<double> endTime() const;
    bool operator==(const VideoTrackInfo&) const = default;
};

struct AudioTrackInfo {
    int streamIndex = -1;
    double startTime = 0;             // seconds
    std::optional<double> duration;   // seconds, when known
    int sampleRate = 0;               // Hz
    int channelCount = 0;
    std::string codecName;

    std::optional<double> endTime() const;
    bool operator==(const AudioTrackInfo&) const = default;
};

struct MediaInfo {
    std::optional<double> duration;   // of the whole file, seconds, when known
    // The file-name extension usual for the container, without the dot ("mp4", "mov", "mkv"); empty
    // when the demuxer names none.
    std::string containerExtension;
    std::vector<VideoTrackInfo> videoTracks;   // in file order; cover pictures are not tracks
    std::vector<AudioTrackInfo> audioTracks;   // in file order
    bool operator==(const MediaInfo&) const = default;
};

// Reads what a media file holds without decoding it. When the container does not index every
// video frame (or gives no track durations), the packets are read once to find them. Throws
// MediaError (cannotOpen, notAMovie, decodeFailed). Thread-safe (no shared state).
MediaInfo probeMedia(const std::filesystem::path& file);

// Only the file's duration as its headers declare it, in FFmpeg's microsecond ticks (absent when
// they don't). Throws MediaError (cannotOpen, notAMovie). Thread-safe.
std::optional<MediaTime> probeDuration(const std::filesystem::path& file);

}  // namespace vorlane
