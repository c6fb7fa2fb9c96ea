#include "Project/Managers/ProjectCreator.h"

#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/Media/MediaError.h"
#include "Core/Async/BackgroundWork.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vorlane {

ProjectCreatorError::ProjectCreatorError(Reason reason, std::string userDescription, std::string logText)
    : VorlaneError(std::move(userDescription), std::move(logText)), m_reason(reason) {}

ProjectCreatorError ProjectCreatorError::noVideoTrack(std::string logText) {
    return {Reason::noVideoTrack, L10n::string("project.error.no_video_track", "No video track found in the file"),
            std::move(logText)};
}

ProjectCreatorError ProjectCreatorError::invalidVideoFile() {
    return {Reason::invalidVideoFile,
            L10n::string("project.error.invalid_video_file", "Invalid or corrupted video file")};
}

ProjectCreatorError ProjectCreatorError::mouseDataNotFound() {
    return {Reason::mouseDataNotFound,
            L10n::string("project.error.mouse_data_file_not_found", "Mouse data file not found")};
}

ProjectCreatorError ProjectCreatorError::unsupportedVideo(std::string logText) {
    return {Reason::unsupportedVideo,
            L10n::string("project.error.unsupported_video",
                         "This video can't be imported: its sides must be 16 to 8192 pixels long and its "
                         "frame rate 1 to 240 frames per second"),
            std::move(logText)};
}

namespace ProjectCreator {

namespace {

// Every new segment covers at least this much, so a very short video still shows one on the timeline.
constexpr double kMinSegmentEnd = 0.1;   // seconds

bool inRange(double value, double low, double high) { return value >= low && value <= high; }

// The media record refuses these values on reading; refusing them here keeps a project from being
// saved that could never be opened again.
void requireStorable(const ImportedVideoInfo& video, const std::filesystem::path& file) {
    const bool sizeOk = inRange(video.size.width, kMinMediaSide, kMaxMediaSide) &&
                        inRange(video.size.height, kMinMediaSide, kMaxMediaSide);
    const bool rateOk = inRange(video.frameRate, kMinMediaFrameRate, kMaxMediaFrameRate);
    const bool durationOk = std::isfinite(video.duration) && video.duration >= 0;
    if (sizeOk && rateOk && durationOk) return;
    std::ostringstream log;
    log << "imported video " << file.string() << " of " << video.size.width << " x " << video.size.height << " pixels at "
        << video.frameRate << " fps, " << video.duration << " s";
    throw ProjectCreatorError::unsupportedVideo(log.str());
}

// The probe of a file, with its error naming it.
ImportedVideoInfo probeVideo(const std::filesystem::path& file) {
    try {
        return probeImportedVideo(file);
    } catch (const MediaError& error) {
        if (error.reason() == MediaError::Reason::noVideoTrack)
            throw ProjectCreatorError::noVideoTrack("no video track in " + file.string());
        throw;
    }
}

void removePackage(const std::filesystem::path& package) {
    std::error_code removal;
    std::filesystem::remove_all(package, removal);
    if (removal) Log::project().error("Failed to remove incomplete package: %s", removal.message());
}

// "<name>.vorlane" → "<name>", also with a trailing separator.
std::string projectName(const std::filesystem::path& packageURL) {
    std::filesystem::path folder = packageURL;
    if (!folder.has_filename()) folder = folder.parent_path();
    return folder.stem().string();
}

}  // namespace

Timeline createDefaultTimeline(double duration, std::optional<double> audioDuration) {
    const double end = std::max(duration, kMinSegmentEnd);
    std::vector<AnySegmentTrack> tracks;

    CameraTrack camera{Uuid::random(), L10n::string("track.name.zoom", "Zoom"), true, {}};
    camera.segments.push_back(
        CameraSegment{Uuid::random(), 0, end, CameraSegmentKind::manual(TransformValue{}, TransformValue{})});
    tracks.push_back(AnySegmentTrack::camera(std::move(camera)));

    CursorTrackV2 cursor = CursorTrackV2::makeDefault();
    cursor.segments.push_back(CursorSegment{Uuid::random(), 0, end});
    tracks.push_back(AnySegmentTrack::cursor(std::move(cursor)));

    tracks.push_back(AnySegmentTrack::keystroke(
        KeystrokeTrackV2{Uuid::random(), L10n::string("track.name.keystroke", "Keystroke"), true, {}}));

    if (audioDuration && *audioDuration > 0) {
        const double audioEnd = std::max(kMinSegmentEnd, std::min(*audioDuration, duration));
        tracks.push_back(AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::system, audioEnd)));
    }
    return Timeline(std::move(tracks), duration);
}

VorlaneProject projectFromVideo(const PackageInfo& packageInfo, const ImportedVideoInfo& video,
                                const std::optional<RenderSettings>& renderSettings) {
    requireStorable(video, packageInfo.videoURL);
    const std::filesystem::path& package = packageInfo.packageURL;

    MediaAsset media;
    media.videoRelativePath = packageInfo.videoRelativePath;
    media.mouseDataRelativePath = packageInfo.mouseDataRelativePath;
    media.videoURL = package / packageInfo.videoRelativePath;
    media.mouseDataURL = package / packageInfo.mouseDataRelativePath;
    if (video.audioDuration) {
        // The file's own sound is played and mixed as the system audio.
        media.systemAudioRelativePath = packageInfo.videoRelativePath;
        media.systemAudioURL = media.videoURL;
    }
    media.pixelSize = video.size;
    media.frameRate = video.frameRate;
    media.duration = video.duration;
    media.isVariableFrameRate = video.isVariableFrameRate;

    Timeline timeline = createDefaultTimeline(video.duration, video.audioDuration);
    // No pointer was recorded, so there is nothing for a drawn cursor to follow.
    if (const auto cursorIndex = timeline.indexOfFirstTrack(TrackType::cursor)) {
        timeline.editTrack(*cursorIndex, [](AnySegmentTrack& track) { track.setEnabled(false); });
    }

    RenderSettings settings;
    if (renderSettings) {
        settings = *renderSettings;
    } else if (video.size.height > video.size.width) {
        // The new-project look with the vertical-video adjustments of a reel.
        settings = RenderSettings::forNewRecording(ProjectVideoFormat::reel, false);
    } else {
        settings = RenderSettings::newProject();
    }

    return VorlaneProject::make(projectName(package), std::move(media), CaptureMeta::forImportedVideo(video.size),
                                std::move(timeline), std::move(settings));
}

Timeline createTakeTimeline(double duration) {
    std::vector<AnySegmentTrack> tracks;
    tracks.push_back(AnySegmentTrack::camera(CameraTrack{Uuid::random(), L10n::string("track.name.zoom", "Zoom"), true, {}}));
    tracks.push_back(AnySegmentTrack::cursor(CursorTrackV2::makeDefault()));
    tracks.push_back(AnySegmentTrack::keystroke(
        KeystrokeTrackV2{Uuid::random(), L10n::string("track.name.keystroke", "Keystroke"), true, {}}));
    return Timeline(std::move(tracks), duration);
}

VorlaneProject projectFromTake(const PackageInfo& packageInfo, const ImportedVideoInfo& video,
                               const CaptureMeta& captureMeta, RenderSettings renderSettings) {
    requireStorable(video, packageInfo.videoURL);
    MediaAsset media;
    media.videoRelativePath = packageInfo.videoRelativePath;
    media.mouseDataRelativePath = packageInfo.mouseDataRelativePath;
    media.micAudioRelativePath = packageInfo.micAudioRelativePath;
    media.systemAudioRelativePath = packageInfo.systemAudioRelativePath;
    media.webcamRelativePath = packageInfo.webcamRelativePath;
    media.webcamStartOffset = packageInfo.webcamStartOffset;
    media.webcamDuration = packageInfo.webcamDuration;
    media.resolveURLs(packageInfo.packageURL);
    media.pixelSize = video.size;
    media.frameRate = video.frameRate;
    media.duration = video.duration;

    VorlaneProject project = VorlaneProject::make(projectName(packageInfo.packageURL), std::move(media), captureMeta,
                                                  createTakeTimeline(video.duration), std::move(renderSettings));
    project.interop = packageInfo.interop;
    return project;
}

QCoro::Task<VorlaneProject> createFromVideo(PackageInfo packageInfo, std::optional<RenderSettings> renderSettings) {
    auto work = [packageInfo = std::move(packageInfo), renderSettings = std::move(renderSettings)] {
        return projectFromVideo(packageInfo, probeVideo(packageInfo.videoURL), renderSettings);
    };
    auto task = inBackground(std::move(work));
    co_return co_await task;
}

QCoro::Task<ImportedVideoProject> importVideo(std::filesystem::path videoURL,
                                              std::optional<RenderSettings> renderSettings,
                                              const PackageManager& packages, SaveImportedProject save) {
    auto make = [videoURL = std::move(videoURL), renderSettings = std::move(renderSettings), packages = &packages] {
        // Everything that can refuse the file does so before anything is made on disk.
        const std::filesystem::path source = PackageManager::validatedMediaSource(videoURL);
        const ImportedVideoInfo video = probeVideo(source);
        requireStorable(video, videoURL);
        const PackageInfo package = packages->createPackageFromVideo(
            videoURL.stem().string(), videoURL, videoURL.parent_path(), video.containerExtension);
        try {
            return ImportedVideoProject{package, projectFromVideo(package, video, renderSettings)};
        } catch (...) {
            removePackage(package.packageURL);
            throw;
        }
    };
    auto making = inBackground(std::move(make));
    ImportedVideoProject imported = co_await making;

    std::exception_ptr failure;
    try {
        auto saving = save(imported.project, imported.package);
        co_await saving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto removal = [package = imported.package.packageURL] { removePackage(package); };
        auto removing = inBackground(std::move(removal));
        co_await removing;
        std::rethrow_exception(failure);
    }
    co_return imported;
}

}  // namespace ProjectCreator

}  // namespace vorlane
