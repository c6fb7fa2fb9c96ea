#pragma once

// New project documents: the default timeline every project starts from, and the whole project of
// an imported video. Nothing here writes a file; the import flow saves the result, or removes the
// package it made when this fails.

#include "Core/VorlaneError.h"
#include "Platform/Media/ImportedVideoInfo.h"
#include "Project/Managers/PackageManager.h"
#include "Project/RenderSettings.h"
#include "Project/VorlaneProject.h"
#include "Timeline/Timeline.h"

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace vorlane {

class ProjectCreatorError : public VorlaneError {
public:
    enum class Reason {
        noVideoTrack,        // the file has sound or nothing, but no picture
        invalidVideoFile,
        mouseDataNotFound,
        unsupportedVideo,    // a size or frame rate the project file cannot hold (it could never be reopened)
    };

    // `logText` names the file for the log.
    static ProjectCreatorError noVideoTrack(std::string logText = {});
    static ProjectCreatorError invalidVideoFile();
    static ProjectCreatorError mouseDataNotFound();
    // `logText` names the offending size or rate for the log.
    static ProjectCreatorError unsupportedVideo(std::string logText);

    Reason reason() const noexcept { return m_reason; }

private:
    ProjectCreatorError(Reason reason, std::string userDescription, std::string logText = {});

    Reason m_reason;
};

// Stateless; every function may run on any thread.
namespace ProjectCreator {

// The tracks of a new project for a video of `duration` seconds and, when the video has sound, an
// audio length: Zoom (one manual segment at zoom 1, centred), Cursor (one arrow segment), Keystroke
// (empty) and, only with an audio length above 0, System Audio (one segment up to the shorter of
// the two lengths). Segments end at least at 0.1 s; the timeline's duration is `duration` as given.
// Track names are read in the current language. Cannot fail.
Timeline createDefaultTimeline(double duration, std::optional<double> audioDuration);

// The project of an imported video whose facts are `video`: the media record and default timeline
// (cursor track off), the capture geometry of the pixel size, and `renderSettings` unchanged when
// given, else the new-project look, with the vertical-video adjustments for a portrait picture.
// Throws ProjectCreatorError(unsupportedVideo) for a video the project file could not store.
VorlaneProject projectFromVideo(const PackageInfo& packageInfo, const ImportedVideoInfo& video,
                                const std::optional<RenderSettings>& renderSettings);

// The tracks of a project made after a take: Zoom, Cursor and Keystroke, each enabled and empty, for
// the generation that runs when the editor opens. Track names are read in the current language.
Timeline createTakeTimeline(double duration);

// The project of a finished take's package whose screen video is `video`: the media record of the
// package (camera timing as the take gave it, no hidden spans), `captureMeta` as the take's geometry,
// the take's three empty tracks and `renderSettings`, with the package's interop block. Nothing is
// saved; the caller applies the take's spans and saves it.
// Throws ProjectCreatorError(unsupportedVideo) for a video the project file could not store.
VorlaneProject projectFromTake(const PackageInfo& packageInfo, const ImportedVideoInfo& video,
                               const CaptureMeta& captureMeta, RenderSettings renderSettings);

// Probes the package's copy of the video and builds its project, not yet saved, on the global
// thread pool; the awaiter resumes on its own thread. Throws ProjectCreatorError (noVideoTrack,
// unsupportedVideo) or the probe's MediaError.
QCoro::Task<VorlaneProject> createFromVideo(PackageInfo packageInfo, std::optional<RenderSettings> renderSettings);

// A new project made from a video file, saved in its package.
struct ImportedVideoProject {
    PackageInfo package;
    VorlaneProject project;
};

// Writes the new project into its package, as the project manager's save does.
using SaveImportedProject = std::function<QCoro::Task<void>(const VorlaneProject&, const PackageInfo&)>;

// The whole import of a video the user chose, on the global thread pool; the awaiter resumes on
// its own thread. The package is named after the file without its extension and made in the
// file's own folder. In this order: the file meets the media-source rule and is probed where it
// lies, and a file that could not become a project is refused before anything is made on disk
// (errors name the user's file, never the package's copy); then the package is made around a copy
// (with a safe extension, see createPackageFromVideo) by `packages`, which outlives the task, the
// project is built from the probed facts and `save` writes it. When a step after the package was made fails, the package is removed
// again. Throws PackageManagerError, ProjectCreatorError, MediaError, the file system's error or
// whatever `save` throws.
QCoro::Task<ImportedVideoProject> importVideo(std::filesystem::path videoURL,
                                              std::optional<RenderSettings> renderSettings,
                                              const PackageManager& packages, SaveImportedProject save);

}  // namespace ProjectCreator

}  // namespace vorlane
