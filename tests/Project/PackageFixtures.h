#pragma once

// Packages on disk for the storage tests: source media (small stand-in files; nothing here decodes
// them), a package made from a synthetic take, and the project a take's package starts with.

#include "Platform/AtomicFile.h"
#include "Project/Managers/PackageManager.h"
#include "StoreTestSupport.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorlane::testsupport {

namespace fs = std::filesystem;

// The media files a take leaves behind, with distinct contents so copies can be told apart.
struct TakeSources {
    fs::path video, microphone, systemAudio, camera;

    explicit TakeSources(const fs::path& folder)
        : video(folder / "screen.mp4"), microphone(folder / "mic.m4a"), systemAudio(folder / "system.m4a"),
          camera(folder / "camera") {
        writeText(video, "screen video bytes");
        writeText(microphone, "microphone bytes");
        writeText(systemAudio, "system audio bytes");
        writeText(camera, "camera bytes");
    }
};

inline TakePackageRequest takeRequest(const TakeSources& sources, const fs::path& parent,
                                      std::shared_ptr<const MouseRecording> recording, std::string name = "Demo") {
    TakePackageRequest request;
    request.name = std::move(name);
    request.parentFolder = parent;
    request.take.videoURL = sources.video;
    request.take.mouseRecording = std::move(recording);
    request.take.micAudioURL = sources.microphone;
    request.take.systemAudioURL = sources.systemAudio;
    request.take.webcamURL = sources.camera;
    request.take.webcamStartOffset = 0.25;
    request.take.webcamDuration = 4.5;
    request.take.recordingStartDate = std::chrono::system_clock::time_point(std::chrono::seconds(1'741'000'000));
    request.take.processTimeStartMs = 5'000'000;
    request.captureMeta = syntheticCaptureMeta();
    request.appVersion = "0.1.0";
    return request;
}

// The project the application builds for a take's package, before its first save.
inline VorlaneProject projectFor(const PackageInfo& info, double duration = 5) {
    MediaAsset media;
    media.videoRelativePath = info.videoRelativePath;
    media.mouseDataRelativePath = info.mouseDataRelativePath;
    media.micAudioRelativePath = info.micAudioRelativePath;
    media.systemAudioRelativePath = info.systemAudioRelativePath;
    media.webcamRelativePath = info.webcamRelativePath;
    media.webcamStartOffset = info.webcamStartOffset;
    media.webcamDuration = info.webcamDuration;
    media.pixelSize = {2880, 1800};
    media.frameRate = 60;
    media.duration = duration;
    media.resolveURLs(info.packageURL);
    VorlaneProject project = VorlaneProject::make(info.packageURL.stem().string(), media, syntheticCaptureMeta(),
                                                  Timeline({}, duration), RenderSettings::newProject());
    project.interop = info.interop;
    return project;
}

inline void storeProject(const VorlaneProject& project, const fs::path& package) {
    writeFileAtomically(package / "project.json", project.encodeToJSON());
}

// A saved package of a short synthetic take, with every kind of media.
struct SavedTakePackage {
    PackageInfo info;
    VorlaneProject project;
};

inline SavedTakePackage makeSavedTakePackage(const fs::path& parent, const TakeSources& sources,
                                             std::string name = "Demo", double duration = 5) {
    auto take = std::make_shared<const MouseRecording>(makeSyntheticTake({.durationSeconds = duration}));
    SavedTakePackage out;
    out.info = PackageManager::shared().createPackageV4(takeRequest(sources, parent, std::move(take), std::move(name)));
    out.project = projectFor(out.info, duration);
    storeProject(out.project, out.info.packageURL);
    return out;
}

}  // namespace vorlane::testsupport
