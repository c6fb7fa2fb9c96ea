#include "Platform/DisplaySession.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(DisplaySession, WaylandSessionsTakeThePortalPathAndX11SessionsKeepTheirs) {
    using S = DisplaySession;
    const std::optional<std::string> none;
    struct Case {
        std::optional<std::string> wayland, type, x11;
        S expected;
    };
    const Case cases[] = {
        {"wayland-0", "wayland", ":0", S::wayland},   // GNOME or KDE with XWayland: an X11 grab would be black
        {"wayland-0", none, ":0", S::wayland},        // no session type (started from a terminal of a compositor)
        {none, "wayland", ":0", S::wayland},          // the session says so even where the socket name was dropped
        {none, "WAYLAND", none, S::wayland},
        {"", "x11", ":0", S::x11},                     // empty counts as unset
        {"wayland-1", "x11", ":0", S::x11},           // a nested compositor's socket inside an X11 session
        {"wayland-1", "x11", none, S::wayland},       // ...but without an X display only Wayland is left
        {none, "tty", ":1", S::x11},                   // Xvfb started from a console
        {none, none, ":99", S::x11},
        {none, none, none, S::none},
        {"", "", "", S::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displaySessionOf({c.wayland, c.type, c.x11}), c.expected)
            << c.wayland.value_or("-") << " " << c.type.value_or("-") << " " << c.x11.value_or("-");
}

}  // namespace
}  // namespace vorlane
