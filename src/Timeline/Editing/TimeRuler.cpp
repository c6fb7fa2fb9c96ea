#include "Timeline/Editing/TimeRuler.h"

#include "Timeline/Editing/TimelineMetrics.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vorlane {

RulerTickIntervals rulerTickIntervals(double pixelsPerSecond) {
    if (!isUsableScale(pixelsPerSecond)) return kRulerTickLadder.back();
    const double shortestMajor = RulerMetrics::minMajorSpacing / pixelsPerSecond;
    for (const RulerTickIntervals& pair : kRulerTickLadder)
        if (pair.major >= shortestMajor) return pair;
    return kRulerTickLadder.back();
}

namespace {

bool nearMultiple(double time, double interval) {
    const double remainder = std::fmod(time, interval);
    const double distance = std::min(std::abs(remainder), interval - std::abs(remainder));
    return distance < RulerMetrics::majorTickTolerance;
}

}  // namespace

RulerTicks rulerTicks(double pixelsPerSecond, double scrollOffset, double fromX, double toX) {
    RulerTicks ticks;
    ticks.intervals = rulerTickIntervals(pixelsPerSecond);
    if (!isUsableScale(pixelsPerSecond) || !std::isfinite(scrollOffset) || !std::isfinite(fromX) ||
        !std::isfinite(toX) || toX < fromX)
        return ticks;
    const double visibleStart = (scrollOffset + fromX) / pixelsPerSecond;
    const double visibleEnd = (scrollOffset + toX) / pixelsPerSecond;
    const auto [major, minor] = ticks.intervals;

    ticks.minorXs.reserve(static_cast<std::size_t>((visibleEnd - visibleStart) / minor) + 2);
    for (double k = std::floor(visibleStart / minor);; k += 1) {
        const double time = k * minor;
        if (time > visibleEnd) break;
        if (nearMultiple(time, major)) continue;
        const double x = time * pixelsPerSecond - scrollOffset;
        if (x >= fromX && x <= toX) ticks.minorXs.push_back(x);
    }
    ticks.majors.reserve(static_cast<std::size_t>((visibleEnd - visibleStart) / major) + 2);
    for (double k = std::floor(visibleStart / major);; k += 1) {
        const double time = k * major;
        if (time > visibleEnd) break;
        const double x = time * pixelsPerSecond - scrollOffset;
        if (x >= fromX && x <= toX) ticks.majors.push_back({time, x});
    }
    return ticks;
}

std::string formatRulerTime(double seconds, double duration) {
    const double tenths = std::round(seconds * 10);
    // Beyond ±2^62 tenths the cast below would overflow; no ruler reaches that far.
    if (!std::isfinite(tenths) || std::abs(tenths) > 4.6e18) return {};
    const auto n = static_cast<int64_t>(tenths);
    const int64_t wholeSeconds = n / 10;
    const int64_t d = n % 10;
    char text[48];
    if (duration >= 60)
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%" PRId64, wholeSeconds / 60, wholeSeconds % 60, d);
    else
        std::snprintf(text, sizeof text, "%" PRId64 ".%" PRId64, wholeSeconds % 60, d);
    return text;
}

std::optional<double> rulerSeekTime(double x, double scrollOffset, double pixelsPerSecond, double duration) {
    if (!isUsableScale(pixelsPerSecond)) return std::nullopt;
    const double t = (x + scrollOffset) / pixelsPerSecond;
    if (std::isnan(t)) return std::nullopt;
    const double end = std::isfinite(duration) && duration > 0 ? duration : 0.0;
    return std::max(0.0, std::min(t, end));
}

double playheadX(double currentTime, double pixelsPerSecond, double scrollOffset) {
    return currentTime * pixelsPerSecond - scrollOffset;
}

double playheadMarkerLeft(double currentTime, double pixelsPerSecond, double scrollOffset) {
    return playheadX(currentTime, pixelsPerSecond, scrollOffset) - RulerMetrics::markerWidth / 2;
}

std::optional<double> playheadLineLeft(double currentTime, double pixelsPerSecond, double scrollOffset, double width) {
    const double x = playheadX(currentTime, pixelsPerSecond, scrollOffset);
    if (!(x >= 0 && x <= width)) return std::nullopt;
    return x - RulerMetrics::playheadLineWidth / 2;
}

}  // namespace vorlane
