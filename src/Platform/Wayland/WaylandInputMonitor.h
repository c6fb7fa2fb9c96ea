#pragma once

#include "Core/Geometry.h"
#include "Platform/X11/InputEventSource.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace vorlane {

class EvdevInputReader;
struct StreamCursorSample;

// A take's input on Wayland, where no client sees another's input: the pointer from the screen-cast
// stream's cursor metadata, clicks, wheel notches and keys from the kernel's input devices (when the
// user may read them), each event placed where the stream last showed the pointer. A left-button
// drag is the pointer moving while the left button is down. Without cursor metadata (a desktop that
// draws the pointer into the frames) there is no pointer: keys are still delivered, pointer events
// are not, and the take records no pointer path.
class WaylandInputMonitor final : public InputEventSource {
public:
    // Opens the keyboards and mice of `devices` it may read and starts reading them.
    explicit WaylandInputMonitor(const std::filesystem::path& devices = "/dev/input");
    ~WaylandInputMonitor() override;
    WaylandInputMonitor(const WaylandInputMonitor&) = delete;
    WaylandInputMonitor& operator=(const WaylandInputMonitor&) = delete;

    // Where the stream's picture lies: global points, bottom-left origin (the take's capture bounds).
    void setCaptureArea(const Rect& bounds);
    // Whether the stream carries the pointer as metadata; said once the capture has started.
    void setCursorMetadata(bool available);
    // A cursor sample of the stream, on the stream's thread.
    void followCursor(const StreamCursorSample& sample);
    // One event of the kernel's devices (the reader's thread): handed to the subscribers where the
    // pointer is now.
    void deliver(InputEvent event);
    // How many keyboards and mice are read.
    std::size_t deviceCount() const;

    // Where stream pixel (x, y) (top-left origin) of a `streamWidth` × `streamHeight` picture lies in
    // `area` (global points, bottom-left origin); an empty area takes the pixels for points.
    static Point globalPoint(const Rect& area, double x, double y, int streamWidth, int streamHeight);

    bool deliversButtonsAndKeys() const override;
    bool isConnected() const override { return true; }
    SubscriptionId subscribe(InputEventMask mask, Handler handler) override;
    void unsubscribe(SubscriptionId id) override;
    Point pointerLocation() const override;
    bool hasPointerLocation() const override;
    bool recordsPointerPath() const override;
    double primaryHeightPoints() const override;

private:
    void dispatch(const InputEvent& event);   // under m_mutex

    mutable std::mutex m_mutex;   // everything below; held while a handler runs
    std::map<SubscriptionId, std::pair<InputEventMask, Handler>> m_handlers;
    SubscriptionId m_nextId = 1;
    Rect m_area;
    bool m_cursorMetadata = false;
    bool m_hasLocation = false;
    Point m_location;
    bool m_leftDown = false;
    std::unique_ptr<EvdevInputReader> m_reader;   // null: no device may be read
};

}  // namespace vorlane
