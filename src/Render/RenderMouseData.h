#pragma once

// The pointer data the frame evaluator draws the cursor and its click feedback from, on the source
// timeline of the project. Produced by the mouse-data converter and the pointer path smoothing.

#include "Models/ClickType.h"
#include "Models/RenderMousePosition.h"   // one pointer sample; the path operations make them too

namespace vorlane {

// One mouse-button transition.
struct RenderMouseButtonEvent {
    double timestamp = 0;   // seconds of recorded (source) time
    bool isDown = false;    // true for a press
    ClickType clickType = ClickType::left;
    bool operator==(const RenderMouseButtonEvent&) const = default;
};

}  // namespace vorlane
