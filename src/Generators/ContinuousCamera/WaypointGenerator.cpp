#include "Generators/ContinuousCamera/WaypointGenerator.h"

#include "Generators/SmartGeneration/Planning/ShotPlanner.h"
#include "Generators/SmartGeneration/Planning/ViewClamp.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorlane::WaypointGenerator {

namespace {

using Kind = UserIntent::Kind;

constexpr double kSimultaneous = 0.0001;          // s; waypoints closer than this are one moment
constexpr double kLateFirstSpan = 0.001;          // s; a first span starting later gets a wide opening
constexpr double kCursorRegionSide = 0.1;         // the square around the focus given to the planner
constexpr double kSimilarZoom = 0.3;              // zoom difference of two shots that count as alike
constexpr double kSamePlace = 0.15;               // centre distance at which a passive dip is always dropped
constexpr double kNearbyPlace = 0.35;             // … and at which it is dropped when the shots come soon
constexpr double kSoonAfter = 1.5;                // s between the two shots for "soon"
constexpr double kSoftenedZoomShare = 0.7;        // a kept passive dip zooms to this share of the shot before

bool isActive(const UserIntent& intent) {
    switch (intent.kind) {
        case Kind::typing:
        case Kind::dragging:
        case Kind::clicking:
        case Kind::navigating:
        case Kind::scrolling: return true;
        case Kind::reading:
        case Kind::switching:
        case Kind::idle: return false;
    }
    return false;
}

TransformValue preferredTransform(const IntentSpan& span, Size screenBounds, const EventTimeline* timeline,
                                  std::span<const FrameAnalysis> frameAnalysis,
                                  const ContinuousCameraSettings& settings) {
    const auto limited = [&](double zoom) { return limitZoom(zoom, settings.minZoom, settings.maxZoom); };

    if (span.intent.kind == Kind::switching) {
        const double zoom = limited(settings.shot.switchingZoom);
        return {zoom, clampCenterToView(span.focusPosition, zoom)};
    }

    if (timeline) {
        CameraScene scene;
        scene.id = Uuid::random();
        scene.startTime = span.startTime;
        scene.endTime = span.endTime;
        scene.primaryIntent = span.intent;
        scene.contextChange = span.contextChange;
        const double half = kCursorRegionSide / 2;
        scene.focusRegions.push_back(FocusRegion{span.startTime,
                                                 Rect{{span.focusPosition.x - half, span.focusPosition.y - half},
                                                      {kCursorRegionSide, kCursorRegionSide}},
                                                 span.confidence, FocusSources::CursorPosition{}});
        if (span.focusElement) {
            scene.focusRegions.push_back(FocusRegion{span.startTime, span.focusElement->frame, span.confidence,
                                                     FocusSources::ActiveElement{*span.focusElement}});
        }
        for (const UnifiedEvent& event : timeline->events(span.startTime, span.endTime)) {
            if (event.metadata.appBundleID) {
                scene.appContext = event.metadata.appBundleID;
                break;
            }
        }
        const std::vector<ShotPlan> plans =
            ShotPlanner::plan({std::move(scene)}, screenBounds, *timeline, frameAnalysis, settings.shot);
        if (!plans.empty()) {
            const double zoom = limited(plans.front().idealZoom);
            return {zoom, clampCenterToView(plans.front().idealCenter, zoom)};
        }
    }

    const ZoomRange range = ShotPlanner::zoomRange(span.intent, settings.shot);
    const double zoom = limited((range.lower + range.upper) / 2);
    return {zoom, clampCenterToView(span.focusPosition, zoom)};
}

struct Timing {
    double leadTime;
    WaypointUrgency urgency;
};

Timing timingFor(const UserIntent& intent, const ContinuousCameraSettings& settings) {
    switch (intent.kind) {
        case Kind::typing: return {settings.leadTimeHigh, WaypointUrgency::high};
        case Kind::dragging:
        case Kind::clicking:
        case Kind::navigating:
        case Kind::scrolling: return {settings.leadTimeNormal, WaypointUrgency::normal};
        case Kind::switching: return {settings.leadTimeImmediate, WaypointUrgency::immediate};
        case Kind::reading:
        case Kind::idle: return {settings.leadTimeLazy, WaypointUrgency::lazy};
    }
    return {settings.leadTimeLazy, WaypointUrgency::lazy};
}

}  // namespace

std::vector<CameraWaypoint> generate(const std::vector<IntentSpan>& spans, Size screenBounds,
                                     const EventTimeline* timeline, std::span<const FrameAnalysis> frameAnalysis,
                                     const ContinuousCameraSettings& settings) {
    std::vector<CameraWaypoint> waypoints;
    if (spans.empty()) return waypoints;
    waypoints.reserve(spans.size() + 1);
    if (spans.front().startTime > kLateFirstSpan)
        waypoints.push_back({0, 1.0, {0.5, 0.5}, WaypointUrgency::lazy, UserIntent::of(Kind::idle)});

    // The framing of the last span that was not idle; idle spans relax from it.
    std::optional<TransformValue> lastFraming;
    for (const IntentSpan& span : spans) {
        TransformValue target;
        if (span.intent.kind == Kind::idle) {
            if (lastFraming) {
                const double zoom = 1 + settings.shot.idleZoomDecay * (lastFraming->zoom - 1);
                target = {zoom, clampCenterToView(span.focusPosition, zoom)};
            }
        } else {
            target = preferredTransform(span, screenBounds, timeline, frameAnalysis, settings);
            lastFraming = target;
        }
        const Timing timing = timingFor(span.intent, settings);
        double time = span.startTime - timing.leadTime;
        if (!(time >= 0)) time = 0;   // also a time that is not a number
        waypoints.push_back({time, target.zoom, target.center, timing.urgency, span.intent});
    }

    waypoints = sortAndCoalesce(std::move(waypoints));
    optimizeZoomTransitions(waypoints);
    return waypoints;
}

std::vector<CameraWaypoint> sortAndCoalesce(std::vector<CameraWaypoint> waypoints) {
    if (waypoints.empty()) return waypoints;
    // A comparison with a tolerance is no strict weak ordering, so the order is made in two passes:
    // by time, then by urgency inside each run of neighbours closer than the tolerance.
    std::stable_sort(waypoints.begin(), waypoints.end(),
                     [](const CameraWaypoint& a, const CameraWaypoint& b) { return a.time < b.time; });
    for (auto runStart = waypoints.begin(); runStart != waypoints.end();) {
        auto runEnd = std::next(runStart);
        while (runEnd != waypoints.end() && std::abs(runEnd->time - std::prev(runEnd)->time) < kSimultaneous) ++runEnd;
        std::stable_sort(runStart, runEnd,
                         [](const CameraWaypoint& a, const CameraWaypoint& b) { return a.urgency > b.urgency; });
        runStart = runEnd;
    }

    std::vector<CameraWaypoint> result;
    result.reserve(waypoints.size());
    result.push_back(waypoints.front());
    for (std::size_t i = 1; i < waypoints.size(); ++i) {
        const CameraWaypoint& w = waypoints[i];
        CameraWaypoint& last = result.back();
        if (std::abs(last.time - w.time) < kSimultaneous) {
            if (w.urgency >= last.urgency) last = w;
        } else {
            result.push_back(w);
        }
    }
    // A run wider than the tolerance may leave its survivors out of time order; the camera reads the
    // list front to back, so it is put back in order (a no-op for every ordinary list).
    std::stable_sort(result.begin(), result.end(),
                     [](const CameraWaypoint& a, const CameraWaypoint& b) { return a.time < b.time; });
    return result;
}

void optimizeZoomTransitions(std::vector<CameraWaypoint>& waypoints) {
    if (waypoints.size() < 3) return;
    // The triple (A, B, C) walks the list and steps back one place after each removal. Done in place
    // in one pass: waypoints[0, kept) is the settled front whose last entry is A, waypoints[next, n)
    // the rest, starting with B and C. A step back moves A into the slot the removed B left.
    std::size_t kept = 1;
    std::size_t next = 1;
    const std::size_t count = waypoints.size();
    while (next + 1 < count) {
        const CameraWaypoint& a = waypoints[kept - 1];
        CameraWaypoint& b = waypoints[next];
        const CameraWaypoint& c = waypoints[next + 1];
        if (isActive(a.source) && isActive(c.source) && !isActive(b.source) &&
            std::abs(a.targetZoom - c.targetZoom) < kSimilarZoom) {
            const double distance = distanceBetween(a.targetCenter, c.targetCenter);
            if (distance < kSamePlace || (distance < kNearbyPlace && c.time - a.time < kSoonAfter)) {
                ++next;   // B is gone
                if (kept > 1) waypoints[--next] = waypoints[--kept];
                continue;
            }
            b.targetZoom = std::max(1.0, kSoftenedZoomShare * a.targetZoom);
        }
        waypoints[kept++] = waypoints[next++];
    }
    while (next < count) waypoints[kept++] = waypoints[next++];
    waypoints.resize(kept);
}

}  // namespace vorlane::WaypointGenerator
