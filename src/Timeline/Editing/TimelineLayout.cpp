#include "Timeline/Editing/TimelineLayout.h"

#include "Timeline/Editing/TimelineMetrics.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

double zoomedOut(double pixelsPerSecond) {
    if (!isUsableScale(pixelsPerSecond)) return TimelineMetrics::initialPixelsPerSecond;
    return std::max(TimelineMetrics::minPixelsPerSecond, pixelsPerSecond / TimelineMetrics::zoomStep);
}

double zoomedIn(double pixelsPerSecond) {
    if (!isUsableScale(pixelsPerSecond)) return TimelineMetrics::initialPixelsPerSecond;
    return std::min(TimelineMetrics::maxPixelsPerSecond, pixelsPerSecond * TimelineMetrics::zoomStep);
}

ZoomSliderRange zoomSliderRange() {
    return {std::log2(TimelineMetrics::minPixelsPerSecond), std::log2(TimelineMetrics::maxPixelsPerSecond)};
}

double logZoom(double pixelsPerSecond) { return std::log2(pixelsPerSecond); }

std::optional<double> pixelsPerSecondForLogZoom(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double zoom = std::exp2(value);
    if (!isUsableScale(zoom)) return std::nullopt;
    return zoom;
}

std::optional<double> fitToView(double duration, double timelineAreaWidth) {
    if (!(duration > 0) || !std::isfinite(duration)) return std::nullopt;
    const double width = timelineAreaWidth > 0 && std::isfinite(timelineAreaWidth) ? timelineAreaWidth
                                                                                   : TimelineMetrics::fitFallbackWidth;
    return std::max(TimelineMetrics::minPixelsPerSecond, width / duration);
}

double trackAreaWidth(double bodyWidth) {
    return bodyWidth - TimelineMetrics::headerWidth - TimelineMetrics::dividerWidth;
}

double contentWidth(double areaWidth, double duration, double pixelsPerSecond) {
    const double videoWidth = duration * pixelsPerSecond;
    return std::isfinite(videoWidth) ? std::max(areaWidth, videoWidth) : areaWidth;
}

double contentHeight(std::size_t trackCount) {
    const double row = TimelineMetrics::trackHeight + TimelineMetrics::dividerWidth;
    return row * static_cast<double>(trackCount) + TimelineMetrics::rulerHeight + TimelineMetrics::dividerWidth;
}

double timeAtRowPoint(double x, double pixelsPerSecond, double duration) {
    if (!isUsableScale(pixelsPerSecond)) return 0;
    const double t = x / pixelsPerSecond;
    if (std::isnan(t)) return 0;
    return std::max(0.0, std::min(t, duration));
}

double gridInterval(double pixelsPerSecond) { return pixelsPerSecond >= 30 ? 1.0 : 5.0; }

std::vector<double> gridLineXs(double pixelsPerSecond, double scrollOffset, double width) {
    std::vector<double> xs;
    if (!isUsableScale(pixelsPerSecond) || !std::isfinite(scrollOffset) || !std::isfinite(width)) return xs;
    const double interval = gridInterval(pixelsPerSecond);
    const double lastTime = (width + scrollOffset) / pixelsPerSecond;
    // Times as whole multiples of the interval, so that a long row accumulates no rounding.
    for (double k = std::floor(scrollOffset / pixelsPerSecond / interval);; k += 1) {
        const double time = k * interval;
        if (time > lastTime) break;
        const double x = pixelsPerSecond * time - scrollOffset;
        if (x >= 0 && x <= width) xs.push_back(x);
    }
    return xs;
}

std::vector<CutShadingRect> cutShadingRects(std::span<const TimeRange> cutRanges, double pixelsPerSecond) {
    std::vector<CutShadingRect> rects;
    rects.reserve(cutRanges.size());
    for (const TimeRange& range : cutRanges)
        rects.push_back({range.lower * pixelsPerSecond, std::max((range.upper - range.lower) * pixelsPerSecond, 1.0)});
    return rects;
}

TrimOverlayLayout trimOverlayLayout(double trimStart, std::optional<double> trimEnd, double duration,
                                    double pixelsPerSecond) {
    TrimOverlayLayout layout;
    layout.endTime = trimEnd.value_or(duration);
    layout.startX = trimStart * pixelsPerSecond;
    layout.endX = layout.endTime * pixelsPerSecond;
    layout.startHandleLeft = layout.startX - kTrimHandleWidth / 2;
    layout.endHandleLeft = layout.endX - kTrimHandleWidth / 2;
    if (trimStart > 0) layout.leftDimWidth = layout.startX;
    if (duration > layout.endTime)
        layout.rightDim = TrimOverlayLayout::Span{layout.endX, (duration - layout.endTime) * pixelsPerSecond};
    return layout;
}

double draggedTrimStart(double t, double endTimeAtBuild) {
    return std::min(endTimeAtBuild - kShortestTrimWindow, std::max(0.0, t));
}

double draggedTrimEnd(double t, double trimStart, double duration) {
    return std::max(trimStart + kShortestTrimWindow, std::min(t, duration));
}

std::optional<double> wheelScrolledX(double originX, double dx, double dy, double documentWidth, double visibleWidth) {
    if (!(std::abs(dy) > std::abs(dx))) return std::nullopt;
    const double largest = std::max(documentWidth - visibleWidth, 0.0);
    return std::clamp(originX - dy, 0.0, largest);
}

bool ResizeCursorCounter::enter() {
    const bool push = m_count == 0;
    ++m_count;
    return push;
}

bool ResizeCursorCounter::leave() {
    if (m_count == 0) return false;
    --m_count;
    return m_count == 0;
}

int ResizeCursorCounter::reset() {
    const int pops = m_count;
    m_count = 0;
    return pops;
}

}  // namespace vorlane
