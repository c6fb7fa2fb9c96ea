#include "Render/FrameEvaluatorSetup.h"

#include "Models/CaptureMeta.h"
#include "Models/RecordedTake.h"
#include "Render/MouseDataConverter.h"
#include "Render/Renderer.h"

namespace vorlane::FrameEvaluatorSetup {

namespace {

const RecordedTake& inputOf(const RecordedTake* take) {
    static const RecordedTake noInput{};
    return take ? *take : noInput;
}

}  // namespace

std::optional<SpringCursorConfig> springOf(const Timeline& timeline) {
    if (const CursorTrackV2* cursor = timeline.cursorTrackV2()) return cursor->springConfig;
    return std::nullopt;
}

PointerPaths pointerPaths(const RecordedTake* take, const Timeline& timeline, double sourceFrameRate) {
    RenderMouseData raw = MouseDataConverter::convert(inputOf(take));
    PointerPaths paths;
    paths.smoothed = smoothedPath(take, timeline, sourceFrameRate);
    paths.raw = std::make_shared<const std::vector<RenderMousePosition>>(std::move(raw.positions));
    paths.buttons = std::make_shared<const std::vector<RenderMouseButtonEvent>>(std::move(raw.mouseButtonEvents));
    return paths;
}

FrameEvaluator::Positions smoothedPath(const RecordedTake* take, const Timeline& timeline, double sourceFrameRate) {
    RenderMouseData smoothed =
        MouseDataConverter::convertWithInterpolation(inputOf(take), timeline, sourceFrameRate, springOf(timeline));
    return std::make_shared<const std::vector<RenderMousePosition>>(std::move(smoothed.positions));
}

std::shared_ptr<const FrameEvaluator> make(const Timeline& timeline, const PointerPaths& paths, double sourceFrameRate,
                                           const CaptureMeta& capture,
                                           std::shared_ptr<const SpringSimulationCache> springCache) {
    const Size screenPixels{capture.boundsPt.size.width * capture.scaleFactor,
                            capture.boundsPt.size.height * capture.scaleFactor};
    return std::make_shared<const FrameEvaluator>(timeline, paths.raw, paths.smoothed, paths.buttons, sourceFrameRate,
                                                  capture.scaleFactor, screenPixels,
                                                  RenderPipelineFactory::isWindowRecording(capture),
                                                  std::move(springCache));
}

}  // namespace vorlane::FrameEvaluatorSetup
