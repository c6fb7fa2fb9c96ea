#pragma once

#include "Take/Recording/EventHandlers/CoordinateConverter.h"
#include "Models/MouseRecording.h"
#include "Platform/X11/InputEvent.h"

#include <mutex>
#include <vector>

namespace vorlane {

// Records wheel and touchpad scrolls. Thread-safe: events arrive on the input thread, the list is
// read at the stop; one mutex guards it.
class ScrollEventHandler {
public:
    static constexpr double kMinimumDelta = 0.1;   // an event whose deltas are both at most this is ignored

    ScrollEventHandler(CoordinateConverterProvider coordinateConverter, RecordedTimestampProvider recordedTimestamp);

    void handleScroll(const InputEvent& event, const Rect& screenBounds);
    std::vector<ScrollEvent> scrollEvents() const;

private:
    CoordinateConverterProvider m_coordinateConverter;
    RecordedTimestampProvider m_recordedTimestamp;
    mutable std::mutex m_mutex;   // guards m_scrollEvents
    std::vector<ScrollEvent> m_scrollEvents;
};

}  // namespace vorlane
