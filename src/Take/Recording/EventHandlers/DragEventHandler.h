#pragma once

#include "Take/Recording/EventHandlers/CoordinateConverter.h"
#include "Models/MouseRecording.h"
#include "Platform/X11/InputEvent.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlane {

// Records left-button drags: the first drag event of a stretch of recording opens one, and the
// recorder closes it at the next pause or the stop, at the pointer's location then. So each stretch
// holds at most one drag, and releasing the button does not end it.
//
// Thread-safe: drag events arrive on the input thread, pauses and the stop come from the recorder's
// caller; one mutex guards the pending drag and the list.
class DragEventHandler {
public:
    static constexpr double kMinimumDistance = 10;   // points between the two ends

    // `pointerLocation` gives the pointer now, in global points.
    DragEventHandler(CoordinateConverterProvider coordinateConverter, RecordedTimestampProvider recordedTimestamp,
                     std::function<Point()> pointerLocation);

    void handleDrag(const InputEvent& event, const Rect& screenBounds);
    // Closes the pending drag at recorded time `at` (seconds), when its ends lie far enough apart.
    void finalizePendingDrag(const Rect& screenBounds, double at);
    std::vector<DragEvent> dragEvents() const;

private:
    struct PendingDrag {
        double start = 0;     // recorded seconds of the first drag event
        Point startPosition;  // relative position then
    };

    CoordinateConverterProvider m_coordinateConverter;
    RecordedTimestampProvider m_recordedTimestamp;
    std::function<Point()> m_pointerLocation;
    mutable std::mutex m_mutex;   // guards the two below
    std::vector<DragEvent> m_dragEvents;
    std::optional<PendingDrag> m_pendingDrag;
};

}  // namespace vorlane
