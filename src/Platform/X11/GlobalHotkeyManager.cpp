#include "Platform/X11/GlobalHotkeyManager.h"

#include "Platform/Log.h"
#include "Platform/X11/X11Keyboard.h"
#include "Platform/X11/XcbHandles.h"

#include <QCoreApplication>
#include <QPointer>
#include <xcb/xcb.h>
// xkb.h names a member `explicit`, a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <array>

namespace vorlane {

namespace {

// evdev's code of the "2" key plus 8: AE02 where the keymap cannot be read.
constexpr uint8_t kFallbackKeycode = 11;
constexpr uint16_t kChordModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

bool enableDetectableAutoRepeat(xcb_connection_t* c) {
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    x11::XcbReply<xcb_xkb_per_client_flags_reply_t> reply(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
    return reply && (reply->value & flag);
}

}  // namespace

GlobalHotkeyManager::GlobalHotkeyManager(QObject* parent) : QObject(parent) {}

GlobalHotkeyManager::~GlobalHotkeyManager() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool GlobalHotkeyManager::registerHotkey(xcb_connection_t* connection) {
    if (!connection || xcb_connection_has_error(connection) || !QCoreApplication::instance()) {
        Log::ui().error("Failed to install event handler: %d", kNoConnectionStatus);
        return false;
    }
    m_connection = connection;
    QCoreApplication::instance()->installNativeEventFilter(this);

    const x11::KeyboardFacts keyboard = x11::readKeyboard(connection, "AE02", kFallbackKeycode);
    m_keycode = keyboard.keycode;
    m_detectableAutoRepeat = enableDetectableAutoRepeat(connection);
    const std::array<uint16_t, 4> variants{
        kChordModifiers, uint16_t(kChordModifiers | XCB_MOD_MASK_LOCK), uint16_t(kChordModifiers | keyboard.numLockMask),
        uint16_t(kChordModifiers | XCB_MOD_MASK_LOCK | keyboard.numLockMask)};

    struct Grab {
        uint32_t root;
        uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    std::vector<Grab> grabs;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        for (uint16_t modifiers : variants)
            grabs.push_back({it.data->root, modifiers,
                             xcb_grab_key_checked(connection, 1, it.data->root, modifiers, m_keycode,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    int failure = 0;
    std::vector<const Grab*> granted;
    for (const Grab& grab : grabs) {
        x11::XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, grab.cookie));
        if (error && failure == 0) failure = error->error_code;
        if (!error) granted.push_back(&grab);
    }
    if (failure != 0) {
        // Half a hot key would work with Caps Lock off and not on: none at all is clearer.
        for (const Grab* grab : granted) xcb_ungrab_key(connection, m_keycode, grab->root, grab->modifiers);
        xcb_flush(connection);
        Log::ui().error("Failed to register hotkey: %d", failure);
        return false;
    }
    for (const Grab* grab : granted)
        if (std::find(m_grabbedRoots.begin(), m_grabbedRoots.end(), grab->root) == m_grabbedRoots.end())
            m_grabbedRoots.push_back(grab->root);
    xcb_flush(connection);
    return true;
}

void GlobalHotkeyManager::handleHotkeyEvent() {
    QMetaObject::invokeMethod(
        this, [this] {
            if (onHotkeyPressed) onHotkeyPressed();
        },
        Qt::QueuedConnection);
}

bool GlobalHotkeyManager::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_grabbedRoots.empty() || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->detail != m_keycode) return false;
    // The grab reports to this program's own window when one of them has the focus (a panel that
    // took it while the chord was held): the release still ends the hold.
    if (type == XCB_KEY_RELEASE && m_held) {
        m_held = false;
        m_lastReleaseTime = key->time;
        return true;
    }
    if (std::find(m_grabbedRoots.begin(), m_grabbedRoots.end(), key->event) == m_grabbedRoots.end()) return false;
    if (type == XCB_KEY_RELEASE) {
        if (!m_held) return false;
        m_held = false;
        m_lastReleaseTime = key->time;
        return true;
    }
    const uint16_t significant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    if ((key->state & significant) != kChordModifiers) return false;
    const bool repeat = m_held || (!m_detectableAutoRepeat && m_lastReleaseTime != 0 && key->time == m_lastReleaseTime);
    m_held = true;
    if (!repeat) handleHotkeyEvent();
    return true;
}

}  // namespace vorlane
