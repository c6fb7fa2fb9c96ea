#include "Platform/X11/XcbHandles.h"

#include "Core/L10n.h"
#include "Platform/X11/X11Error.h"

#include <cstring>
#include <string>

namespace vorlane::x11 {

std::mutex& connectionMutex() {
    static std::mutex mutex;
    return mutex;
}

XcbConnectionPtr connectToDisplay(const char* displayName, xcb_screen_t** screen) {
    int screenNumber = 0;
    XcbConnectionPtr connection;
    {
        std::lock_guard lock(connectionMutex());
        connection.reset(xcb_connect(displayName, &screenNumber));
    }
    const int failure = connection ? xcb_connection_has_error(connection.get()) : int(XCB_CONN_ERROR);
    if (failure != 0) {
        const char* name = displayName ? displayName : std::getenv("DISPLAY");
        throw X11Error(X11Error::Reason::noDisplay,
                       L10n::string("x11.error.no_display", "No X11 display is available."),
                       "cannot connect to X display \"" + std::string(name ? name : "") + "\" (xcb error " +
                           std::to_string(failure) + ")");
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) throw X11Error(X11Error::Reason::noDisplay, L10n::string("x11.error.no_display", "No X11 display is available."),
                                "the X display has no screen " + std::to_string(screenNumber));
    if (screen) *screen = it.data;
    return connection;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace vorlane::x11
