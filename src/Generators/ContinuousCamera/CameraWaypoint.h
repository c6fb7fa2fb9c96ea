#pragma once

#include "Core/NormalizedPoint.h"
#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"

namespace vorlane {

// One target of the continuous camera: the view to reach, when to start moving and how hard the
// spring pulls. Made by the waypoint generator, chased by the spring-damper simulation.
struct CameraWaypoint {
    double time = 0;   // s of the recording; never negative
    double targetZoom = 1;
    NormalizedPoint targetCenter{0.5, 0.5};
    WaypointUrgency urgency = WaypointUrgency::lazy;
    UserIntent source;   // the intent of the span the waypoint came from

    bool operator==(const CameraWaypoint&) const = default;
};

}  // namespace vorlane
