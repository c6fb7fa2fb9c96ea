#pragma once

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <string>

namespace vorlane {

// The desktop's global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts): on Wayland no
// program may grab a key for itself; the desktop binds it on the program's behalf (asking the user
// the first time, where it asks) and signals each press. One session, one shortcut.
// Main thread: every call answers through the thread's event loop, never blocking it (binding can
// wait for the user's answer in the desktop's own dialog).
class GlobalShortcutsPortal {
public:
    struct Shortcut {
        std::string id;
        std::string description;        // shown by the desktop in its list of shortcuts
        std::string preferredTrigger;   // in the portal's key notation: "CTRL+SHIFT+2"
    };
    struct Binding {
        bool bound = false;
        std::string trigger;   // how the desktop names the keys it bound, when it says
        std::string problem;   // why it was not bound, for the log
    };

    explicit GlobalShortcutsPortal(QDBusConnection bus = QDBusConnection::sessionBus());
    ~GlobalShortcutsPortal();   // closes the session: the desktop lets the shortcut go
    GlobalShortcutsPortal(const GlobalShortcutsPortal&) = delete;
    GlobalShortcutsPortal& operator=(const GlobalShortcutsPortal&) = delete;

    // Makes the session and binds the shortcut; `done` once, with whether it is bound. A desktop
    // without the portal answers not bound. Call once.
    void bind(Shortcut shortcut, std::function<void(Binding)> done);
    // A press of a bound shortcut, with its id.
    std::function<void(const std::string& id)> onActivated;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
