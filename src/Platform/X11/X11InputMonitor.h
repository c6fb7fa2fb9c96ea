#pragma once

#include "Core/Geometry.h"
#include "Platform/X11/InputEvent.h"
#include "Platform/X11/InputEventSource.h"
#include "Platform/X11/X11CoordinateSpace.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorlane {

// The input of every client of the X server, seen from a connection and a thread of its own:
//  - pointer moves through the RECORD extension, which sees every move (synthetic ones included);
//  - buttons, wheel and keys as XInput2 raw events, which arrive whatever window has the focus;
//  - characters and modifiers from the server's keyboard state through xkbcommon;
//  - displays through RandR, followed when the screen layout changes;
//  - keyboard grabs of other clients (screen lockers, passphrase prompts) through RECORD: while one
//    is active, no key event is delivered.
// Event times are the server's timestamps on the host clock.
//
// A missing extension removes what it provides (see capabilities()) and is logged once; the rest
// keeps working. When the connection to the server is lost, events stop and the loss is logged.
class X11InputMonitor final : public InputEventSource {
public:
    struct Capabilities {
        bool pointerMotion = false;       // RECORD: moves and drags are delivered, the pointer is cached
        bool buttonsAndKeys = false;      // XInput2 raw button, wheel and key events
        bool characters = false;          // XKB: characters and modifier state of key events
        bool keyboardGrabWatch = false;   // RECORD: no key events while another client grabs the keyboard
        bool operator==(const Capabilities&) const = default;
    };

    // Connects to `displayName` (DISPLAY when null) and starts the input thread. Throws X11Error when
    // no X server answers. Main thread (any thread that is not the input thread).
    explicit X11InputMonitor(const char* displayName = nullptr);
    // Stops and joins the input thread. Not from a handler.
    ~X11InputMonitor() override;
    X11InputMonitor(const X11InputMonitor&) = delete;
    X11InputMonitor& operator=(const X11InputMonitor&) = delete;

    // Thread-safe.
    Capabilities capabilities() const;
    // False once the connection to the X server was lost. Thread-safe.
    bool isConnected() const override;
    bool deliversButtonsAndKeys() const override { return capabilities().buttonsAndKeys; }
    double primaryHeightPoints() const override { return coordinateSpace().primaryHeightPoints(); }

    // `handler` is called on the input thread for every event whose type is in `mask`, in the order
    // the server produced them per source (pointer moves and the other events travel on two
    // connections). It must be quick and must not subscribe or unsubscribe. Thread-safe.
    SubscriptionId subscribe(InputEventMask mask, Handler handler) override;
    // After it returns the handler is not running and will not be called again. Thread-safe, but not
    // from a handler.
    void unsubscribe(SubscriptionId id) override;

    // Where the pointer is now, in global points. Thread-safe; no round trip to the server while
    // RECORD delivers moves.
    Point pointerLocation() const override;
    // The displays (primary first) and the coordinate space they define, as of the last screen
    // change. Thread-safe.
    std::vector<DisplayInfo> displays() const;
    X11CoordinateSpace coordinateSpace() const;

    // Whether another client holds an active keyboard grab now. Checked with a grab attempt of our
    // own only when RECORD saw a client ask for one. Thread-safe.
    bool keyboardGrabbedElsewhere();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace vorlane
