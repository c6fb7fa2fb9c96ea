#pragma once

#include "Core/Geometry.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

// The window manager's client windows, front first, as one snapshot that is read again only after
// the server has said something changed: the stacking list (_NET_CLIENT_LIST_STACKING) on the root
// window, or a client window that moved, resized, mapped or unmapped. The window picker asks it on
// every pointer move, so a still desktop costs one poll of the connection per move.
//
// Also the few requests the picker makes of the desktop: bring a chosen window to the front
// (_NET_ACTIVE_WINDOW) and tell whether a compositing manager runs (_NET_WM_CM_S<screen> owned).
//
// One thread at a time.
class X11WindowList {
public:
    // Connects to `displayName` (DISPLAY when null). Throws X11Error when no X server answers.
    explicit X11WindowList(const char* displayName = nullptr);
    ~X11WindowList();
    X11WindowList(const X11WindowList&) = delete;
    X11WindowList& operator=(const X11WindowList&) = delete;

    // The snapshot, front first, re-read when a change was reported since the last call.
    const std::vector<WindowInfo>& windowsFrontFirst();
    // The pickable window under a point in global points (see detectWindow).
    std::optional<WindowInfo> windowAt(Point global, int ownProcessId);
    // How many times the snapshot was read (the first read included).
    int snapshotReads() const { return m_reads; }

    // Asks the window manager to activate (raise and focus) a client window, as a pager would.
    void activate(uint32_t windowId);
    // Gives the keyboard focus to a window of our own that the window manager does not manage (an
    // override-redirect panel), at the server's current time so that no earlier focus change wins.
    void focusUnmanaged(uint32_t windowId);
    // True while a compositing manager owns _NET_WM_CM_S<n> of the default screen.
    bool compositingManagerRunning() const;

private:
    bool drainChanges();
    void watch(const std::vector<WindowInfo>& windows);

    struct Connection;
    std::unique_ptr<Connection> m_connection;
    X11ScreenInventory m_inventory;
    std::vector<WindowInfo> m_windows;
    std::vector<uint32_t> m_watched;
    bool m_stale = true;
    int m_reads = 0;
};

}  // namespace vorlane
