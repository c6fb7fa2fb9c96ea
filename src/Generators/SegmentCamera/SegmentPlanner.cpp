#include "Generators/SegmentCamera/SegmentPlanner.h"

#include "Generators/SmartGeneration/Planning/ViewClamp.h"

#include <algorithm>
#include <cmath>

namespace vorlane::SegmentPlanner {

namespace {

constexpr double kCursorSquare = 0.01;          // side of the square around a span's focus position
constexpr float kElementConfidence = 0.9f;
constexpr float kCursorConfidence = 0.7f;
constexpr double kSamePlace = 0.05;             // scene centres this close look at one place
constexpr double kMergeGap = 0.5;               // s between scenes that may still merge
constexpr double kSignificantZoom = 0.1;        // a framing change worth a quick transition …
constexpr double kSignificantMove = 0.05;       // … in zoom or in centre
constexpr double kArrivalRadius = 0.08;         // the pointer has reached a framing this close to its centre
constexpr double kQuickestTransition = 0.15;    // s
constexpr double kSlowestTransition = 0.8;      // s
constexpr double kShortestHold = 0.1;           // s; a shorter hold is folded into the transition
constexpr double kSqueezedLength = 0.01;        // s

NormalizedPoint sceneCentre(const CameraScene& scene) {
    if (scene.focusRegions.empty()) return {0.5, 0.5};
    NormalizedPoint sum{0, 0};
    for (const FocusRegion& region : scene.focusRegions) {
        sum.x += region.region.midX();
        sum.y += region.region.midY();
    }
    const auto n = static_cast<double>(scene.focusRegions.size());
    return {sum.x / n, sum.y / n};
}

// The transition length for a lead or a distance: at least the quickest, at most the slowest.
double transitionLength(double value) { return value <= kQuickestTransition ? kQuickestTransition : std::min(value, kSlowestTransition); }

// The first pointer sample inside the scene that lies within reach of the new centre.
const MousePositionData* arrival(const std::vector<MousePositionData>& positions, double start, double end,
                                 NormalizedPoint centre) {
    auto it = std::lower_bound(positions.begin(), positions.end(), start,
                               [](const MousePositionData& p, double time) { return p.time < time; });
    for (; it != positions.end() && it->time <= end; ++it)
        if (distanceBetween(it->position, centre) <= kArrivalRadius) return &*it;
    return nullptr;
}

}  // namespace

std::vector<CameraScene> scenesFromSpans(const std::vector<IntentSpan>& spans, const UuidSource& newId) {
    std::vector<CameraScene> scenes;
    scenes.reserve(spans.size());
    for (const IntentSpan& span : spans) {
        CameraScene scene;
        scene.id = newId();
        scene.startTime = span.startTime;
        scene.endTime = span.endTime;
        scene.primaryIntent = span.intent;
        scene.contextChange = span.contextChange;
        const double middle = (span.startTime + span.endTime) / 2;
        if (span.focusElement) {
            scene.focusRegions.push_back(FocusRegion{middle, span.focusElement->frame, kElementConfidence,
                                                     FocusSources::ActiveElement{*span.focusElement}});
        } else {
            const double half = kCursorSquare / 2;
            scene.focusRegions.push_back(FocusRegion{middle,
                                                     Rect{{span.focusPosition.x - half, span.focusPosition.y - half},
                                                          {kCursorSquare, kCursorSquare}},
                                                     kCursorConfidence, FocusSources::CursorPosition{}});
        }
        scenes.push_back(std::move(scene));
    }
    return scenes;
}

std::vector<CameraScene> mergeScenes(const std::vector<CameraScene>& scenes) {
    if (scenes.size() < 2) return scenes;
    std::vector<CameraScene> merged;
    merged.reserve(scenes.size());
    merged.push_back(scenes.front());
    for (std::size_t i = 1; i < scenes.size(); ++i) {
        const CameraScene& scene = scenes[i];
        CameraScene& last = merged.back();
        if (distanceBetween(sceneCentre(last), sceneCentre(scene)) < kSamePlace &&
            scene.startTime - last.endTime < kMergeGap) {
            last.endTime = scene.endTime;
            last.focusRegions.insert(last.focusRegions.end(), scene.focusRegions.begin(), scene.focusRegions.end());
            if (scene.contextChange) last.contextChange = scene.contextChange;
        } else {
            merged.push_back(scene);
        }
    }
    return merged;
}

std::vector<CameraSegment> buildSegments(const std::vector<ShotPlan>& plans, double zoomIntensity,
                                         const MouseDataSource* mouseData, const UuidSource& newId) {
    std::vector<CameraSegment> segments;
    if (plans.empty()) return segments;
    segments.reserve(plans.size() * 2);

    TransformValue previous;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const ShotPlan& plan = plans[i];
        const double zoom = std::max((plan.idealZoom - 1) * zoomIntensity + 1, 1.0);
        const TransformValue view{zoom, clampCenterToView(plan.idealCenter, zoom)};
        const double start = plan.scene.startTime;
        const double end = plan.scene.endTime;

        if (i == 0) {
            segments.push_back({newId(), start, end, CameraSegmentKind::manual(view, view)});
        } else {
            const bool significant = mouseData && (std::abs(previous.zoom - view.zoom) > kSignificantZoom ||
                                                   distanceBetween(previous.center, view.center) > kSignificantMove);
            if (!significant) {
                segments.push_back({newId(), start, end, CameraSegmentKind::manual(previous, view)});
            } else {
                const MousePositionData* reached = arrival(mouseData->positions(), start, end, view.center);
                const double transition = transitionLength(reached ? reached->time - start
                                                                   : distanceBetween(previous.center, view.center));
                if (end - (start + transition) >= kShortestHold) {
                    segments.push_back({newId(), start, start + transition, CameraSegmentKind::manual(previous, view)});
                    segments.push_back({newId(), start + transition, end, CameraSegmentKind::manual(view, view)});
                } else {
                    segments.push_back({newId(), start, end, CameraSegmentKind::manual(previous, view)});
                }
            }
        }
        previous = view;
    }

    for (std::size_t j = 1; j < segments.size(); ++j) {
        if (segments[j - 1].endTime > segments[j].startTime) segments[j].startTime = segments[j - 1].endTime;
        if (!(segments[j].startTime < segments[j].endTime)) segments[j].endTime = segments[j].startTime + kSqueezedLength;
    }
    return segments;
}

}  // namespace vorlane::SegmentPlanner
