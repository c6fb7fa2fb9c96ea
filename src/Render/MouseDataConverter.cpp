#include "Render/MouseDataConverter.h"

#include "Generators/SmartGeneration/PointerSmoothing.h"

namespace vorlane::MouseDataConverter {

std::vector<TimedTransform> firstContinuousCameraPath(const Timeline& timeline) {
    const CameraTrack* track = timeline.cameraTrack();
    if (!track) return {};
    for (const auto& segment : track->segments)
        if (const auto* continuous = segment.kind.asContinuous()) return continuous->transforms;
    return {};
}

RenderMouseData convertFromMouseDataSource(const MouseDataSource& source) {
    return {rawPointerPath(source), buttonTransitions(source)};
}

RenderMouseData convert(const RecordedTake& take) { return {take.rawPath, take.buttonEvents}; }

RenderMouseData convertWithInterpolation(const RecordedTake& take, const Timeline& timeline, double frameRate,
                                         const std::optional<SpringCursorConfig>& springConfig) {
    RenderMouseData data;
    data.mouseButtonEvents = take.buttonEvents;
    // The take's path is on its frame grid for generation; the renderer draws at least 60 samples a
    // second, so it is reused only where the two rates agree.
    if (!springConfig && take.rawPath.size() >= 2 &&
        pointerPathSampleRate(frameRate) == generationSampleRate(take.smoothedFrameRate)) {
        data.positions = take.smoothedPath;
    } else {
        data.positions = smoothPointerPath(take.rawPath, pointerPathSampleRate(frameRate), springConfig,
                                           springConfig ? firstContinuousCameraPath(timeline)
                                                        : std::vector<TimedTransform>{});
    }
    return data;
}

std::vector<RenderMousePosition> interpolatedPositions(std::vector<RenderMousePosition> raw, double frameRate,
                                                       const std::optional<SpringCursorConfig>& springConfig,
                                                       const std::vector<TimedTransform>& cameraTransforms) {
    return smoothPointerPath(raw, pointerPathSampleRate(frameRate), springConfig, cameraTransforms);
}

}  // namespace vorlane::MouseDataConverter
