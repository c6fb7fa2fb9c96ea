#pragma once

#include <cmath>

namespace vorlane {

// The timeline pane's fixed measures: lengths in points (pixels at a device-pixel ratio of 1),
// times in seconds, the zoom in points per second.
struct TimelineMetrics {
    TimelineMetrics() = delete;

    static constexpr double minPixelsPerSecond = 1;
    static constexpr double maxPixelsPerSecond = 2000;   // bound of the zoom-in button and the slider
    static constexpr double initialPixelsPerSecond = 50;
    static constexpr double zoomStep = 1.5;               // one press of zoom in or out
    static constexpr double fitFallbackWidth = 600;       // fit before the area has been measured
    static constexpr double minSegmentDuration = 0.05;    // shortest segment a drag may leave
    static constexpr double snapThresholdInPoints = 8;
    static constexpr double rulerHeight = 24;
    static constexpr double trackHeight = 36;
    static constexpr double headerWidth = 124;
    static constexpr double dividerWidth = 1;
};

// Whether a zoom can turn points into seconds: finite, above 0, and with a finite inverse (a
// subnormal zoom would make the snapping distance in seconds infinite). Every conversion from points
// to seconds checks it first and does nothing with a zoom that fails it.
inline bool isUsableScale(double pixelsPerSecond) {
    return std::isfinite(pixelsPerSecond) && pixelsPerSecond > 0 && std::isfinite(1.0 / pixelsPerSecond);
}

}  // namespace vorlane
