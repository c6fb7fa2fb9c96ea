#pragma once

#include "Core/Uuid.h"
#include "Models/EventStreamRecords.h"
#include "Models/MouseDataSource.h"
#include "Models/MouseRecording.h"

#include <vector>

namespace vorlane {

// A take's move, press/release and key streams in the generators' terms: seconds from the take's
// start ((processTimeMs − processTimeStartMs) / 1000, exact integer difference), positions normalised
// by the metadata's pixel size with y up ((x / widthPx, 1 − y / heightPx), not clamped), typed events,
// each list in time order (a stable sort: records of equal time keep their file order).
// Drags are not stored, so they are rebuilt from left presses, their releases and the pointer path.
//
// Metadata whose pixel width or height is not positive cannot normalise anything: the adapter then
// holds no positions, clicks, keys or drags (the take counts as having no recorded input).
//
// Immutable once built; may be read from any thread.
class EventStreamAdapter final : public MouseDataSource {
public:
    EventStreamAdapter(const std::vector<StrandMouseMoveEvent>& mouseMoves,
                       const std::vector<StrandMouseClickEvent>& mouseClicks,
                       const std::vector<StrandKeystrokeEvent>& keystrokes, const StrandRecordingMetadata& metadata,
                       double duration, double frameRate);
    // The same from the moves' times and positions only (parseMouseMovePoints).
    EventStreamAdapter(const std::vector<EventStreamMovePoint>& mouseMoves,
                       const std::vector<StrandMouseClickEvent>& mouseClicks,
                       const std::vector<StrandKeystrokeEvent>& keystrokes, const StrandRecordingMetadata& metadata,
                       double duration, double frameRate);

    double duration() const override { return m_duration; }
    double frameRate() const override { return m_frameRate; }
    const std::vector<MousePositionData>& positions() const override { return m_mouseMovesData; }
    const std::vector<ClickEventData>& clicks() const override { return m_mouseClicksData; }
    const std::vector<KeyboardEventData>& keyboardEvents() const override { return m_keyboardEventsData; }
    const std::vector<DragEventData>& dragEvents() const override { return m_dragEventsData; }

    // Left press/release pairs that moved the pointer: for each left press, its first later left
    // release; the moves timed between the two (both ends included, file order) must number at least
    // 2 and one must lie at least 0.02 frame units from the press. The drag ends at the last of those
    // moves. Finds the moves by binary search on time, so a long take costs n log n, not presses × moves.
    static std::vector<DragEventData> synthesizeDragEvents(const std::vector<StrandMouseClickEvent>& clicks,
                                                           const std::vector<StrandMouseMoveEvent>& moves,
                                                           double displayWidth, double displayHeight,
                                                           int64_t sessionStartMs);
    static std::vector<DragEventData> synthesizeDragEvents(const std::vector<StrandMouseClickEvent>& clicks,
                                                           const std::vector<EventStreamMovePoint>& moves,
                                                           double displayWidth, double displayHeight,
                                                           int64_t sessionStartMs);

private:
    template <class Move>
    void build(const std::vector<Move>& mouseMoves, const std::vector<StrandMouseClickEvent>& mouseClicks,
               const std::vector<StrandKeystrokeEvent>& keystrokes, const StrandRecordingMetadata& metadata);

    double m_duration;
    double m_frameRate;
    // Each list in time order; records of equal time in file order.
    std::vector<MousePositionData> m_mouseMovesData;        // one per move
    std::vector<ClickEventData> m_mouseClicksData;          // one per recognised press or release
    std::vector<KeyboardEventData> m_keyboardEventsData;    // one per key record
    std::vector<DragEventData> m_dragEventsData;            // by the time of their presses
};

// True when the metadata's pixel size can normalise positions (both sides positive).
bool canNormalizePositions(const StrandRecordingMetadata& metadata);

// Seconds between a record's host time and the take's start, from the exact integer difference.
double eventStreamSeconds(int64_t processTimeMs, int64_t sessionStartMs);

// The element of a click or UI-state record: present only when the role and all four frame values
// are; clickable defaults to false.
std::optional<UIElementInfo> elementInfo(const StrandMouseClickEvent& record);
std::optional<UIElementInfo> elementInfo(const StrandUIStateEvent& record);

// UI-state records as samples: cursor points scaled to pixels and normalised to frame coordinates
// (y up), element and caret bounds as stored (accessibility points), a new identifier each, in time
// order (stable). Empty when the metadata cannot normalise positions.
std::vector<UIStateSample> uiStateSamples(const std::vector<StrandUIStateEvent>& records,
                                          const StrandRecordingMetadata& metadata,
                                          const UuidSource& newId = randomUuidSource());
// The same, taking the records' texts instead of copying them (a long take's element titles are most
// of its UI-state stream).
std::vector<UIStateSample> uiStateSamples(std::vector<StrandUIStateEvent>&& records,
                                          const StrandRecordingMetadata& metadata,
                                          const UuidSource& newId = randomUuidSource());

}  // namespace vorlane
