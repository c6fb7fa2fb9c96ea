#pragma once

#include "Core/Geometry.h"
#include "Generators/ContinuousCamera/CameraWaypoint.h"
#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"
#include "Models/FrameAnalysis.h"

#include <span>
#include <vector>

namespace vorlane {

// Turns the classified intent spans into the targets the continuous camera chases: one waypoint per
// span, framed by the shot planner, idle stretches relaxing towards the whole frame, simultaneous
// waypoints merged and a short passive moment between two similar shots dropped or softened.
// Pure; any thread.
namespace WaypointGenerator {

// Sorted by time. `timeline` may be null: every active span then takes the middle of its intent's
// zoom range. `screenBounds` and `frameAnalysis` are passed on to the shot planner.
std::vector<CameraWaypoint> generate(const std::vector<IntentSpan>& spans, Size screenBounds,
                                     const EventTimeline* timeline, std::span<const FrameAnalysis> frameAnalysis,
                                     const ContinuousCameraSettings& settings);

// Sorted by time (stable); within each run of neighbours less than 0.1 ms apart the more urgent come
// first, and the run collapses to one waypoint: the most urgent, the later of equally urgent ones.
std::vector<CameraWaypoint> sortAndCoalesce(std::vector<CameraWaypoint> waypoints);

// A passive waypoint between two active ones of nearly the same zoom is removed when the two look at
// nearly the same place (or close by and soon after), otherwise its zoom is eased to 70 % of the first.
void optimizeZoomTransitions(std::vector<CameraWaypoint>& waypoints);

}  // namespace WaypointGenerator
}  // namespace vorlane
