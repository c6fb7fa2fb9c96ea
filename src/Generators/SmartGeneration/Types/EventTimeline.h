#pragma once

#include "Generators/SmartGeneration/Types/UnifiedEvent.h"

#include <optional>
#include <span>
#include <vector>

namespace vorlane {

class MouseDataSource;

// A take's input as one list of events sorted by time, built once per generation run and then only
// read. An immutable value: it may be read from several threads at once.
class EventTimeline {
public:
    EventTimeline() = default;
    // The events sorted by time with a stable sort (events of equal time keep their order).
    EventTimeline(std::vector<UnifiedEvent> events, double durationSeconds);

    // Merges the source's pointer samples (thinned to one per 0.1 s), clicks, key events and drags with
    // the UI-state samples. Key events and UI states take the position of the latest pointer sample at
    // or before them, or the frame centre. Never fails.
    static EventTimeline build(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples);

    const std::vector<UnifiedEvent>& events() const { return m_events; }
    double duration() const { return m_duration; }   // s, the source's duration unchanged

    // The events with a time in the closed interval between the two times, whichever comes first, in
    // timeline order. A view into this timeline, valid while it lives.
    std::span<const UnifiedEvent> events(double from, double to) const;

    // The position of the last pointer sample at or before the time; nothing when there is none.
    std::optional<NormalizedPoint> lastMousePosition(double before) const;

    bool operator==(const EventTimeline&) const = default;

private:
    struct SortedTag {};
    EventTimeline(SortedTag, std::vector<UnifiedEvent> events, double durationSeconds)
        : m_events(std::move(events)), m_duration(durationSeconds) {}
    static EventTimeline fromSorted(std::vector<UnifiedEvent> events, double durationSeconds) {
        return EventTimeline(SortedTag{}, std::move(events), durationSeconds);
    }

    std::vector<UnifiedEvent> m_events;   // ascending time
    double m_duration = 0;
};

}  // namespace vorlane
