#include "Platform/X11/X11WindowList.h"

#include "Platform/X11/WindowPicking.h"
#include "Platform/X11/XcbHandles.h"

#include <algorithm>
#include <string>

namespace vorlane {

struct X11WindowList::Connection {
    x11::XcbConnectionPtr connection;
    xcb_window_t root = 0;
    int screenNumber = 0;
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t compositingSelection = XCB_ATOM_NONE;
};

X11WindowList::X11WindowList(const char* displayName)
    : m_connection(std::make_unique<Connection>()), m_inventory(displayName) {
    xcb_screen_t* screen = nullptr;
    m_connection->connection = x11::connectToDisplay(displayName, &screen);
    xcb_connection_t* c = m_connection->connection.get();
    m_connection->root = screen->root;
    // The default screen's number: connectToDisplay hands back the default screen.
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++number)
        if (it.data->root == screen->root) m_connection->screenNumber = number;
    m_connection->clientListStacking = x11::internAtom(c, "_NET_CLIENT_LIST_STACKING");
    m_connection->clientList = x11::internAtom(c, "_NET_CLIENT_LIST");
    m_connection->activeWindow = x11::internAtom(c, "_NET_ACTIVE_WINDOW");
    m_connection->compositingSelection =
        x11::internAtom(c, ("_NET_WM_CM_S" + std::to_string(m_connection->screenNumber)).c_str());
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_connection->root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);
}

X11WindowList::~X11WindowList() = default;

bool X11WindowList::drainChanges() {
    xcb_connection_t* c = m_connection->connection.get();
    bool changed = false;
    while (x11::XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (property->window == m_connection->root) {
                if (property->atom == m_connection->clientListStacking || property->atom == m_connection->clientList)
                    changed = true;
            } else {
                changed = true;   // a watched client's name, kind or state
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY:   // moved or resized (the window manager's synthetic one included)
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            changed = true;
            break;
        default:
            break;
        }
    }
    return changed;
}

void X11WindowList::watch(const std::vector<WindowInfo>& windows) {
    xcb_connection_t* c = m_connection->connection.get();
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (const WindowInfo& window : windows)
        if (std::find(m_watched.begin(), m_watched.end(), window.windowId) == m_watched.end()) {
            xcb_change_window_attributes(c, window.windowId, XCB_CW_EVENT_MASK, &events);
            m_watched.push_back(window.windowId);
        }
    xcb_flush(c);
}

const std::vector<WindowInfo>& X11WindowList::windowsFrontFirst() {
    if (drainChanges()) m_stale = true;
    if (!m_stale) return m_windows;
    m_stale = false;
    ++m_reads;
    m_windows = m_inventory.windows();
    std::reverse(m_windows.begin(), m_windows.end());
    watch(m_windows);
    // Changes that happened while the list was read are seen by the next call.
    return m_windows;
}

std::optional<WindowInfo> X11WindowList::windowAt(Point global, int ownProcessId) {
    return detectWindow(windowsFrontFirst(), global, ownProcessId);
}

void X11WindowList::activate(uint32_t windowId) {
    xcb_connection_t* c = m_connection->connection.get();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowId;
    message.type = m_connection->activeWindow;
    message.data.data32[0] = 2;   // source: a pager, which window managers obey without focus-stealing checks
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, m_connection->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

void X11WindowList::focusUnmanaged(uint32_t windowId) {
    xcb_connection_t* c = m_connection->connection.get();
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, windowId, XCB_CURRENT_TIME);
    xcb_flush(c);
}

bool X11WindowList::compositingManagerRunning() const {
    xcb_connection_t* c = m_connection->connection.get();
    if (m_connection->compositingSelection == XCB_ATOM_NONE) return false;
    x11::XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_connection->compositingSelection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace vorlane
