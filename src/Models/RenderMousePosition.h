#pragma once

#include "Core/NormalizedPoint.h"

namespace vorlane {

// One pointer sample for drawing the cursor, as the frame evaluator reads it and the path operations,
// the cursor spring and the mouse-data converter produce it.
struct RenderMousePosition {
    double timestamp = 0;       // seconds of recorded (source) time
    NormalizedPoint position;   // 0…1 across the captured area, origin bottom left, y up; not clamped
    double velocity = 0;        // frame units per second; 0 for raw samples
    bool operator==(const RenderMousePosition&) const = default;
};

}  // namespace vorlane
