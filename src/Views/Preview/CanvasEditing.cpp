#include "Views/Preview/CanvasEditing.h"

#include "Render/CanvasComposition.h"
#include "Timeline/Segments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorlane::CanvasEditing {

// ---- the pane -------------------------------------------------------------------------------------

double canvasAspect(std::optional<Size> videoSize, const RenderSettings* settings) {
    if (!videoSize) return kDefaultAspect;
    const Size size = settings ? settings->outputSize(*videoSize) : *videoSize;
    if (!(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) return kDefaultAspect;
    return std::max(size.width / size.height, 0.01);
}

Size canvasSize(Size area, double aspect) {
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = kDefaultAspect;
    const double availableWidth = std::max(area.width - 2 * kCanvasSideMargin, 1.0);
    const double availableHeight = std::max(area.height - 2 * kCanvasTopMargin, 1.0);
    const double width = std::min(availableHeight * aspect, availableWidth);
    return {width, width / aspect};
}

std::string formatTime(double seconds) {
    // 2^63 is the first double past the 64-bit range; the truncation below stays inside it.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || seconds >= kLimit || seconds <= -kLimit) return "--:--";
    const int64_t whole = std::max<int64_t>(static_cast<int64_t>(seconds), 0);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
    return text;
}

double frameStepTarget(double currentTime, double frames, double frameRate, double duration) {
    const double fps = std::max(frameRate, 1.0);   // a NaN rate counts as 1 as well
    const double wanted = std::max(currentTime + frames / fps, 0.0);
    return std::min(duration, wanted);
}

double scrubRangeEnd(double duration) { return std::max(duration, 0.001); }

std::string speedLabel(double speed) {
    char text[48];
    std::snprintf(text, sizeof text, "%g\u00d7", speed);
    return text;
}

std::string speedEntryTitle(double speed) { return speed == 1.0 ? "Normal" : speedLabel(speed); }

std::optional<std::size_t> speedEntryIndex(double speed) {
    for (std::size_t i = 0; i < kSpeedTable.size(); ++i)
        if (kSpeedTable[i] == speed) return i;
    return std::nullopt;
}

// ---- region boxes -----------------------------------------------------------------------------------

std::optional<AffineTransform> inverted(const AffineTransform& t) {
    const double determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0 || !std::isfinite(determinant)) return std::nullopt;
    const double a = t.d / determinant;
    const double b = -t.b / determinant;
    const double c = -t.c / determinant;
    const double d = t.a / determinant;
    return AffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

Rect boxToView(const Rect& box, const AffineTransform& transform, Size canvas) {
    // The transformed box's bounding rectangle (the transform may flip an axis).
    const Point corners[] = {transform.apply({box.minX(), box.minY()}), transform.apply({box.maxX(), box.minY()}),
                             transform.apply({box.minX(), box.maxY()}), transform.apply({box.maxX(), box.maxY()})};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {{minX * canvas.width, (1 - maxY) * canvas.height}, {(maxX - minX) * canvas.width, (maxY - minY) * canvas.height}};
}

std::optional<Point> viewToSource(Point view, const AffineTransform& transform, Size canvas) {
    if (!(canvas.width > 0) || !(canvas.height > 0)) return std::nullopt;
    const std::optional<AffineTransform> inverse = inverted(transform);
    if (!inverse) return std::nullopt;
    return inverse->apply({view.x / canvas.width, 1 - view.y / canvas.height});
}

Point translationToSourceDelta(double tx, double ty, const AffineTransform& transform, Size canvas) {
    if (transform.a == 0 || transform.d == 0 || !(canvas.width > 0) || !(canvas.height > 0)) return {0, 0};
    return {tx / canvas.width / transform.a, -ty / canvas.height / transform.d};
}

std::optional<Rect> drawnBox(Point start, Point current, const AffineTransform& transform, Size canvas) {
    const std::optional<Point> p0 = viewToSource(start, transform, canvas);
    const std::optional<Point> p1 = viewToSource(current, transform, canvas);
    if (!p0 || !p1) return std::nullopt;
    return RegionSegment::clampedBox(
        {{std::min(p0->x, p1->x), std::min(p0->y, p1->y)}, {std::abs(p1->x - p0->x), std::abs(p1->y - p0->y)}});
}

Rect movedBox(const Rect& base, Point delta) {
    const double x = std::min(std::max(base.minX() + delta.x, 0.0), 1 - base.size.width);
    const double y = std::min(std::max(base.minY() + delta.y, 0.0), 1 - base.size.height);
    return {{x, y}, base.size};
}

Rect resizedBox(const Rect& b, Corner corner, Point delta) {
    const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
    const bool top = corner == Corner::topLeft || corner == Corner::topRight;
    const double movingX = (left ? b.minX() : b.maxX()) + delta.x;
    const double movingY = (top ? b.maxY() : b.minY()) + delta.y;
    const double fixedX = left ? b.maxX() : b.minX();
    const double fixedY = top ? b.minY() : b.maxY();
    return RegionSegment::clampedBox({{std::min(movingX, fixedX), std::min(movingY, fixedY)},
                                      {std::abs(movingX - fixedX), std::abs(movingY - fixedY)}});
}

Point cornerPoint(const Rect& r, Corner corner) {
    switch (corner) {
    case Corner::topLeft: return {r.minX(), r.minY()};
    case Corner::topRight: return {r.maxX(), r.minY()};
    case Corner::bottomLeft: return {r.minX(), r.maxY()};
    case Corner::bottomRight: break;
    }
    return {r.maxX(), r.maxY()};
}

// ---- the camera window ---------------------------------------------------------------------------

Rect cameraWindow(const WebcamSettings& settings, Size canvas) { return WebcamGeometry::frame(settings, canvas); }

Rect cameraWindowOnScreen(const WebcamSettings& settings, Size canvas) {
    const Rect window = cameraWindow(settings, canvas);
    return {{window.minX(), canvas.height - window.maxY()}, window.size};
}

Point cameraHandleCentre(const WebcamSettings& settings, Size canvas) {
    const Rect window = cameraWindow(settings, canvas);
    return {window.maxX() - kCameraHandleInset, (canvas.height - window.minY()) - kCameraHandleInset};
}

WebcamSettings placeCamera(WebcamSettings settings, Point centre, Size canvas) {
    if (!(canvas.width > 0) || !(canvas.height > 0)) return settings;
    settings.customCenter = NormalizedPoint{centre.x / canvas.width, centre.y / canvas.height};
    const Rect clamped = cameraWindow(settings, canvas);
    if (clamped.size.width > 0)
        settings.customCenter = NormalizedPoint{clamped.midX() / canvas.width, clamped.midY() / canvas.height};
    return settings;
}

WebcamSettings movedCamera(const WebcamSettings& settings, const Rect& start, double tx, double ty, Size canvas) {
    return placeCamera(settings, {start.midX() + tx, start.midY() - ty}, canvas);
}

WebcamSettings resizedCamera(const WebcamSettings& settings, const Rect& start, double tx, double ty, Size canvas) {
    if (!(start.size.width > 0)) return settings;
    const double k = start.size.height / start.size.width;
    const double t = (tx + ty * k) / (k * k + 1);
    const double shorter = std::min(canvas.width, canvas.height);
    const double width = std::min(std::max(start.size.width + t, WebcamGeometry::kMinSize * shorter),
                                  WebcamGeometry::kMaxSize * shorter);
    WebcamSettings resized = settings;
    resized.size = width / shorter;
    return placeCamera(resized, {start.minX() + width / 2, start.maxY() - width * k / 2}, canvas);
}

WebcamSettings nudgedCamera(const WebcamSettings& settings, double x, double y, Size canvas) {
    const Rect window = cameraWindow(settings, canvas);
    return placeCamera(settings, {window.midX() + x * canvas.width, window.midY() + y * canvas.height}, canvas);
}

WebcamSettings steppedCameraSize(WebcamSettings settings, double delta) {
    const double current = std::isfinite(settings.size) ? settings.size : WebcamGeometry::kDefaultSize;
    settings.size = std::clamp(current + delta, WebcamGeometry::kMinSize, WebcamGeometry::kMaxSize);
    return settings;
}

// ---- the split line -------------------------------------------------------------------------------

double splitRatioAt(double pointerY, double canvasHeight) {
    double r = pointerY / std::max(canvasHeight, 1.0);
    if (!std::isfinite(r)) r = 0.5;
    r = std::min(std::max(r, WebcamGeometry::kMinSplitRatio), WebcamGeometry::kMaxSplitRatio);
    if (std::abs(r - 0.5) <= 0.02) r = 0.5;
    return r;
}

int64_t splitPercent(double ratio) {
    const double percent = std::round(ratio * 100);   // halves away from zero
    if (!std::isfinite(percent)) return 50;
    return static_cast<int64_t>(std::clamp(percent, -1e15, 1e15));
}

std::string splitLabel(double ratio) {
    if (ratio == 0.5) return "50/50";
    return std::to_string(splitPercent(ratio)) + "%";
}

}  // namespace vorlane::CanvasEditing
