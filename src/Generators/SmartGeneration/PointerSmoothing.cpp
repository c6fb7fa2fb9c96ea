#include "Generators/SmartGeneration/PointerSmoothing.h"

#include "Generators/SmartGeneration/SpringCursorSimulator.h"
#include "Models/MousePositionInterpolator.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {
constexpr double kFallbackSampleRate = 60;       // samples per second, for a rate that is no rate
constexpr double kMinimumRenderSampleRate = 60;  // samples per second the renderer draws at least
constexpr int kGaussianRadius = 3;
constexpr double kIdleThreshold = 0.001;    // frame units per second
constexpr double kIdleDecayRate = 8.0;      // per second
}  // namespace

double generationSampleRate(double frameRate) {
    return std::isfinite(frameRate) && frameRate > 0 ? frameRate : kFallbackSampleRate;
}

double pointerPathSampleRate(double frameRate) {
    return std::max(kMinimumRenderSampleRate, generationSampleRate(frameRate));
}

std::vector<RenderMousePosition> smoothPointerPath(const std::vector<RenderMousePosition>& raw, double samplesPerSecond,
                                                   const std::optional<SpringCursorConfig>& springConfig,
                                                   const std::vector<TimedTransform>& cameraTransforms,
                                                   double tension) {
    if (raw.size() < 2) return raw;
    namespace paths = MousePositionInterpolator;
    const double frameDuration = 1.0 / generationSampleRate(samplesPerSecond);
    std::vector<RenderMousePosition> path;
    if (springConfig) {
        path = SpringCursorSimulator::simulate(paths::catmullRomResample(raw, frameDuration, tension), *springConfig,
                                               cameraTransforms);
    } else {
        path = paths::catmullRomResample(paths::gaussianSmooth(raw, kGaussianRadius), frameDuration, tension);
        path = paths::stabilizeIdlePositions(path, kIdleThreshold, kIdleDecayRate);
    }
    return paths::deduplicateByTimestamp(std::move(path), frameDuration * 0.5);
}

}  // namespace vorlane
