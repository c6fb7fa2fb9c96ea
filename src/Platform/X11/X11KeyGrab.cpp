#include "Platform/X11/X11KeyGrab.h"

#include "Platform/Log.h"
#include "Platform/X11/X11Keyboard.h"
#include "Platform/X11/XcbHandles.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace vorlane {

X11KeyGrab::X11KeyGrab(xcb_connection_t* connection, const char* keyName, uint8_t fallbackKeycode,
                       std::function<void()> onPress)
    : m_connection(connection), m_onPress(std::move(onPress)) {
    if (!connection || xcb_connection_has_error(connection) || !QCoreApplication::instance()) {
        Log::ui().warning("No X connection to hold the %s key on", keyName);
        return;
    }
    const x11::KeyboardFacts keyboard = x11::readKeyboard(connection, keyName, fallbackKeycode);
    m_keycode = keyboard.keycode;
    m_variants = {0, XCB_MOD_MASK_LOCK, keyboard.numLockMask, uint16_t(XCB_MOD_MASK_LOCK | keyboard.numLockMask)};

    struct Grab {
        uint32_t root;
        xcb_void_cookie_t cookie;
    };
    std::vector<Grab> grabs;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        for (uint16_t modifiers : m_variants)
            grabs.push_back({it.data->root, xcb_grab_key_checked(connection, 1, it.data->root, modifiers, m_keycode,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    int failure = 0;
    for (const Grab& grab : grabs) {
        x11::XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, grab.cookie));
        if (error && failure == 0) failure = error->error_code;
        if (std::find(m_roots.begin(), m_roots.end(), grab.root) == m_roots.end()) m_roots.push_back(grab.root);
    }
    if (failure != 0) {
        Log::ui().warning("The %s key could not be held (X error %d); it works only in this program's windows",
                          keyName, failure);
        release();
        return;
    }
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyGrab::~X11KeyGrab() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    release();
}

void X11KeyGrab::release() {
    if (!m_connection || m_roots.empty()) return;
    for (uint32_t root : m_roots)
        for (uint16_t modifiers : m_variants) xcb_ungrab_key(m_connection, m_keycode, root, modifiers);
    xcb_flush(m_connection);
    m_roots.clear();
}

bool X11KeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_roots.empty() || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->detail != m_keycode || std::find(m_roots.begin(), m_roots.end(), key->event) == m_roots.end()) return false;
    if (type == XCB_KEY_PRESS)
        QMetaObject::invokeMethod(
            this, [this] {
                if (m_onPress) m_onPress();
            },
            Qt::QueuedConnection);
    return true;
}

}  // namespace vorlane
