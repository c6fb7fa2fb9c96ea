#pragma once

// Another X client that wants Ctrl+Shift+2 for itself: it grabs the chord (the key that types "2"
// on the server's keyboard) on the root window over a connection of its own.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace vorlane::apptest {

class ChordGrabber {
public:
    ChordGrabber() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_keycode = keycodeOfTwo();
    }
    ~ChordGrabber() {
        release();
        xcb_disconnect(m_connection);
    }
    ChordGrabber(const ChordGrabber&) = delete;
    ChordGrabber& operator=(const ChordGrabber&) = delete;

    bool isConnected() const { return m_keycode != 0; }

    // The X error code of the grab (10 is BadAccess: someone else holds it); 0 when it was granted.
    int grab() {
        auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, m_keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        const int code = error ? error->error_code : 0;
        std::free(error);
        m_holding = code == 0;
        return code;
    }
    void release() {
        if (!m_holding) return;
        xcb_ungrab_key(m_connection, m_keycode, m_root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
        xcb_flush(m_connection);
        xcb_aux_sync();
        m_holding = false;
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    uint8_t keycodeOfTwo() {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const uint8_t first = setup->min_keycode;
        const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* mapping =
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
        if (!mapping) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        uint8_t found = 0;
        for (int k = 0; k < count && !found; ++k)
            if (syms[k * mapping->keysyms_per_keycode] == 0x32) found = uint8_t(first + k);   // XK_2
        std::free(mapping);
        return found;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    uint8_t m_keycode = 0;
    bool m_holding = false;
};

}  // namespace vorlane::apptest
