#include "Generators/SmartGeneration/Types/EventTimeline.h"

#include <algorithm>

namespace vorlane {

EventTimeline::EventTimeline(std::vector<UnifiedEvent> events, double durationSeconds)
    : m_events(std::move(events)), m_duration(durationSeconds) {
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const UnifiedEvent& a, const UnifiedEvent& b) { return a.time < b.time; });
}

std::span<const UnifiedEvent> EventTimeline::events(double from, double to) const {
    const double lower = std::min(from, to);
    const double upper = std::max(from, to);
    const auto first = std::partition_point(m_events.begin(), m_events.end(),
                                            [lower](const UnifiedEvent& e) { return e.time < lower; });
    auto last = first;
    while (last != m_events.end() && last->time <= upper) ++last;
    return {first, last};
}

std::optional<NormalizedPoint> EventTimeline::lastMousePosition(double before) const {
    // The events at or before the time form a prefix; its last pointer sample is the answer a scan
    // from the start would remember.
    auto it = std::partition_point(m_events.begin(), m_events.end(),
                                   [before](const UnifiedEvent& e) { return !(e.time > before); });
    while (it != m_events.begin()) {
        --it;
        if (it->isMouseMove()) return it->position;
    }
    return std::nullopt;
}

}  // namespace vorlane
