#pragma once

#include <QObject>

#include <functional>

namespace vorlane {

// The studio (main) window as the rest of the application reaches it: the window the composition
// root hands over once it has made one, and the flag that says it is only hidden for a capture
// (closing the last visible window then does not quit). Main thread.
class StudioWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isHiddenForCapture READ isHiddenForCapture WRITE setHiddenForCapture NOTIFY isHiddenForCaptureChanged)

public:
    // The window's object name.
    static constexpr const char* kIdentifier = "studio";

    // What the application does with the window; the root fills both.
    struct Window {
        std::function<void()> bringToFront;   // shown, not minimised, raised and active
        std::function<void()> hide;
    };

    explicit StudioWindow(QObject* parent = nullptr) : QObject(parent) {}

    // The root's window from now on (an empty one: none, as before the root made it).
    void setWindow(Window window) { m_window = std::move(window); }
    bool hasWindow() const { return bool(m_window.bringToFront); }

    bool isHiddenForCapture() const { return m_isHiddenForCapture; }
    void setHiddenForCapture(bool hidden);

    // Clears isHiddenForCapture, then shows the studio window (if the root gave one) and makes it
    // the active window in front of every other application's.
    void bringToFront();
    // Hides the studio window, if the root gave one (isHiddenForCapture is the caller's to set).
    void hide();

signals:
    void isHiddenForCaptureChanged(bool hidden);
    // After every bringToFront(), whether or not a studio window exists.
    void broughtToFront();

private:
    bool m_isHiddenForCapture = false;
    Window m_window;
};

}  // namespace vorlane
