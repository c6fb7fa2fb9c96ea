#pragma once

#include "Take/Recording/EventHandlers/CoordinateConverter.h"
#include "Core/Uuid.h"
#include "Models/MouseRecording.h"
#include "Platform/X11/InputEvent.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vorlane {

class AccessibilityInspector;

// Pairs left and right mouse-downs with their mouse-ups into clicks, each with its duration and the
// accessibility element that was pressed.
//
// Thread-safe: events arrive on the input thread, pauses and the stop come from the recorder's
// caller; one mutex guards the lists. The element under the pointer is asked for without waiting
// (the accessibility thread fills it in later), so a slow application never holds up input.
class ClickEventHandler {
public:
    static constexpr double kMinimumDuration = 0.05;   // s

    // `inspector` may be null: clicks then carry no element.
    ClickEventHandler(std::shared_ptr<AccessibilityInspector> inspector, CoordinateConverterProvider coordinateConverter,
                      RecordedTimestampProvider recordedTimestamp);

    void handleMouseDown(const InputEvent& event, const Rect& screenBounds);
    void handleMouseUp(const InputEvent& event);
    // Completes every pending click at recorded time `at` (seconds): at a pause and at the stop.
    void finalizePendingClicks(double at);

    // The completed clicks in completion order, after waiting at most `elementWait` in all for the
    // elements still being looked up (those that do not come in time stay absent).
    std::vector<MouseClickEvent> clicks(std::chrono::milliseconds elementWait = std::chrono::milliseconds(500)) const;

private:
    struct ElementSlot;
    struct PendingClick {
        double start = 0;   // recorded seconds of the press
        Point position;     // relative position at the press
        ClickType type = ClickType::left;
        std::shared_ptr<ElementSlot> targetElement;
    };
    struct CompletedClick {
        MouseClickEvent click;
        std::shared_ptr<ElementSlot> targetElement;
    };
    static CompletedClick complete(const PendingClick& pending, double end);

    std::shared_ptr<AccessibilityInspector> m_accessibilityInspector;
    CoordinateConverterProvider m_coordinateConverter;
    RecordedTimestampProvider m_recordedTimestamp;
    mutable std::mutex m_mutex;   // guards the two below
    std::unordered_map<Uuid, PendingClick> m_pendingClicks;
    std::vector<CompletedClick> m_clicks;
};

}  // namespace vorlane
