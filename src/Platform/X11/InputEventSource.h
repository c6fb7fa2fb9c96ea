#pragma once

#include "Core/Geometry.h"
#include "Platform/X11/InputEvent.h"

#include <cstdint>
#include <functional>

namespace vorlane {

// Where a take's input comes from: the X server's input monitor, or on Wayland the kernel's devices
// combined with the pointer the screen-cast stream reports. Every method is thread-safe.
class InputEventSource {
public:
    using Handler = std::function<void(const InputEvent&)>;
    using SubscriptionId = uint64_t;

    virtual ~InputEventSource() = default;

    // Whether clicks, wheel notches and keys are delivered at all.
    virtual bool deliversButtonsAndKeys() const = 0;
    // False once the source was lost for good.
    virtual bool isConnected() const = 0;

    // `handler` is called on the source's thread for every event whose type is in `mask`. It must be
    // quick and must not subscribe or unsubscribe.
    virtual SubscriptionId subscribe(InputEventMask mask, Handler handler) = 0;
    // After it returns the handler is not running and will not be called again. Not from a handler.
    virtual void unsubscribe(SubscriptionId id) = 0;

    // Where the pointer is now, in global points (bottom-left origin of the primary display, y up);
    // meaningful only while hasPointerLocation().
    virtual Point pointerLocation() const = 0;
    virtual bool hasPointerLocation() const { return true; }
    // Whether this source records the pointer's path at all (false: the take has none to offer).
    virtual bool recordsPointerPath() const { return true; }
    // The primary display's height in points, for accessibility coordinates (top-left origin).
    virtual double primaryHeightPoints() const = 0;
};

}  // namespace vorlane
