#include "Take/Recording/EventHandlers/ScrollEventHandler.h"

#include <cmath>

namespace vorlane {

ScrollEventHandler::ScrollEventHandler(CoordinateConverterProvider coordinateConverter,
                                       RecordedTimestampProvider recordedTimestamp)
    : m_coordinateConverter(std::move(coordinateConverter)), m_recordedTimestamp(std::move(recordedTimestamp)) {}

void ScrollEventHandler::handleScroll(const InputEvent& event, const Rect& screenBounds) {
    const std::optional<double> time = m_recordedTimestamp(event.hostTimeNs);
    if (!time) return;
    const Point position = relativePosition(event.location, m_coordinateConverter(), screenBounds);
    if (std::abs(event.scrollDeltaX) <= kMinimumDelta && std::abs(event.scrollDeltaY) <= kMinimumDelta) return;
    ScrollEvent scroll;
    scroll.id = Uuid::random();
    scroll.timestamp = *time;
    scroll.x = position.x;
    scroll.y = position.y;
    scroll.deltaX = event.scrollDeltaX;
    scroll.deltaY = event.scrollDeltaY;
    scroll.isTrackpad = event.hasPreciseScrollingDeltas;
    std::lock_guard lock(m_mutex);
    m_scrollEvents.push_back(scroll);
}

std::vector<ScrollEvent> ScrollEventHandler::scrollEvents() const {
    std::lock_guard lock(m_mutex);
    return m_scrollEvents;
}

}  // namespace vorlane
