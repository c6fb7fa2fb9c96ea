#pragma once

#include "Core/Geometry.h"

#include <functional>
#include <optional>

namespace vorlane {

// The capture geometry of a take, as the input handlers read it.
struct CoordinateConverter {
    Rect captureBounds;        // global points, bottom-left origin of the primary display
    double screenHeight = 0;   // height of the primary display in points (0 when there is none)
    double scaleFactor = 1;    // device pixels per point

    // A global pointer location relative to the bottom-left corner of the captured area (points, y up).
    Point relative(Point location) const { return {location.x - captureBounds.minX(), location.y - captureBounds.minY()}; }
    // A global pointer location in accessibility coordinates (top-left origin of the primary, y down).
    Point accessibilityPoint(Point location) const { return {location.x, screenHeight - location.y}; }

    bool operator==(const CoordinateConverter&) const = default;
};

// What the recorder hands its input handlers (both called on the thread that handles the event):
// the take's current converter (none once the recorder is gone), and the recorded time in seconds of
// a host time (CLOCK_MONOTONIC ns), none before the first frame, in a pause, after the stop or once
// the recorder is gone: the handler then drops the event.
using CoordinateConverterProvider = std::function<std::optional<CoordinateConverter>()>;
using RecordedTimestampProvider = std::function<std::optional<double>(int64_t hostTimeNs)>;

// The relative position of `location` through the converter, or against `screenBounds` without one.
inline Point relativePosition(Point location, const std::optional<CoordinateConverter>& converter, const Rect& screenBounds) {
    if (converter) return converter->relative(location);
    return {location.x - screenBounds.minX(), location.y - screenBounds.minY()};
}

}  // namespace vorlane
