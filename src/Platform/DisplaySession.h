#pragma once

// Which kind of desktop session the program runs in, from the variables the session sets. A Wayland
// session records through the desktop portal and PipeWire: an X11 grab there reaches only the
// XWayland server and would record a black or half-empty screen.

#include <optional>
#include <string>

namespace vorlane {

enum class DisplaySession { x11, wayland, none };

// The variables the decision is made from; nullopt when unset.
struct DisplaySessionVariables {
    std::optional<std::string> waylandDisplay;   // WAYLAND_DISPLAY
    std::optional<std::string> sessionType;      // XDG_SESSION_TYPE
    std::optional<std::string> x11Display;       // DISPLAY

    // The variables of this process.
    static DisplaySessionVariables current();
};

// Wayland when the session says so (XDG_SESSION_TYPE=wayland) or a Wayland display is set and the
// session does not call itself X11; X11 when an X display is set; else none. Empty values count as
// unset; the session type is compared without regard to case.
DisplaySession displaySessionOf(const DisplaySessionVariables& variables);

// displaySessionOf(DisplaySessionVariables::current()).
DisplaySession currentDisplaySession();

}  // namespace vorlane
