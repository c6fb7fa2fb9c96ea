#pragma once

#include "Models/MouseRecording.h"
#include "Timeline/RecordingSpan.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

// Everything a take hands on when it ends: its files beside the screen video, its recorded input,
// the camera's timing, the spans during which an input was switched off or the camera hidden, and
// the clock readings of its first screen frame. The recording coordinator's stop makes it; the
// application's recording state keeps it until it becomes a project or is discarded; the package
// maker takes it as it is. Times are seconds of recorded (pause-free) time unless said otherwise.
struct FinishedTake {
    std::optional<std::filesystem::path> videoURL;         // the screen video; none when it could not be finished
    // The recorded input, shared and never changed once the take has ended (an hour of it is tens
    // of megabytes: the take is handed on without copying it); none: no input was recorded.
    std::shared_ptr<const MouseRecording> mouseRecording;
    std::optional<std::filesystem::path> micAudioURL;
    std::optional<std::filesystem::path> systemAudioURL;
    std::optional<std::filesystem::path> webcamURL;
    double webcamStartOffset = 0;                          // s of screen video at the camera's first frame
    std::optional<double> webcamDuration;                  // s of camera video; none when no camera file was recorded
    std::vector<RecordingSpan> webcamHiddenSpans;
    RecordingSpansByToggle toggleSpans;
    // Wall-clock moment and host-clock (CLOCK_MONOTONIC) milliseconds of the first screen frame;
    // none and 0 when no frame was ever timed.
    std::optional<std::chrono::system_clock::time_point> recordingStartDate;
    int64_t processTimeStartMs = 0;

    // The microphone, system-audio and camera files, in that order (the screen video is not among them).
    std::vector<std::filesystem::path> mediaFiles() const {
        std::vector<std::filesystem::path> files;
        for (const auto* file : {&micAudioURL, &systemAudioURL, &webcamURL})
            if (*file) files.push_back(**file);
        return files;
    }

    // Lets go of the recorded input and of the media files' paths (the files themselves stay where
    // they are); the screen video, the camera's timing, the spans and the clock readings stay.
    void releaseMedia() {
        mouseRecording.reset();
        micAudioURL.reset();
        systemAudioURL.reset();
        webcamURL.reset();
    }
};

}  // namespace vorlane
