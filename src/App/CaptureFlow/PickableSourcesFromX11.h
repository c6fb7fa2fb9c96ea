#pragma once

// The X server's displays and windows as the capture flow's windows are handed them.

#include "App/CaptureFlow/PickableSources.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <vector>

namespace vorlane {

inline PickableDisplay pickableDisplay(const DisplayInfo& display) { return {display.displayId, display.frame}; }

inline PickableWindow pickableWindow(const WindowInfo& window) {
    return {window.windowId, window.title, window.applicationName, window.frame};
}

inline std::vector<PickableDisplay> pickableDisplays(const std::vector<DisplayInfo>& displays) {
    std::vector<PickableDisplay> out;
    out.reserve(displays.size());
    for (const DisplayInfo& d : displays) out.push_back(pickableDisplay(d));
    return out;
}

inline std::vector<PickableWindow> pickableWindows(const std::vector<WindowInfo>& windows) {
    std::vector<PickableWindow> out;
    out.reserve(windows.size());
    for (const WindowInfo& w : windows) out.push_back(pickableWindow(w));
    return out;
}

}  // namespace vorlane
