#pragma once

#include "Models/ClickType.h"

namespace vorlane {

// One mouse-button transition of a take, as the renderer draws click feedback from it.
struct RenderMouseButtonEvent {
    double timestamp = 0;   // seconds of recorded (source) time
    bool isDown = false;    // true for a press
    ClickType clickType = ClickType::left;
    bool operator==(const RenderMouseButtonEvent&) const = default;
};

}  // namespace vorlane
