#include "Render/MouseDataConverter+PathSmoothing.h"

#include "Core/MemoryAdvice.h"
#include "Generators/SmartGeneration/SpringCursorSimulator.h"
#include "Models/MousePositionInterpolator.h"
#include "Platform/Log.h"

namespace vorlane::MouseDataConverter::detail {

namespace {

constexpr double kResampleTension = 0.2;
constexpr int kGaussianRadius = 3;
constexpr double kIdleThreshold = 0.001;   // frame units per second
constexpr double kIdleDecayRate = 8.0;     // per second

}  // namespace

void smoothPath(PathSamples& samples, double frameDuration, const std::optional<SpringCursorConfig>& springConfig,
                const std::vector<TimedTransform>& cameraTransforms) {
    namespace paths = MousePositionInterpolator;
    try {
        // Fresh pages are dear in a virtual machine: fill the copy through huge pages.
        std::vector<RenderMousePosition> path;
        path.reserve(samples.size());
        adviseHugePages(path.data(), samples.size() * sizeof(RenderMousePosition));
        path.resize(samples.size());
        for (std::size_t i = 0; i < path.size(); ++i) {
            const PathSample s = samples.at(i);
            path[i] = {s.timestamp, {s.x, s.y}, s.velocity};
        }
        if (springConfig) {
            path = paths::catmullRomResample(path, frameDuration, kResampleTension);
            path = SpringCursorSimulator::simulate(path, *springConfig, cameraTransforms);
        } else {
            path = paths::gaussianSmooth(path, kGaussianRadius);
            path = paths::catmullRomResample(path, frameDuration, kResampleTension);
            path = paths::stabilizeIdlePositions(path, kIdleThreshold, kIdleDecayRate);
        }
        path = paths::deduplicateByTimestamp(std::move(path), frameDuration * 0.5);
        samples.assign(path.size());
        for (std::size_t i = 0; i < path.size(); ++i)
            samples.set(i, {path[i].timestamp, path[i].position.x, path[i].position.y, path[i].velocity});
    } catch (const std::exception& error) {
        Log::project().error("Failed to smooth the pointer path: %@", error);
    }
}

}  // namespace vorlane::MouseDataConverter::detail
