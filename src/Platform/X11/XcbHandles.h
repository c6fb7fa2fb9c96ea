#pragma once

// Owning handles for the XCB and xkbcommon objects of the X11 stand-ins. Only Platform/X11 sees them.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace vorlane::x11 {

struct XcbConnectionDeleter {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
using XcbConnectionPtr = std::unique_ptr<xcb_connection_t, XcbConnectionDeleter>;

// Replies, events and errors come from malloc.
struct MallocDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, MallocDeleter>;

struct XkbContextDeleter {
    void operator()(xkb_context* c) const noexcept { xkb_context_unref(c); }
};
struct XkbKeymapDeleter {
    void operator()(xkb_keymap* k) const noexcept { xkb_keymap_unref(k); }
};
struct XkbStateDeleter {
    void operator()(xkb_state* s) const noexcept { xkb_state_unref(s); }
};
using XkbContextPtr = std::unique_ptr<xkb_context, XkbContextDeleter>;
using XkbKeymapPtr = std::unique_ptr<xkb_keymap, XkbKeymapDeleter>;
using XkbStatePtr = std::unique_ptr<xkb_state, XkbStateDeleter>;

// Held while a connection to the X server is opened, by this program and around library calls that
// open their own: libXau builds the authority file name in a static buffer.
std::mutex& connectionMutex();

// Connects to the named display (DISPLAY when null). Throws X11Error (noDisplay) when it fails;
// `screen` receives the default screen.
XcbConnectionPtr connectToDisplay(const char* displayName, xcb_screen_t** screen);

// An atom by name, or XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists = false);

}  // namespace vorlane::x11
