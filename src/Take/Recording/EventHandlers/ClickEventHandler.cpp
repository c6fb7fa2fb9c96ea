#include "Take/Recording/EventHandlers/ClickEventHandler.h"

#include "Take/Tracking/AccessibilityInspector.h"

#include <algorithm>
#include <condition_variable>

namespace vorlane {

// The element of one press, handed over from the accessibility thread.
struct ClickEventHandler::ElementSlot {
    std::mutex mutex;
    std::condition_variable filled;
    bool done = false;
    std::optional<UIElementInfo> element;

    void fill(std::optional<UIElementInfo> value) {
        {
            std::lock_guard lock(mutex);
            element = std::move(value);
            done = true;
        }
        filled.notify_all();
    }
    std::optional<UIElementInfo> waitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex);
        filled.wait_until(lock, deadline, [this] { return done; });
        return element;
    }
};

ClickEventHandler::ClickEventHandler(std::shared_ptr<AccessibilityInspector> inspector,
                                     CoordinateConverterProvider coordinateConverter,
                                     RecordedTimestampProvider recordedTimestamp)
    : m_accessibilityInspector(std::move(inspector)),
      m_coordinateConverter(std::move(coordinateConverter)),
      m_recordedTimestamp(std::move(recordedTimestamp)) {}

void ClickEventHandler::handleMouseDown(const InputEvent& event, const Rect& screenBounds) {
    const std::optional<double> time = m_recordedTimestamp(event.hostTimeNs);
    if (!time) return;
    ClickType type;
    if (event.type == InputEventType::leftMouseDown) type = ClickType::left;
    else if (event.type == InputEventType::rightMouseDown) type = ClickType::right;
    else return;
    const Uuid id = Uuid::random();
    const std::optional<CoordinateConverter> converter = m_coordinateConverter();
    const Point position = relativePosition(event.location, converter, screenBounds);

    auto slot = std::make_shared<ElementSlot>();
    if (m_accessibilityInspector) {
        const double screenHeight = converter ? converter->screenHeight : 0;
        m_accessibilityInspector->elementAtAsync({event.location.x, screenHeight - event.location.y},
                                                 [slot](std::optional<UIElementInfo> element) { slot->fill(std::move(element)); });
    } else {
        slot->fill(std::nullopt);
    }
    std::lock_guard lock(m_mutex);
    m_pendingClicks.emplace(id, PendingClick{*time, position, type, std::move(slot)});
}

ClickEventHandler::CompletedClick ClickEventHandler::complete(const PendingClick& pending, double end) {
    MouseClickEvent click;
    click.id = Uuid::random();
    click.timestamp = pending.start;
    click.x = pending.position.x;
    click.y = pending.position.y;
    click.type = pending.type;
    click.duration = std::max(end - pending.start, kMinimumDuration);
    return {click, pending.targetElement};
}

void ClickEventHandler::handleMouseUp(const InputEvent& event) {
    const std::optional<double> time = m_recordedTimestamp(event.hostTimeNs);
    if (!time) return;
    ClickType type;
    if (event.type == InputEventType::leftMouseUp) type = ClickType::left;
    else if (event.type == InputEventType::rightMouseUp) type = ClickType::right;
    else return;
    std::lock_guard lock(m_mutex);
    const auto pending = std::find_if(m_pendingClicks.begin(), m_pendingClicks.end(),
                                      [type](const auto& entry) { return entry.second.type == type; });
    if (pending == m_pendingClicks.end()) return;   // a release without a recorded press
    m_clicks.push_back(complete(pending->second, *time));
    m_pendingClicks.erase(pending);
}

void ClickEventHandler::finalizePendingClicks(double at) {
    std::lock_guard lock(m_mutex);
    for (const auto& [id, pending] : m_pendingClicks) m_clicks.push_back(complete(pending, at));
    m_pendingClicks.clear();
}

std::vector<MouseClickEvent> ClickEventHandler::clicks(std::chrono::milliseconds elementWait) const {
    std::vector<CompletedClick> completed;
    {
        std::lock_guard lock(m_mutex);
        completed = m_clicks;
    }
    const auto deadline = std::chrono::steady_clock::now() + elementWait;
    std::vector<MouseClickEvent> out;
    out.reserve(completed.size());
    for (auto& c : completed) {
        if (c.targetElement) c.click.targetElement = c.targetElement->waitUntil(deadline);
        out.push_back(std::move(c.click));
    }
    return out;
}

}  // namespace vorlane
