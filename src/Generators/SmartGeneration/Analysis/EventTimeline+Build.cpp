#include "Platform/Memory/MemoryAdvice.h"
#include "Generators/SmartGeneration/AppIdentifier.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorlane {

namespace {

constexpr double kMoveSpacing = 0.1;   // s between two pointer samples kept as moves
constexpr NormalizedPoint kFrameCentre{0.5, 0.5};

// Where a key event or a UI state happened: the latest pointer sample (highest index) at or before the
// time. On positions sorted by time that is the end of the prefix of samples at or before it, found by
// halving; a list out of order (which a source should never deliver) is searched from its end.
class PointerLookup {
public:
    explicit PointerLookup(const std::vector<MousePositionData>& positions) : m_positions(positions) {
        for (std::size_t i = 1; i < positions.size() && m_sorted; ++i)
            m_sorted = positions[i - 1].time <= positions[i].time;   // false for a NaN as well
    }

    NormalizedPoint at(double time) const {
        if (m_sorted) {
            const auto it = std::partition_point(m_positions.begin(), m_positions.end(),
                                                 [time](const MousePositionData& p) { return p.time <= time; });
            return it == m_positions.begin() ? kFrameCentre : std::prev(it)->position;
        }
        for (auto it = m_positions.rbegin(); it != m_positions.rend(); ++it)
            if (it->time <= time) return it->position;
        return kFrameCentre;
    }

private:
    const std::vector<MousePositionData>& m_positions;
    bool m_sorted = true;
};

// Where each event comes from, in the order the passes append them: thinned pointer moves, clicks,
// key events, drags (start then end of each, in source order) and UI states.
enum class Pass : uint32_t { move, click, key, drag, uiState };

struct Slot {
    double time = 0;
    Pass pass = Pass::move;
    uint32_t index = 0;   // into the source list (drags: 2 × drag + 0 for its start, 1 for its end)
};

}  // namespace

EventTimeline EventTimeline::build(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples) {
    const std::vector<MousePositionData>& positions = source.positions();
    const std::vector<ClickEventData>& clicks = source.clicks();
    const std::vector<KeyboardEventData>& keys = source.keyboardEvents();
    const std::vector<DragEventData>& drags = source.dragEvents();

    // The order is settled on small slots first, so that every event is built once, in place, in a list
    // allocated once: an hour of input is tens of thousands of large events.
    std::vector<Slot> slots;
    slots.reserve(positions.size() / 4 + clicks.size() + keys.size() + drags.size() * 2 + uiStateSamples.size());
    double reference = std::numeric_limits<double>::lowest();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (!(positions[i].time - reference >= kMoveSpacing)) continue;
        reference = positions[i].time;
        slots.push_back({positions[i].time, Pass::move, static_cast<uint32_t>(i)});
    }
    for (std::size_t i = 0; i < clicks.size(); ++i) slots.push_back({clicks[i].time, Pass::click, static_cast<uint32_t>(i)});
    for (std::size_t i = 0; i < keys.size(); ++i) slots.push_back({keys[i].time, Pass::key, static_cast<uint32_t>(i)});
    for (std::size_t i = 0; i < drags.size(); ++i) {
        slots.push_back({drags[i].startTime, Pass::drag, static_cast<uint32_t>(2 * i)});
        slots.push_back({drags[i].endTime, Pass::drag, static_cast<uint32_t>(2 * i + 1)});
    }
    for (std::size_t i = 0; i < uiStateSamples.size(); ++i)
        slots.push_back({uiStateSamples[i].timestamp, Pass::uiState, static_cast<uint32_t>(i)});
    std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.time < b.time; });

    const PointerLookup pointer(positions);
    std::vector<UnifiedEvent> events;
    events.reserve(slots.size());
    adviseHugePages(events.data(), events.capacity() * sizeof(UnifiedEvent));   // events are large: fill fewer pages
    for (const Slot& slot : slots) {
        switch (slot.pass) {
            case Pass::move: {
                const MousePositionData& sample = positions[slot.index];
                events.push_back({sample.time, EventKinds::MouseMove{}, sample.position,
                                  EventMetadata{sample.appBundleID, sample.elementInfo, std::nullopt}});
                break;
            }
            case Pass::click: {
                const ClickEventData& click = clicks[slot.index];
                events.push_back({click.time, EventKinds::Click{click}, click.position,
                                  EventMetadata{click.appBundleID, click.elementInfo, std::nullopt}});
                break;
            }
            case Pass::key: {
                const KeyboardEventData& key = keys[slot.index];
                EventKind kind = key.eventType == KeyboardEventData::EventType::keyDown
                                     ? EventKind{EventKinds::KeyDown{key}}
                                     : EventKind{EventKinds::KeyUp{key}};
                events.push_back({key.time, std::move(kind), pointer.at(key.time), EventMetadata{}});
                break;
            }
            case Pass::drag: {
                const DragEventData& drag = drags[slot.index / 2];
                if (slot.index % 2 == 0)
                    events.push_back({drag.startTime, EventKinds::DragStart{drag}, drag.startPosition, EventMetadata{}});
                else
                    events.push_back({drag.endTime, EventKinds::DragEnd{drag}, drag.endPosition, EventMetadata{}});
                break;
            }
            case Pass::uiState: {
                const UIStateSample& sample = uiStateSamples[slot.index];
                EventMetadata metadata;
                if (sample.elementInfo)
                    metadata.appBundleID = normalizedAppIdentifier(sample.elementInfo->applicationName);
                metadata.elementInfo = sample.elementInfo;
                metadata.caretBounds = sample.caretBounds;
                events.push_back({sample.timestamp, EventKinds::UIStateChange{sample}, pointer.at(sample.timestamp),
                                  std::move(metadata)});
                break;
            }
        }
    }
    return EventTimeline::fromSorted(std::move(events), source.duration());
}

}  // namespace vorlane
