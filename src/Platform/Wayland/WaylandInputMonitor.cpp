#include "Platform/Wayland/WaylandInputMonitor.h"

#include "Platform/Log.h"
#include "Platform/Wayland/EvdevInputReader.h"
#include "Platform/Wayland/PipeWireScreenStream.h"

#include <algorithm>

namespace vorlane {

namespace {

bool isPointerEvent(InputEventType type) {
    return type != InputEventType::keyDown && type != InputEventType::keyUp;
}

}  // namespace

WaylandInputMonitor::WaylandInputMonitor(const std::filesystem::path& devices) {
    if (EvdevInputReader::access(devices) != EvdevInputReader::Access::granted) {
        Log::tracking().info("The kernel's input devices cannot be read: clicks and keys are not recorded");
        return;
    }
    try {
        m_reader = std::make_unique<EvdevInputReader>(devices);
        m_reader->start([this](const InputEvent& event) { deliver(event); });
    } catch (const std::exception& e) {
        Log::tracking().error("The kernel's input devices cannot be decoded: clicks and keys are not recorded (%s)", e);
        m_reader.reset();
    }
}

WaylandInputMonitor::~WaylandInputMonitor() {
    if (m_reader) m_reader->stop();   // no event comes in after this
}

Point WaylandInputMonitor::globalPoint(const Rect& area, double x, double y, int streamWidth, int streamHeight) {
    if (streamWidth <= 0 || streamHeight <= 0 || area.size.width <= 0 || area.size.height <= 0)
        return {area.origin.x + x, area.origin.y + std::max(streamHeight, 0) - y};
    return {area.origin.x + x / streamWidth * area.size.width,
            area.origin.y + (1 - y / streamHeight) * area.size.height};
}

void WaylandInputMonitor::setCaptureArea(const Rect& bounds) {
    std::lock_guard lock(m_mutex);
    m_area = bounds;
}

void WaylandInputMonitor::setCursorMetadata(bool available) {
    std::lock_guard lock(m_mutex);
    m_cursorMetadata = available;
}

void WaylandInputMonitor::followCursor(const StreamCursorSample& sample) {
    if (!sample.visible) return;   // off the shared picture: where it was last seen stands
    std::lock_guard lock(m_mutex);
    if (!m_cursorMetadata) return;
    const Point location = globalPoint(m_area, sample.x, sample.y, sample.streamWidth, sample.streamHeight);
    const bool moved = !m_hasLocation || location.x != m_location.x || location.y != m_location.y;
    m_location = location;
    m_hasLocation = true;
    if (moved && m_leftDown) {
        InputEvent drag;
        drag.type = InputEventType::leftMouseDragged;
        drag.hostTimeNs = sample.hostTime.nanoseconds;
        drag.location = location;
        drag.button = 1;
        dispatch(drag);
    }
}

void WaylandInputMonitor::deliver(InputEvent event) {
    std::lock_guard lock(m_mutex);
    if (event.type == InputEventType::leftMouseDown) m_leftDown = true;
    if (event.type == InputEventType::leftMouseUp) m_leftDown = false;
    // A click or a wheel notch nobody knows the place of would be placed wrong: it is left out.
    if (isPointerEvent(event.type) && !m_hasLocation) return;
    event.location = m_location;
    dispatch(event);
}

void WaylandInputMonitor::dispatch(const InputEvent& event) {
    const InputEventMask bit = inputEventMask(event.type);
    for (const auto& [id, subscription] : m_handlers)
        if (subscription.first & bit) subscription.second(event);
}

std::size_t WaylandInputMonitor::deviceCount() const { return m_reader ? m_reader->deviceCount() : 0; }

// Whatever hands events to deliver() (without a device, nothing does; the constructor said why).
bool WaylandInputMonitor::deliversButtonsAndKeys() const { return true; }

InputEventSource::SubscriptionId WaylandInputMonitor::subscribe(InputEventMask mask, Handler handler) {
    std::lock_guard lock(m_mutex);
    const SubscriptionId id = m_nextId++;
    m_handlers.emplace(id, std::pair{mask, std::move(handler)});
    return id;
}

void WaylandInputMonitor::unsubscribe(SubscriptionId id) {
    std::lock_guard lock(m_mutex);
    m_handlers.erase(id);
}

Point WaylandInputMonitor::pointerLocation() const {
    std::lock_guard lock(m_mutex);
    return m_location;
}

bool WaylandInputMonitor::hasPointerLocation() const {
    std::lock_guard lock(m_mutex);
    return m_hasLocation;
}

bool WaylandInputMonitor::recordsPointerPath() const {
    std::lock_guard lock(m_mutex);
    return m_cursorMetadata;
}

double WaylandInputMonitor::primaryHeightPoints() const {
    std::lock_guard lock(m_mutex);
    return m_area.maxY();
}

}  // namespace vorlane
