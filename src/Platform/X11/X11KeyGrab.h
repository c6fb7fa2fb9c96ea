#pragma once

// A key taken from every application for a short while: the countdown before a take holds Escape so
// that the user can stop it while another program (the one about to be recorded) has the focus. The
// grab is made on the program's own X connection (Qt's), with the Caps Lock and Num Lock variants,
// and given back when the object goes. A grab the server refuses (another client holds the key) is
// logged and leaves the object inert.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace vorlane {

// Main thread.
class X11KeyGrab final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Grabs the key with XKB name `keyName` (no modifier) on every root window of `connection`;
    // `onPress` is queued on the main loop for each press. Null connection: nothing is grabbed.
    X11KeyGrab(xcb_connection_t* connection, const char* keyName, uint8_t fallbackKeycode, std::function<void()> onPress);
    ~X11KeyGrab() override;

    // The grab is held (all four variants on every root).
    bool isHeld() const { return !m_roots.empty(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void release();

    xcb_connection_t* m_connection = nullptr;
    uint8_t m_keycode = 0;
    std::vector<uint16_t> m_variants;
    std::vector<uint32_t> m_roots;
    std::function<void()> m_onPress;
};

}  // namespace vorlane
