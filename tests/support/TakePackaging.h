#pragma once

// The package request of a finished take, filled from the recording coordinator as the program fills
// it after a take: the screen video, the take's other files beside it, and its recorded input.

#include "Project/Managers/PackageManager.h"
#include "Take/Capture/RecordingCoordinator.h"

#include <chrono>
#include <filesystem>

namespace vorlane::testsupport {

inline TakePackageRequest packageRequestOf(const RecordingCoordinator& coordinator, const std::filesystem::path& video,
                                           const MouseRecording& input, const CaptureMeta& captureMeta) {
    TakePackageRequest request;
    request.name = video.stem().string();
    request.videoURL = video;
    request.mouseRecording = &input;
    request.captureMeta = captureMeta;
    request.micAudioURL = coordinator.lastMicAudioURL();
    request.systemAudioURL = coordinator.lastSystemAudioURL();
    request.webcamURL = coordinator.lastWebcamURL();
    request.webcamStartOffset = coordinator.lastWebcamStartOffset();
    if (request.webcamURL) request.webcamDuration = coordinator.lastWebcamDuration();
    request.parentFolder = video.parent_path();
    request.recordingStartDate = coordinator.recordingStartDate().value_or(std::chrono::system_clock::now());
    request.processTimeStartMs = coordinator.processTimeStartMs();
    request.appVersion = "0.1.0";
    return request;
}

}  // namespace vorlane::testsupport
