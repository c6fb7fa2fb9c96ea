#include "Generators/SmartGeneration/PointerSmoothing.h"

#include "Generators/SmartGeneration/SpringCursorSimulator.h"
#include "Models/MousePositionInterpolator.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {
constexpr double kMinimumSampleRate = 60;   // samples per second
constexpr int kGaussianRadius = 3;
constexpr double kIdleThreshold = 0.001;    // frame units per second
constexpr double kIdleDecayRate = 8.0;      // per second
}  // namespace

double pointerPathSampleRate(double frameRate) {
    return std::isfinite(frameRate) && frameRate > 0 ? std::max(kMinimumSampleRate, frameRate) : kMinimumSampleRate;
}

std::vector<RenderMousePosition> smoothPointerPath(const std::vector<RenderMousePosition>& raw, double frameRate,
                                                   const std::optional<SpringCursorConfig>& springConfig,
                                                   const std::vector<TimedTransform>& cameraTransforms,
                                                   double tension) {
    if (raw.size() < 2) return raw;
    namespace paths = MousePositionInterpolator;
    const double frameDuration = 1.0 / pointerPathSampleRate(frameRate);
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
