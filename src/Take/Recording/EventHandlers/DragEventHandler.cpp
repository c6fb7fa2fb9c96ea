#include "Take/Recording/EventHandlers/DragEventHandler.h"

#include <cmath>

namespace vorlane {

DragEventHandler::DragEventHandler(CoordinateConverterProvider coordinateConverter,
                                   RecordedTimestampProvider recordedTimestamp, std::function<Point()> pointerLocation)
    : m_coordinateConverter(std::move(coordinateConverter)),
      m_recordedTimestamp(std::move(recordedTimestamp)),
      m_pointerLocation(std::move(pointerLocation)) {}

void DragEventHandler::handleDrag(const InputEvent& event, const Rect& screenBounds) {
    const std::optional<double> time = m_recordedTimestamp(event.hostTimeNs);
    if (!time) return;
    const Point position = relativePosition(event.location, m_coordinateConverter(), screenBounds);
    std::lock_guard lock(m_mutex);
    if (!m_pendingDrag) m_pendingDrag = PendingDrag{*time, position};
}

void DragEventHandler::finalizePendingDrag(const Rect& screenBounds, double at) {
    const Point end = relativePosition(m_pointerLocation(), m_coordinateConverter(), screenBounds);
    std::lock_guard lock(m_mutex);
    if (m_pendingDrag) {
        const Point start = m_pendingDrag->startPosition;
        if (std::hypot(end.x - start.x, end.y - start.y) >= kMinimumDistance) {
            DragEvent drag;
            drag.id = Uuid::random();
            drag.startTimestamp = m_pendingDrag->start;
            drag.endTimestamp = at;
            drag.startX = start.x;
            drag.startY = start.y;
            drag.endX = end.x;
            drag.endY = end.y;
            drag.type = DragType::selection;
            m_dragEvents.push_back(drag);
        }
    }
    m_pendingDrag.reset();
}

std::vector<DragEvent> DragEventHandler::dragEvents() const {
    std::lock_guard lock(m_mutex);
    return m_dragEvents;
}

}  // namespace vorlane
