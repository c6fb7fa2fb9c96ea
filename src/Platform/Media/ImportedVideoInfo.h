#pragma once

#include "Core/Geometry.h"
#include "Platform/Media/MediaProbe.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

// What a project made from an imported video needs to know about the file.
struct ImportedVideoInfo {
    Size size;                     // pixels of the first video track, upright (rotation applied)
    double frameRate = 60;         // the track's nominal rate; 60 when the file declares none
    double duration = 0;           // seconds of the video track (the file's duration when unknown)
    bool isVariableFrameRate = false;
    std::optional<double> audioDuration;   // end of the first audio track, seconds; absent without usable sound
    std::string containerExtension;        // the container's usual file-name extension, e.g. "mp4"; may be empty
    bool operator==(const ImportedVideoInfo&) const = default;
};

// True when the nominal rate and the shortest frame disagree by more than 10 %:
// |1 / minFrameDuration − nominalRate| / nominalRate > 0.1. Unknown values (≤ 0) give false.
bool isVariableFrameRate(double nominalRate, double minFrameDuration);

// The rules above applied to a probe. Throws MediaError(noVideoTrack) for a file without a picture.
ImportedVideoInfo importedVideoInfo(const MediaInfo& media);

// Probes `file` and applies the rules. Throws MediaError. Thread-safe.
ImportedVideoInfo probeImportedVideo(const std::filesystem::path& file);

}  // namespace vorlane
