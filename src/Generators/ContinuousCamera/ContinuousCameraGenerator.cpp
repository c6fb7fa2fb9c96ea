#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"

#include "Core/L10n.h"
#include "Generators/CameraGeneration.h"
#include "Generators/ContinuousCamera/SpringDamperSimulator.h"
#include "Generators/ContinuousCamera/WaypointGenerator.h"
#include "Generators/SmartGeneration/Analysis/ClassifiedTake.h"
#include "Generators/SmartGeneration/Planning/ViewClamp.h"
#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"

#include <algorithm>
#include <cmath>

namespace vorlane::ContinuousCameraGenerator {

namespace {
constexpr double kUnchangedIntensity = 0.001;  // intensities this close to 1 leave the path as simulated
constexpr double kShortestSegment = 0.001;     // s
}  // namespace

namespace {

// The continuous camera: waypoints from the intent spans, simulated through the spring.
GeneratedTimeline cameraOf(const ClassifiedTake& take, std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId) {
    const SmoothedMouseDataSource& smoothed = take.smoothed;
    const double duration = smoothed.duration();
    const std::vector<CameraWaypoint> waypoints =
        WaypointGenerator::generate(take.spans, screenBounds, &take.timeline, frameAnalysis, settings);
    const SpringDamperSimulator::SimulationInput input{
        smoothed.positions(), smoothed.clicks(), smoothed.keyboardEvents(), smoothed.dragEvents(), waypoints, take.spans,
        duration};
    std::vector<TimedTransform> samples = SpringDamperSimulator::simulate(input, settings);
    samples = applyZoomIntensity(std::move(samples), settings.zoomIntensity);

    GeneratedTimeline result;
    result.cameraTrack = createDisplayTrack(std::move(samples), duration, newId);
    return result;
}

}  // namespace

GeneratedTimeline generate(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                           std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId) {
    return CameraGeneration::generate(source, uiStateSamples, settings, newId, [&](const ClassifiedTake& take) {
        return cameraOf(take, frameAnalysis, screenBounds, settings, newId);
    });
}

GeneratedTimeline generate(const RecordedTake& recorded, std::span<const FrameAnalysis> frameAnalysis,
                           Size screenBounds, const ContinuousCameraSettings& settings, const UuidSource& newId) {
    return CameraGeneration::generate(recorded, settings, newId, [&](const ClassifiedTake& take) {
        return cameraOf(take, frameAnalysis, screenBounds, settings, newId);
    });
}

std::vector<TimedTransform> applyZoomIntensity(std::vector<TimedTransform> samples, double intensity) {
    if (std::abs(intensity - 1) <= kUnchangedIntensity) return samples;
    for (TimedTransform& sample : samples) {
        const double zoom = std::max((sample.transform.zoom - 1) * intensity + 1, 1.0);
        sample.transform = {zoom, clampCenterToView(sample.transform.center, zoom)};
    }
    return samples;
}

CameraTrack createDisplayTrack(std::vector<TimedTransform> samples, double duration, const UuidSource& newId) {
    CameraTrack track;
    track.id = newId();
    track.name = L10n::string("track.name.zoom", "Zoom");
    track.isEnabled = true;
    if (!samples.empty()) {
        const double start = samples.front().time;
        const double last = samples.back().time;
        const double end = std::max(last > 0 ? last : duration, start + kShortestSegment);
        track.segments.push_back(
            CameraSegment{newId(), start, end, CameraSegmentKind::continuous(std::move(samples))});
    }
    return track;
}

}  // namespace vorlane::ContinuousCameraGenerator
