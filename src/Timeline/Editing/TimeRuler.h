#pragma once

// The time ruler's arithmetic: which tick intervals a zoom gets, where the ticks of a visible stretch
// lie, what their labels say, where a press seeks to and where the playhead marker and line go.
// A time t is drawn at x = t × pixelsPerSecond − scrollOffset.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

struct RulerMetrics {
    RulerMetrics() = delete;
    static constexpr double height = 24;
    static constexpr double majorTickHeight = 12;
    static constexpr double minorTickHeight = 6;
    static constexpr double labelInset = 3;          // a label's leading edge is 3 pt right of its tick
    static constexpr double labelCentreY = 6;
    static constexpr double labelFontSize = 9;
    static constexpr double markerWidth = 10;
    static constexpr double markerHeight = 8;
    static constexpr double playheadLineWidth = 1.5;
    static constexpr double minMajorSpacing = 50;    // points between major ticks at the least
    // A minor tick this close (seconds) to a major tick is left to the major tick.
    static constexpr double majorTickTolerance = 0.001;
};

struct RulerTickIntervals {
    double major = 0;
    double minor = 0;
    bool operator==(const RulerTickIntervals&) const = default;
};

// (major, minor) seconds, finest first.
inline constexpr std::array<RulerTickIntervals, 9> kRulerTickLadder{{
    {0.1, 0.02}, {0.5, 0.1}, {1, 0.2}, {2, 0.5}, {5, 1}, {10, 2}, {30, 5}, {60, 10}, {300, 60},
}};

// The first pair whose major ticks lie at least 50 pt apart at this zoom; the last pair when none does
// (below 1/6 pt per second) or the zoom is not usable.
RulerTickIntervals rulerTickIntervals(double pixelsPerSecond);

struct RulerMajorTick {
    double time = 0;
    double x = 0;
};

struct RulerTicks {
    RulerTickIntervals intervals;
    std::vector<double> minorXs;          // left to right
    std::vector<RulerMajorTick> majors;   // left to right
};

// The ticks with fromX ≤ x ≤ toX (a canvas 0…width, or the part of it being painted), computed only
// for the times of that stretch, so a long ruler costs what its visible part does. Tick times are
// whole multiples of their interval. A minor tick within 0.001 s of a major tick is left out, on either
// side of it: the remainder of 15 × 0.02 after 0.1 comes out a hair below 0.1, not near 0, although
// 0.3 s is a major tick. Nothing when the zoom is not usable or a bound is not finite.
RulerTicks rulerTicks(double pixelsPerSecond, double scrollOffset, double fromX, double toX);

// A tick's label: the time rounded to the nearest tenth; "%d:%02d.%d" (minutes, seconds, tenths) on a
// ruler of 60 s or more, "%d.%d" (seconds modulo 60, tenths) on a shorter one, so that on a short
// ruler zoomed far out the tick at 70 s reads 10.0. The form follows the ruler's duration, not the
// time. Empty for a time that is not finite.
std::string formatRulerTime(double seconds, double duration);

// The time a press or drag at x on the ruler seeks to: (x + scrollOffset) / pixelsPerSecond within
// 0…duration (a duration that is not finite or below 0 counts as 0). Nothing when the zoom is not
// usable or x is not a number.
std::optional<double> rulerSeekTime(double x, double scrollOffset, double pixelsPerSecond, double duration);

// The playhead's x on the ruler and over the rows.
double playheadX(double currentTime, double pixelsPerSecond, double scrollOffset);
// The marker's left edge: centred on the playhead, wherever that falls (also off the strip).
double playheadMarkerLeft(double currentTime, double pixelsPerSecond, double scrollOffset);
// The playhead line's left edge when its centre lies within 0…width; nothing otherwise.
std::optional<double> playheadLineLeft(double currentTime, double pixelsPerSecond, double scrollOffset, double width);

}  // namespace vorlane
