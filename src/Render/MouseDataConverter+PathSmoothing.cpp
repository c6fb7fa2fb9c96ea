#include "Render/MouseDataConverter+PathSmoothing.h"

#include "Generators/SmartGeneration/SpringCursorSimulator.h"
#include "Models/MousePositionInterpolator.h"
#include "Platform/Log.h"

namespace vorlane::MouseDataConverter::detail {

namespace {

constexpr double kResampleTension = 0.2;
constexpr int kGaussianRadius = 3;
constexpr double kIdleThreshold = 0.001;   // frame units per second
constexpr double kIdleDecayRate = 8.0;     // per second

std::vector<RenderMousePosition> toPositions(const std::vector<PathSample>& samples) {
    std::vector<RenderMousePosition> out;
    out.reserve(samples.size());
    for (const auto& s : samples) out.push_back({s.timestamp, {s.x, s.y}, s.velocity});
    return out;
}

std::vector<PathSample> toSamples(const std::vector<RenderMousePosition>& positions) {
    std::vector<PathSample> out;
    out.reserve(positions.size());
    for (const auto& p : positions) out.push_back({p.timestamp, p.position.x, p.position.y, p.velocity});
    return out;
}

}  // namespace

std::vector<PathSample> smoothedPath(const std::vector<PathSample>& raw, double frameDuration,
                                     const std::optional<SpringCursorConfig>& springConfig,
                                     const std::vector<TimedTransform>& cameraTransforms) {
    namespace paths = MousePositionInterpolator;
    try {
        std::vector<RenderMousePosition> path = toPositions(raw);
        if (springConfig) {
            path = paths::catmullRomResample(path, frameDuration, kResampleTension);
            path = SpringCursorSimulator::simulate(path, *springConfig, cameraTransforms);
        } else {
            path = paths::gaussianSmooth(path, kGaussianRadius);
            path = paths::catmullRomResample(path, frameDuration, kResampleTension);
            path = paths::stabilizeIdlePositions(path, kIdleThreshold, kIdleDecayRate);
        }
        return toSamples(paths::deduplicateByTimestamp(std::move(path), frameDuration * 0.5));
    } catch (const std::exception& error) {
        Log::project().error("Failed to smooth the pointer path: %@", error);
        return raw;
    }
}

}  // namespace vorlane::MouseDataConverter::detail
