#pragma once

// The arithmetic of the timeline pane: zoom steps and the logarithmic slider, fitting the video to the
// area, the content's size, the grid, the cut shading, the trim window and turning a vertical wheel
// into sideways scrolling. Inside the scrolling content a time t lies at x = t × pixelsPerSecond.

#include "Timeline/TimeRange.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace vorlane {

// ---- zoom ---------------------------------------------------------------------------------------

// One press of zoom out: ÷ 1.5, not below 1 pt/s. One press of zoom in: × 1.5, not above 2,000 pt/s.
// A zoom that is not usable (isUsableScale) comes back as the initial 50 pt/s.
double zoomedOut(double pixelsPerSecond);
double zoomedIn(double pixelsPerSecond);

// The zoom slider's value is log2 of the zoom, over log2(1) … log2(2000); setting it stores 2 to the
// power of the value, unclamped. A value that is not finite gives nothing (the zoom stays).
struct ZoomSliderRange {
    double lower;
    double upper;
};
ZoomSliderRange zoomSliderRange();
double logZoom(double pixelsPerSecond);
std::optional<double> pixelsPerSecondForLogZoom(double value);

// The zoom that shows the whole video: max(1, w / duration) with w the measured area width, or 600
// while it is not above 0. No upper bound (a short video in a wide pane fits above 2,000). Nothing
// when the duration is not above 0 or not finite: the zoom stays as it is.
std::optional<double> fitToView(double duration, double timelineAreaWidth);

// ---- layout -------------------------------------------------------------------------------------

// The track area's width inside a body W wide: W − the header column − its 1-pt divider.
double trackAreaWidth(double bodyWidth);
// The content fills the area when the video is short and grows with the zoom otherwise.
double contentWidth(double areaWidth, double duration, double pixelsPerSecond);
// The ruler band and its divider, then every row and its divider: 37 pt per track plus 25.
double contentHeight(std::size_t trackCount);
// The time a double click on an empty part of a row adds a segment at: x as time, within 0…duration.
// 0 when the zoom is not usable.
double timeAtRowPoint(double x, double pixelsPerSecond, double duration);

// ---- grid ---------------------------------------------------------------------------------------

// A line every second from 30 pt/s up, every 5 s below.
double gridInterval(double pixelsPerSecond);
// The x of every grid line of a row `width` wide whose content is scrolled by `scrollOffset`, from
// left to right; none when the zoom is not usable.
std::vector<double> gridLineXs(double pixelsPerSecond, double scrollOffset, double width);

// ---- cut shading --------------------------------------------------------------------------------

struct CutShadingRect {
    double x = 0;
    double width = 0;   // at least 1 pt, so that a cut shorter than a point still shows
    bool operator==(const CutShadingRect&) const = default;
};
// One rectangle per cut range, in the ranges' order.
std::vector<CutShadingRect> cutShadingRects(std::span<const TimeRange> cutRanges, double pixelsPerSecond);

// ---- trim window --------------------------------------------------------------------------------

inline constexpr double kTrimHandleWidth = 12;
inline constexpr double kShortestTrimWindow = 0.1;   // seconds a handle drag always leaves

struct TrimOverlayLayout {
    double endTime = 0;            // the trim end, or the duration when there is none
    double startX = 0;
    double endX = 0;
    double startHandleLeft = 0;    // the handles are centred on their times
    double endHandleLeft = 0;
    std::optional<double> leftDimWidth;   // 0…startX, only when the trim start is above 0
    struct Span {
        double x = 0;
        double width = 0;
    };
    std::optional<Span> rightDim;         // from endX to the video's end, only when the end is short of it
};
TrimOverlayLayout trimOverlayLayout(double trimStart, std::optional<double> trimEnd, double duration,
                                    double pixelsPerSecond);
// The start handle dragged to time t: within 0 and 0.1 s before the end the overlay was built with
// (0.1 s takes precedence over 0).
double draggedTrimStart(double t, double endTimeAtBuild);
// The end handle dragged to time t: within 0.1 s after the current start and the duration (the 0.1 s
// takes precedence over the duration).
double draggedTrimEnd(double t, double trimStart, double duration);

// ---- sideways scrolling -------------------------------------------------------------------------

// A wheel or trackpad movement over the track area: when mainly vertical (|dy| > |dx|) the new
// scroll x, origin − dy clamped to 0 … max(document − visible width, 0), so it never rubber-bands;
// otherwise nothing: the movement is the horizontal scroller's own.
std::optional<double> wheelScrolledX(double originX, double dx, double dy, double documentWidth, double visibleWidth);

// ---- resize cursor ------------------------------------------------------------------------------

// Counts the block edges under the pointer, so that the resize cursor is pushed once and popped once
// however many edges report entering and leaving.
class ResizeCursorCounter {
public:
    // The pointer entered an edge; true when the cursor must be pushed now.
    bool enter();
    // The pointer left an edge; true when the cursor must be popped now. Never below 0.
    bool leave();
    // The pane goes away: how many cursors to pop; the count is 0 afterwards.
    int reset();
    int count() const { return m_count; }

private:
    int m_count = 0;
};

}  // namespace vorlane
