#pragma once

#include "Core/Geometry.h"
#include "Platform/X11/X11CoordinateSpace.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace vorlane {

// One monitor of the X screen (a RandR monitor; the whole screen when RandR is missing).
struct DisplayInfo {
    uint32_t displayId = 0;   // the monitor's first RandR output, or its name atom when it has none
    std::string name;         // "DP-1", "screen"
    Rect pixelFrame;          // root-window pixels, top-left origin
    Rect frame;               // global points, bottom-left origin of the primary display
    double scaleFactor = 1;   // device pixels per point
    bool isPrimary = false;
    int width() const { return static_cast<int>(frame.size.width); }    // points, truncated
    int height() const { return static_cast<int>(frame.size.height); }
    bool operator==(const DisplayInfo&) const = default;
};

// What a window says it is (_NET_WM_WINDOW_TYPE), in the window manager's terms.
enum class WindowType {
    normal, dialog, utility, toolbar, menu, dropdownMenu, popupMenu, tooltip, notification, combo, dnd, splash, dock,
    desktop,
};

// One top-level client window the window manager lists.
struct WindowInfo {
    uint32_t windowId = 0;          // the client window (not the manager's frame)
    std::string title;              // _NET_WM_NAME, else WM_NAME
    std::string applicationName;    // the class part of WM_CLASS
    int processId = 0;              // _NET_WM_PID; 0 when the client does not say
    bool hasClass = false;          // the client names a WM_CLASS
    // The first of its _NET_WM_WINDOW_TYPE entries that the EWMH defines, as a window manager reads
    // them; none when the window names none (a normal window, or a dialog when it is transient).
    std::optional<WindowType> type;
    // _NET_WM_STATE_SKIP_TASKBAR: a helper window of its program (a palette, a floating panel), not
    // one the user would call the program's window.
    bool skipsTaskbar = false;
    Rect pixelFrame;                // root-window pixels, top-left origin, without decorations
    Rect frame;                     // global points, bottom-left origin
    bool operator==(const WindowInfo&) const = default;
};

// The displays and windows of the X server, read on demand over a connection of its own.
// Thread-safe: every query is a few requests on that connection.
class X11ScreenInventory {
public:
    // Connects to `displayName` (DISPLAY when null). Throws X11Error when no X server answers.
    explicit X11ScreenInventory(const char* displayName = nullptr);
    ~X11ScreenInventory();
    X11ScreenInventory(const X11ScreenInventory&) = delete;
    X11ScreenInventory& operator=(const X11ScreenInventory&) = delete;

    // Primary display first, then the others in RandR order.
    std::vector<DisplayInfo> displays() const;
    // Client windows in the window manager's stacking order, bottom first; only mapped ones.
    std::vector<WindowInfo> windows() const;
    X11CoordinateSpace coordinateSpace() const;
    // The top-level window at a root-window pixel (none over the bare desktop), with the process of
    // its client when the client names one.
    struct TopLevelWindow {
        uint32_t windowId = 0;   // the manager's frame when there is a window manager
        std::optional<int> processId;
    };
    std::optional<TopLevelWindow> topLevelWindowAt(Point rootPixel) const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

namespace x11 {

// The device-pixel ratio the resource database names ("Xft.dpi: 192" gives 2); 1 when it names none.
double scaleFactorFromResources(std::string_view resourceManager);

// The displays of the screen whose root window is `root`, primary first. Never empty: without RandR
// monitors it is the whole screen.
std::vector<DisplayInfo> queryDisplays(xcb_connection_t* connection, uint32_t root, int screenWidth, int screenHeight);

// The coordinate space of a list from queryDisplays.
X11CoordinateSpace coordinateSpaceOf(const std::vector<DisplayInfo>& displays);

}  // namespace x11

}  // namespace vorlane
