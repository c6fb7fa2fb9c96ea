#include "Generators/ContinuousCamera/ContinuousCameraGenerator.h"

#include "Core/L10n.h"
#include "Generators/ContinuousCamera/SpringDamperSimulator.h"
#include "Generators/ContinuousCamera/WaypointGenerator.h"
#include "Generators/SmartGeneration/Analysis/ClassifiedTake.h"
#include "Generators/SmartGeneration/Emission/CursorTrackEmitter.h"
#include "Generators/SmartGeneration/Emission/KeystrokeTrackEmitter.h"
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

GeneratedTimeline generateFrom(const ClassifiedTake& take, std::span<const FrameAnalysis> frameAnalysis,
                               Size screenBounds, const ContinuousCameraSettings& settings, const UuidSource& newId) {
    const SmoothedMouseDataSource& smoothed = take.smoothed;
    const EventTimeline& timeline = take.timeline;
    const std::vector<IntentSpan>& spans = take.spans;
    const double duration = smoothed.duration();
    const std::vector<CameraWaypoint> waypoints =
        WaypointGenerator::generate(spans, screenBounds, &timeline, frameAnalysis, settings);
    const SpringDamperSimulator::SimulationInput input{
        smoothed.positions(), smoothed.clicks(), smoothed.keyboardEvents(), smoothed.dragEvents(), waypoints, spans,
        duration};
    std::vector<TimedTransform> samples = SpringDamperSimulator::simulate(input, settings);
    samples = applyZoomIntensity(std::move(samples), settings.zoomIntensity);

    GeneratedTimeline result;
    result.cameraTrack = createDisplayTrack(std::move(samples), duration, newId);
    result.cursorTrack = CursorTrackEmitter::makeTrack(duration, settings.cursor, newId);
    result.keystrokeTrack = KeystrokeTrackEmitter::makeTrack(timeline, duration, settings.keystroke, newId);
    requireFiniteValues(result);
    return result;
}

}  // namespace

GeneratedTimeline generate(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                           std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId) {
    const ClassifiedTake take(source, uiStateSamples, settings.intentClassification);
    return generateFrom(take, frameAnalysis, screenBounds, settings, newId);
}

GeneratedTimeline generate(const RecordedTake& recorded, std::span<const FrameAnalysis> frameAnalysis,
                           Size screenBounds, const ContinuousCameraSettings& settings, const UuidSource& newId) {
    if (!recorded.hasRecordedInput()) {
        const EventStreamAdapter nothing(std::vector<EventStreamMovePoint>{}, {}, {}, StrandRecordingMetadata{}, 0,
                                         recorded.smoothedFrameRate);
        const ClassifiedTake take(nothing, {}, settings.intentClassification);
        return generateFrom(take, frameAnalysis, screenBounds, settings, newId);
    }
    const ClassifiedTake take(recorded, settings.intentClassification);
    return generateFrom(take, frameAnalysis, screenBounds, settings, newId);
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
