#pragma once

// A top-level window of a small X client of the test's own: its size, title, process, class and
// window type are the test's to choose.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace vorlane::apptest {

class XClientWindow {
public:
    struct Options {
        std::string title;
        int width = 300;
        int height = 200;
        std::optional<uint32_t> processId;    // _NET_WM_PID; none: the client does not say
        bool hasClass = true;                 // WM_CLASS
        std::optional<std::string> type;      // "_NET_WM_WINDOW_TYPE_DOCK", …
    };

    explicit XClientWindow(const Options& options) {
        m_connection = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t background[] = {screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 200, 200,
                          uint16_t(options.width), uint16_t(options.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, background);
        const std::string& title = options.title;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            uint32_t(title.size()), title.data());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        if (options.hasClass) {
            const char wmClass[] = "probe\0VorlaneProbe";
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                sizeof wmClass, wmClass);
        }
        if (options.processId)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                                1, &*options.processId);
        if (options.type) {
            const xcb_atom_t type = atom(options.type->c_str());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, 1, &type);
        }
        // The window manager keeps the size the client asks for.
        struct {
            uint32_t flags, x, y, width, height, minWidth, minHeight, maxWidth, maxHeight;
            uint32_t rest[9];
        } hints{};
        hints.flags = (1u << 3) | (1u << 4) | (1u << 5);   // program size, minimum, maximum
        hints.width = hints.minWidth = hints.maxWidth = uint32_t(options.width);
        hints.height = hints.minHeight = hints.maxHeight = uint32_t(options.height);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, sizeof hints / 4, &hints);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~XClientWindow() { xcb_disconnect(m_connection); }
    XClientWindow(const XClientWindow&) = delete;
    XClientWindow& operator=(const XClientWindow&) = delete;

    uint32_t id() const { return m_window; }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

}  // namespace vorlane::apptest
