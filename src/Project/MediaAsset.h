#pragma once

// Which media files a project uses and what its screen video is like. The stored paths are relative
// to the package folder; the absolute locations beside them are derived from the folder the package
// was opened from and never written.

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"
#include "Timeline/RecordingSpan.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

struct MediaAsset {
    std::string videoRelativePath;                          // stored as "videoPath"
    std::string mouseDataRelativePath;                      // "mouseDataPath"; legacy, no file is written there
    std::optional<std::string> micAudioRelativePath;        // "micAudioPath"
    std::optional<std::string> systemAudioRelativePath;     // "systemAudioPath"
    std::filesystem::path videoURL;                         // not stored
    std::filesystem::path mouseDataURL;                     // not stored
    std::optional<std::filesystem::path> micAudioURL;       // not stored
    std::optional<std::filesystem::path> systemAudioURL;    // not stored
    std::optional<std::string> webcamRelativePath;          // "webcamPath"; none when the take had no camera
    double webcamStartOffset = 0;   // seconds of screen video at the camera's time 0: camera = screen − offset
    std::optional<double> webcamDuration;   // seconds of usable camera video; none: the file's own length
    std::vector<RecordingSpan> webcamHiddenSpans;           // "webcamHidden"; screen-video seconds
    std::optional<std::filesystem::path> webcamURL;         // not stored
    Size pixelSize;                                         // of the screen video's frames
    double frameRate = 0;                                   // nominal frames per second
    double duration = 0;                                    // seconds of screen video
    bool isVariableFrameRate = false;

    // Sets the locations to the package folder joined with the stored paths (no clean-up, no link
    // resolution, no check that the files exist). The microphone and system-audio locations keep
    // their old value when there is no stored path; the camera's becomes none.
    void resolveURLs(const std::filesystem::path& packageFolder);

    bool operator==(const MediaAsset&) const = default;
};

// What a stored screen video may be, checked before anything sizes a buffer or a loop by it: any
// size a frame can be allocated for and any frame rate a container may state. Zero, negative and
// non-finite values fail the read.
inline constexpr double kMaxStoredMediaSide = 16384;        // pixels
inline constexpr double kMaxStoredMediaFrameRate = 1000;    // frames per second

// What an imported video must be for the program to handle it (refused with a clear message).
inline constexpr double kMinMediaSide = 16;       // pixels
inline constexpr double kMaxMediaSide = 8192;
inline constexpr double kMinMediaFrameRate = 1;   // frames per second
inline constexpr double kMaxMediaFrameRate = 240;

// Camera keys are written only with a camera path: "webcamStartOffset" always, "webcamDuration"
// when set, "webcamHidden" when not empty. On reading, the locations are the stored paths as they
// stand until resolveURLs runs. A pixel side or a frame rate that is not positive or past its
// stored limit, or a negative duration, fails the read.
Json toJson(const MediaAsset& media);
MediaAsset readMediaAsset(const JsonReader& in);

}  // namespace vorlane
