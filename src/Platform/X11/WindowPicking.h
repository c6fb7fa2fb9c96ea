#pragma once

#include "Core/Geometry.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <optional>
#include <vector>

namespace vorlane {

// Which windows the window picker may offer: a window of another process, at least 100 × 100
// points, of the normal or dialog kind (a window naming no kind counts as normal), listed in the
// task bar (a skip-taskbar window is a helper of its program: a palette, a floating panel), whose
// title, in lower case, neither begins with "display " nor contains "backstop".
bool isPickableWindow(const WindowInfo& window, int ownProcessId);

// The front-most pickable window whose frame (global points) contains `point`, from a list ordered
// front first; none when no pickable window lies under it. Pure.
std::optional<WindowInfo> detectWindow(const std::vector<WindowInfo>& frontFirst, Point point, int ownProcessId);

}  // namespace vorlane
