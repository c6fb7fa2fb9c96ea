#pragma once

// A take's package as the editor opens it, around a screen video the caller made: the synthetic
// take's recorded input, no camera, no sound unless a microphone file is given, and a saved project whose timeline holds the empty
// zoom, cursor and keystroke tracks a new recording starts with. For the editor screen's tests, its
// window program and its benchmark.

#include "Project/Managers/PackageManager.h"
#include "Project/VorlaneProject.h"
#include "support/SyntheticTake.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace vorlane::testsupport {

struct EditorSamplePackage {
    VorlaneProject project;
    std::filesystem::path package;
};

inline EditorSamplePackage makeEditorSamplePackage(const std::filesystem::path& parent, const std::string& name,
                                                   const std::filesystem::path& video, Size pixelSize,
                                                   double frameRate, double seconds,
                                                   std::optional<std::filesystem::path> microphone = std::nullopt) {
    TakePackageRequest request;
    request.name = name;
    request.take.videoURL = video;
    request.take.micAudioURL = std::move(microphone);
    request.take.mouseRecording = std::make_shared<const MouseRecording>(makeSyntheticTake({.durationSeconds = seconds}));
    request.captureMeta = syntheticCaptureMeta();
    request.parentFolder = parent;
    request.appVersion = "0.1.0";
    const PackageInfo info = PackageManager::shared().createPackageV4(request);
    MediaAsset media;
    media.videoRelativePath = info.videoRelativePath;
    media.mouseDataRelativePath = info.mouseDataRelativePath;
    media.micAudioRelativePath = info.micAudioRelativePath;
    media.pixelSize = pixelSize;
    media.frameRate = frameRate;
    media.duration = seconds;
    media.resolveURLs(info.packageURL);
    CursorTrackV2 cursor;
    cursor.id = Uuid::random();
    cursor.name = "Cursor";
    Timeline timeline({AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Zoom", true, {}}),
                       AnySegmentTrack::cursor(std::move(cursor)),
                       AnySegmentTrack::keystroke(KeystrokeTrackV2{Uuid::random(), "Keystroke", true, {}})},
                      seconds);
    VorlaneProject project = VorlaneProject::make(name, media, syntheticCaptureMeta(), std::move(timeline),
                                                  RenderSettings::newProject());
    project.interop = info.interop;
    std::ofstream(info.packageURL / "project.json") << project.encodeToJSON();
    return {std::move(project), info.packageURL};
}

}  // namespace vorlane::testsupport
