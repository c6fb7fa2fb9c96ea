// Making a project from a finished take: the capture geometry of its video and the project of its
// new package.

#include "App/State/AppState.h"

#include "Core/Async/BackgroundWork.h"
#include "Platform/Log.h"
#include "Platform/Media/ImportedVideoInfo.h"
#include "Platform/Media/MediaError.h"
#include "Project/Managers/ProjectCreator.h"

#include <QPointer>

#include <cmath>
#include <variant>

namespace vorlane {

namespace {

// The size, frame rate and duration of a video, read off the main thread; none when the file has no
// readable picture (a failed read is logged, a file without a picture is not).
QCoro::Task<std::optional<ImportedVideoInfo>> extractVideoMetadata(std::filesystem::path file) {
    std::optional<ImportedVideoInfo> video;
    try {
        auto probing = inBackground([file] { return probeImportedVideo(file); });
        video = co_await probing;
    } catch (const MediaError& error) {
        if (error.reason() != MediaError::Reason::noVideoTrack)
            Log::project().error("Failed to load video metadata: %@", error);
        co_return std::nullopt;
    } catch (const std::exception& error) {
        Log::project().error("Failed to load video metadata: %@", error);
        co_return std::nullopt;
    }
    const Size size = video->size;
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 || size.height < 1)
        co_return std::nullopt;
    co_return video;
}

// The geometry of a video with nothing known of its target: the whole picture at the display's
// ratio, in whole points (truncated).
CaptureMeta wholeVideo(const ImportedVideoInfo& video, double scale) {
    const double width = std::trunc(std::trunc(video.size.width) / scale);
    const double height = std::trunc(std::trunc(video.size.height) / scale);
    return CaptureMeta{std::nullopt, Rect{{0, 0}, {width, height}}, scale};
}

bool isFullScreen(const std::optional<CaptureTarget>& target) {
    return target && !std::holds_alternative<CaptureWindow>(target->value());
}

}  // namespace

double AppState::primaryScaleFactor(const std::vector<DisplayInfo>& displays) const {
    if (displays.empty() || !(displays.front().scaleFactor > 0)) return 1;
    return displays.front().scaleFactor;
}

QCoro::Task<std::optional<CaptureMeta>> AppState::buildCaptureMeta(std::filesystem::path videoURL) {
    QPointer<AppState> self(this);
    std::optional<CaptureTarget> target = m_recording.lastCaptureTarget();
    if (!target) target = m_capture.selectedTarget();

    auto reading = m_capture.currentDisplays();
    const std::vector<DisplayInfo> displays = co_await reading;
    if (!self) co_return std::nullopt;
    // The ratio of the display the take was on, by its RandR identifier; the primary display's when
    // that display is gone.
    const double primaryScale = primaryScaleFactor(displays);
    const auto scaleOf = [&](uint32_t displayID) {
        for (const DisplayInfo& display : displays)
            if (display.displayId == displayID && display.scaleFactor > 0) return display.scaleFactor;
        return primaryScale;
    };

    if (!target) {
        auto probing = extractVideoMetadata(videoURL);
        const std::optional<ImportedVideoInfo> video = co_await probing;
        if (!video) co_return std::nullopt;
        co_return wholeVideo(*video, primaryScale);
    }
    if (const auto* display = std::get_if<CaptureDisplay>(&target->value()))
        co_return CaptureMeta{display->displayID, Rect{{0, 0}, {display->width, display->height}},
                              scaleOf(display->displayID)};
    if (const auto* window = std::get_if<CaptureWindow>(&target->value()))
        co_return CaptureMeta{std::nullopt, window->frame, primaryScale};
    const auto& region = std::get<CaptureTarget::Region>(target->value());
    co_return CaptureMeta{region.display.displayID, region.rect, scaleOf(region.display.displayID)};
}

QCoro::Task<std::optional<VorlaneProject>> AppState::createProject(PackageInfo packageInfo) {
    QPointer<AppState> self(this);
    auto probing = extractVideoMetadata(packageInfo.videoURL);
    std::optional<ImportedVideoInfo> video = co_await probing;
    if (!video || !self) co_return std::nullopt;
    // A take writes frames only when the screen changes, so a still screen's file declares a rate
    // of a few frames a second. The project runs at the rate the take was asked to capture at.
    if (const int requested = m_recording.lastRequestedFrameRate(); requested > 0) video->frameRate = requested;

    auto building = buildCaptureMeta(packageInfo.videoURL);
    std::optional<CaptureMeta> captureMeta = co_await building;
    if (!self) co_return std::nullopt;
    if (!captureMeta) {
        auto reading = m_capture.currentDisplays();
        const std::vector<DisplayInfo> displays = co_await reading;
        if (!self) co_return std::nullopt;
        captureMeta = wholeVideo(*video, primaryScaleFactor(displays));
    }

    std::optional<CaptureTarget> target = m_recording.lastCaptureTarget();
    if (!target) target = m_capture.selectedTarget();
    const ProjectVideoFormat format = m_recording.lastProjectFormat();
    RenderSettings settings = RenderSettings::forNewRecording(format, isFullScreen(target));
    settings.webcam.position = m_capture.webcamPosition();
    settings.webcam.customCenter.reset();
    if (format == ProjectVideoFormat::reel && m_capture.webcamReelsSplit()) {
        settings.webcam.layout = WebcamLayout::splitTopBottom;
        settings.webcam.cameraFirst = false;   // the screen above, the camera below
        settings.webcam.screenContentMode = CanvasContentMode::fill;
        settings.webcam.splitRatio = 0.5;
    } else {
        settings.webcam.layout = WebcamLayout::overlay;
    }

    try {
        co_return ProjectCreator::projectFromTake(packageInfo, *video, *captureMeta, std::move(settings));
    } catch (const ProjectCreatorError& error) {
        Log::project().error("Failed to create the project of a take: %@", error);
        co_return std::nullopt;
    }
}

}  // namespace vorlane
