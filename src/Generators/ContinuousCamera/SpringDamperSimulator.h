#pragma once

#include "Generators/ContinuousCamera/CameraSimulationError.h"
#include "Generators/ContinuousCamera/CameraWaypoint.h"
#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"
#include "Generators/RecordedEvents.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"
#include "Timeline/TransformValue.h"

#include <optional>
#include <vector>

namespace vorlane {

// The virtual camera operator of continuous mode: a fixed-step simulation over the whole recording in
// which a damped spring pulls the zoom towards the current waypoint and a second spring moves the
// centre: towards the waypoint's centre while the zoom changes, held on the opening view until the
// user first acts, and otherwise following the pointer only when it nears the edge of the view
// (a dead zone with hysteresis). A soft boundary keeps the view inside the frame. Pure; any thread.
namespace SpringDamperSimulator {

// A sample at time 0 and one per 1/tickRate s up to the duration, in time order; empty without
// pointer samples or for a duration of 0 or less. The inputs are the smoothed recording's, sorted by
// time, with the waypoint generator's waypoints and the classifier's spans.
// Throws CameraSimulationError for a tick rate that is not a finite positive number, a duration that
// is not finite, or a run of more than kMaxCameraSimulationSamples samples.
// What one run reads; borrowed for the call.
struct SimulationInput {
    const std::vector<MousePositionData>& cursorPositions;
    const std::vector<ClickEventData>& clickEvents;
    const std::vector<KeyboardEventData>& keyboardEvents;
    const std::vector<DragEventData>& dragEvents;
    const std::vector<CameraWaypoint>& zoomWaypoints;
    const std::vector<IntentSpan>& intentSpans;
    double duration = 0;
};
std::vector<TimedTransform> simulate(const SimulationInput& input, const ContinuousCameraSettings& settings);
// The same with the input's parts one by one.
std::vector<TimedTransform> simulate(const std::vector<MousePositionData>& cursorPositions,
                                     const std::vector<ClickEventData>& clickEvents,
                                     const std::vector<KeyboardEventData>& keyboardEvents,
                                     const std::vector<DragEventData>& dragEvents,
                                     const std::vector<CameraWaypoint>& zoomWaypoints,
                                     const std::vector<IntentSpan>& intentSpans, double duration,
                                     const ContinuousCameraSettings& settings);

// Where the centre goes when it follows the pointer, and whether the correction is on. Nowhere while
// the pointer stays inside the safe zone around the centre: the correction starts once the pointer is
// more than the zone plus the hysteresis margin away and stops once it is back within the zone less
// the margin. When on, each axis the pointer left aims part of the way from where the pointer would
// sit on the zone's edge towards the pointer, faded in over a band past the edge. A zoom of about 1
// gives the frame's centre. Exposed for checking the rule alone.
struct DeadZoneStep {
    NormalizedPoint target;
    bool active = false;
};
DeadZoneStep deadZoneTarget(NormalizedPoint centre, double zoom, NormalizedPoint pointer, bool typing, bool wasActive,
                            const DeadZoneSettings& deadZone);

}  // namespace SpringDamperSimulator

// When the camera's opening hold ends: the first time the user acts.
namespace StartupCameraPolicy {

// The earliest start of a typing span.
std::optional<double> earliestTypingTime(const std::vector<IntentSpan>& spans);
// The earliest key-down without Control, Option or Command (Shift is allowed).
std::optional<double> earliestKeyboardTime(const std::vector<KeyboardEventData>& keyEvents);
// The first sample, in order, within `deliberateMotionWindow` of the first one that lies more than
// `jitterDistance` and at least `deliberateMotionDistance` from it.
std::optional<double> earliestDeliberateMotionTime(const std::vector<MousePositionData>& positions,
                                                   const StartupCameraSettings& settings);

}  // namespace StartupCameraPolicy

namespace AdaptiveResponse {

// The start of the first span, in list order, that starts strictly after `time` and is neither
// reading nor idle. The start itself (seconds from the start of the recording), not the time left.
std::optional<double> findNextActionTime(double time, const std::vector<IntentSpan>& spans);

// The follow spring's response for the next action's start: the fastest at or before the fast
// threshold, the slowest at or after the slow one and without a next action, linear between.
double followResponse(std::optional<double> nextActionTime, const DeadZoneSettings& deadZone);

}  // namespace AdaptiveResponse
}  // namespace vorlane
