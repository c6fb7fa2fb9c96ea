#include "Generators/SmartGeneration/AppIdentifier.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"

#include <algorithm>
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

}  // namespace

EventTimeline EventTimeline::build(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples) {
    const std::vector<MousePositionData>& positions = source.positions();
    const std::vector<ClickEventData>& clicks = source.clicks();
    const std::vector<KeyboardEventData>& keys = source.keyboardEvents();
    const std::vector<DragEventData>& drags = source.dragEvents();

    std::vector<UnifiedEvent> events;
    events.reserve(positions.size() / 4 + clicks.size() + keys.size() + drags.size() * 2 + uiStateSamples.size());

    double reference = std::numeric_limits<double>::lowest();
    for (const MousePositionData& sample : positions) {
        if (!(sample.time - reference >= kMoveSpacing)) continue;
        reference = sample.time;
        events.push_back({sample.time, EventKinds::MouseMove{}, sample.position,
                          EventMetadata{sample.appBundleID, sample.elementInfo, std::nullopt}});
    }

    for (const ClickEventData& click : clicks) {
        events.push_back({click.time, EventKinds::Click{click}, click.position,
                          EventMetadata{click.appBundleID, click.elementInfo, std::nullopt}});
    }

    const PointerLookup pointer(positions);
    for (const KeyboardEventData& key : keys) {
        EventKind kind = key.eventType == KeyboardEventData::EventType::keyDown ? EventKind{EventKinds::KeyDown{key}}
                                                                                 : EventKind{EventKinds::KeyUp{key}};
        events.push_back({key.time, std::move(kind), pointer.at(key.time), EventMetadata{}});
    }

    for (const DragEventData& drag : drags) {
        events.push_back({drag.startTime, EventKinds::DragStart{drag}, drag.startPosition, EventMetadata{}});
        events.push_back({drag.endTime, EventKinds::DragEnd{drag}, drag.endPosition, EventMetadata{}});
    }

    for (const UIStateSample& sample : uiStateSamples) {
        EventMetadata metadata;
        if (sample.elementInfo) metadata.appBundleID = normalizedAppIdentifier(sample.elementInfo->applicationName);
        metadata.elementInfo = sample.elementInfo;
        metadata.caretBounds = sample.caretBounds;
        events.push_back({sample.timestamp, EventKinds::UIStateChange{sample}, pointer.at(sample.timestamp),
                          std::move(metadata)});
    }

    return EventTimeline(std::move(events), source.duration());
}

}  // namespace vorlane
