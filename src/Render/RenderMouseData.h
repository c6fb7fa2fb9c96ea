#pragma once

// The pointer data the frame evaluator draws the cursor and its click feedback from, on the source
// timeline of the project. Produced by the mouse-data converter and the pointer path smoothing.

#include "Core/NormalizedPoint.h"
#include "Models/ClickType.h"

namespace vorlane {

// One pointer sample for rendering.
struct RenderMousePosition {
    double timestamp = 0;       // seconds of recorded (source) time
    NormalizedPoint position;   // 0…1 across the captured area, origin bottom left, y up; not clamped
    double velocity = 0;        // frame units per second; 0 for raw samples
    bool operator==(const RenderMousePosition&) const = default;
};

// One mouse-button transition.
struct RenderMouseButtonEvent {
    double timestamp = 0;   // seconds of recorded (source) time
    bool isDown = false;    // true for a press
    ClickType clickType = ClickType::left;
    bool operator==(const RenderMouseButtonEvent&) const = default;
};

}  // namespace vorlane
