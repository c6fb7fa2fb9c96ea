#include "Generators/SegmentCamera/SegmentCameraGenerator.h"

#include "Generators/CameraGeneration.h"
#include "Generators/SegmentCamera/SegmentPlanner.h"
#include "Generators/SmartGeneration/Analysis/ClassifiedTake.h"
#include "Generators/SmartGeneration/Planning/ShotPlanner.h"
#include "Generators/SmartGeneration/Planning/ViewClamp.h"
#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"

#include <algorithm>

namespace vorlane::SegmentCameraGenerator {

namespace {
constexpr double kSpeedWindow = 0.3;        // s at the start of a segment whose pointer speed counts
constexpr double kShortestInterval = 0.001; // s
}  // namespace

namespace {

// The segment camera: scenes from the intent spans, a shot planned for each, one segment a shot.
GeneratedTimeline cameraOf(const ClassifiedTake& take, std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId) {
    const SmoothedMouseDataSource& smoothed = take.smoothed;
    std::vector<CameraSegment> segments;
    if (!take.spans.empty()) {
        const std::vector<CameraScene> scenes =
            SegmentPlanner::mergeScenes(SegmentPlanner::scenesFromSpans(take.spans, newId));
        const std::vector<ShotPlan> plans =
            ShotPlanner::plan(scenes, screenBounds, take.timeline, frameAnalysis, settings.shot);
        segments = SegmentPlanner::buildSegments(plans, settings.zoomIntensity, &smoothed, newId);
        std::stable_sort(segments.begin(), segments.end(),
                         [](const CameraSegment& a, const CameraSegment& b) { return a.startTime < b.startTime; });
    }

    GeneratedTimeline result;
    result.cursorSpeeds = cursorSpeeds(segments, smoothed);
    result.cameraTrack = CameraTrack{newId(), "Camera (Segment)", true, std::move(segments)};
    result.springConfig = springConfig(settings);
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

std::unordered_map<Uuid, double> cursorSpeeds(const std::vector<CameraSegment>& segments,
                                              const MouseDataSource& mouseData) {
    const std::vector<MousePositionData>& positions = mouseData.positions();
    std::unordered_map<Uuid, double> speeds;
    speeds.reserve(segments.size());
    for (const CameraSegment& segment : segments) {
        const double windowEnd = std::min(segment.endTime, segment.startTime + kSpeedWindow);
        const auto first = std::lower_bound(positions.begin(), positions.end(), segment.startTime,
                                            [](const MousePositionData& p, double time) { return p.time < time; });
        const auto past = std::upper_bound(first, positions.end(), windowEnd,
                                           [](double time, const MousePositionData& p) { return time < p.time; });
        double speed = 0;
        if (past - first >= 2) {
            const MousePositionData& a = *first;
            const MousePositionData& b = *std::prev(past);
            const double elapsed = b.time - a.time;
            if (elapsed > kShortestInterval) speed = distanceBetween(a.position, b.position) / elapsed;
        }
        speeds[segment.id] = speed;
    }
    return speeds;
}

SegmentSpringSimulator::Config springConfig(const ContinuousCameraSettings& settings) {
    return {settings.positionDampingRatio, settings.positionResponse, settings.zoomDampingRatio,
            settings.zoomResponse,         settings.tickRate,         settings.minZoom,
            settings.maxZoom};
}

}  // namespace vorlane::SegmentCameraGenerator
