#pragma once

// The program's one global hot key, Ctrl+Shift+2 (the physical "2" key of the number row, XKB name
// AE02, whatever the layout), grabbed on the root windows of the program's own X connection (Qt's),
// so that it reaches the program from any application. A press only queues `onHotkeyPressed` on the
// main thread: the recording toggle never runs inside the event dispatch.
//
// Registered once at start-up and never removed: the X server drops the grab when the program's
// connection closes, so an exit by any road leaves nothing grabbed.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

struct xcb_connection_t;

namespace vorlane {

// Main thread.
class GlobalHotkeyManager final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The status logged when there is no X connection to grab on (Wayland, offscreen).
    static constexpr int kNoConnectionStatus = -1;

    explicit GlobalHotkeyManager(QObject* parent = nullptr);
    ~GlobalHotkeyManager() override;

    // What a press does; none at first. Set it before registering.
    std::function<void()> onHotkeyPressed;

    // Installs the event filter on the application and grabs Ctrl+Shift+AE02 with the four
    // Caps Lock/Num Lock variants on `connection` (the application's own: the filter sees only its
    // events). No connection: logs "Failed to install event handler: -1". A grab refused (another
    // client holds the chord): logs "Failed to register hotkey: " with the X error code, once, and
    // releases the variants it had. True when the hot key is registered. Call once.
    bool registerHotkey(xcb_connection_t* connection);
    bool isRegistered() const { return !m_grabbedRoots.empty(); }

    // A press: queues onHotkeyPressed (if set when it runs) for a later turn of the main loop.
    void handleHotkeyEvent();

    // Consumes the hot key's presses and releases. One hold is one press: the repeats of a held
    // chord (XKB's detectable auto-repeat, or a release and a press at the same server time where
    // the server lacks it) are swallowed.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* m_connection = nullptr;
    uint8_t m_keycode = 0;
    std::vector<uint32_t> m_grabbedRoots;
    bool m_held = false;                // pressed, not yet released
    uint32_t m_lastReleaseTime = 0;     // server time of the last release, for servers without XKB
    bool m_detectableAutoRepeat = false;
};

}  // namespace vorlane
