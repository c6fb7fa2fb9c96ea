#pragma once

#include "Core/Geometry.h"

namespace vorlane {

// One pointer sample for drawing the cursor: frame coordinates 0…1 across the captured area with the
// origin at the bottom left, y up (not clamped), at a time in seconds of the take's recorded time.
struct RenderMousePosition {
    double timestamp = 0;   // s
    Point position;
    double velocity = 0;    // frame units per second; 0 for raw samples
    bool operator==(const RenderMousePosition&) const = default;
};

}  // namespace vorlane
