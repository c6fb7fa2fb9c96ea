#pragma once

#include "Core/Geometry.h"

#include <optional>
#include <vector>

namespace vorlane {

// One screen as the floating panels place themselves on it, in global points (origin at the
// bottom left of the primary screen, y up): its whole frame and the part that panels may cover
// (without the task bar).
struct PanelScreen {
    Rect frame;
    Rect visibleFrame;
};

// Where the capture toolbar opens: horizontally centred on the screen under the pointer (the
// first screen when the pointer is on none), its bottom edge 60 points above the bottom of that
// screen's visible area, clamped like every other origin. None without screens. `screens` in the
// system's order, the main screen first.
std::optional<Point> toolbarOrigin(const std::vector<PanelScreen>& screens, std::optional<Point> pointer, Size size);

// An origin kept inside the visible area of the screen holding the panel's centre (the main screen
// when no screen holds it); unchanged without screens. The lower bound comes first, so a panel
// wider or taller than the area ends at its right or top edge.
Point clampedOrigin(const std::vector<PanelScreen>& screens, Point requested, Size size);

}  // namespace vorlane
