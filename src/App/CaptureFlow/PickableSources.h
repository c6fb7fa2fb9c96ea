#pragma once

// What the capture flow's windows know of the desktop's displays and windows: enough to dim a
// display, ring a window, centre the record button and name the choice back to the flow. The flow
// fills them from the desktop's inventory; the windows never read the desktop themselves. Frames
// are in global points (origin at the bottom left of the primary display, y up).

#include "Core/Geometry.h"

#include <cstdint>
#include <string>

namespace vorlane {

struct PickableDisplay {
    uint32_t displayId = 0;
    Rect frame;
    bool operator==(const PickableDisplay&) const = default;
};

struct PickableWindow {
    uint32_t windowId = 0;
    std::string title;             // as the window names itself; may be empty
    std::string applicationName;   // the program's class name; may be empty
    Rect frame;
    bool operator==(const PickableWindow&) const = default;
};

}  // namespace vorlane
