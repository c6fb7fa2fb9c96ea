#include "Render/CanvasComposition.h"

#include "Platform/Imaging/ImageOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace vorlane {

namespace {

bool isPositiveFinite(double v) { return std::isfinite(v) && v > 0; }
bool isUsable(Size s) { return isPositiveFinite(s.width) && isPositiveFinite(s.height); }

// A rectangle in image coordinates: origin at the top-left corner, y growing downwards.
struct ImageRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ImageRect&) const = default;
};

ImageRect toImageRect(const Rect& r, double imageHeight) {
    return {r.origin.x, imageHeight - r.origin.y - r.size.height, r.size.width, r.size.height};
}

// Pixels whose centre lies inside `r`, clipped to the image.
PixelRect pixelsCentredIn(const ImageRect& r, int width, int height) {
    const int x0 = std::max(0, static_cast<int>(std::ceil(r.left - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(r.top - 0.5)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(r.left + r.width - 0.5)));
    const int y1 = std::min(height, static_cast<int>(std::ceil(r.top + r.height - 0.5)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// `camera` scaled uniformly to cover `target` and centred on it, flipped horizontally when mirrored.
ImagePlacement cameraPlacement(const Image& camera, const ImageRect& target, bool mirrored) {
    const double cw = camera.width();
    const double ch = camera.height();
    const double scale = std::max(target.width / cw, target.height / ch);
    const double cx = target.left + target.width / 2;
    const double cy = target.top + target.height / 2;
    return {mirrored ? -scale : scale, scale, mirrored ? cx + cw / 2 * scale : cx - cw / 2 * scale,
            cy - ch / 2 * scale};
}

// ---- the window's mask -----------------------------------------------------------------------------

struct WindowMask {
    ImageRect window;
    double radius = 0;
    PixelRect area;       // the pixels the window touches
    GrayImage coverage;   // over `area`: 255 inside, anti-aliased at the edge
};

std::shared_ptr<const WindowMask> makeMask(const ImageRect& window, double radius, int width, int height) {
    auto mask = std::make_shared<WindowMask>();
    mask->window = window;
    mask->radius = radius;
    const RoundedRect shape{window.left, window.top, window.width, window.height, radius};
    mask->area = shape.touchedPixels().intersected({0, 0, width, height});
    if (mask->area.isEmpty()) return mask;
    mask->coverage.ensureSize(mask->area.width, mask->area.height);
    imaging::drawShapeCoverage(mask->coverage, shape, mask->area.x, mask->area.y, false);
    return mask;
}

// The mask depends only on the window and its radius; frames of one render share it. A few entries,
// so that the preview and an export with different sizes don't evict each other every frame.
std::shared_ptr<const WindowMask> cachedMask(const ImageRect& window, double radius, int width, int height) {
    static std::mutex mutex;
    static std::array<std::shared_ptr<const WindowMask>, 4> entries;
    static std::size_t next = 0;
    {
        std::lock_guard lock(mutex);
        for (const auto& entry : entries)
            if (entry && entry->window == window && entry->radius == radius) return entry;
    }
    auto mask = makeMask(window, radius, width, height);
    std::lock_guard lock(mutex);
    entries[next] = mask;
    next = (next + 1) % entries.size();
    return mask;
}

// The camera as it lands on the pixels of one rectangle, per thread and reused frame after frame.
Image& fittedScratch(int width, int height) {
    thread_local Image fitted;
    if (fitted.size() != ImageSize{width, height}) fitted = Image::allocate(width, height);
    return fitted;
}

}  // namespace

// ---- geometry ----------------------------------------------------------------------------------------

bool WebcamGeometry::usesSplitLayout(const WebcamSettings& settings, Size output) {
    return settings.isEnabled && settings.layout == WebcamLayout::splitTopBottom && std::isfinite(output.width) &&
           std::isfinite(output.height) && output.width > 0 && output.width < output.height;
}

Rect WebcamGeometry::frame(const WebcamSettings& settings, Size output) {
    if (!isUsable(output)) return {};
    const double width = output.width;
    const double height = output.height;
    const double shorter = std::min(width, height);
    const double fraction = std::isfinite(settings.size) ? std::clamp(settings.size, kMinSize, kMaxSize) : kDefaultSize;
    const double w = fraction * shorter;
    const double h = settings.shape == WebcamShape::roundedRectangle ? 0.75 * w : w;
    const double m = kMarginFraction * shorter;
    double x = 0;
    double y = 0;
    if (settings.customCenter && std::isfinite(settings.customCenter->x) && std::isfinite(settings.customCenter->y)) {
        x = settings.customCenter->x * width - w / 2;
        y = settings.customCenter->y * height - h / 2;
        x = std::min(std::max(x, m), width - m - w);   // the lower bound first, the upper bound last
        y = std::min(std::max(y, m), height - m - h);
    } else {
        switch (settings.position) {
        case WebcamPosition::topLeft: x = m, y = height - m - h; break;
        case WebcamPosition::topRight: x = width - m - w, y = height - m - h; break;
        case WebcamPosition::bottomLeft: x = m, y = m; break;
        case WebcamPosition::bottomRight: x = width - m - w, y = m; break;
        }
    }
    return {{x, y}, {w, h}};
}

namespace {

// The top and bottom parts of a split, in that order.
std::pair<Rect, Rect> splitParts(const WebcamSettings& settings, Size output) {
    const double ratio = std::isfinite(settings.splitRatio)
                             ? std::clamp(settings.splitRatio, WebcamGeometry::kMinSplitRatio,
                                          WebcamGeometry::kMaxSplitRatio)
                             : WebcamGeometry::kDefaultSplitRatio;
    const double top = ratio * output.height;
    const double bottom = output.height - top;
    return {Rect{{0, bottom}, {output.width, top}}, Rect{{0, 0}, {output.width, bottom}}};
}

}  // namespace

Rect WebcamGeometry::screenFrame(const WebcamSettings& settings, Size output) {
    if (!usesSplitLayout(settings, output)) return {{0, 0}, output};
    const auto [top, bottom] = splitParts(settings, output);
    return settings.cameraFirst ? bottom : top;
}

Rect WebcamGeometry::cameraFrame(const WebcamSettings& settings, Size output) {
    if (!usesSplitLayout(settings, output)) return frame(settings, output);
    const auto [top, bottom] = splitParts(settings, output);
    return settings.cameraFirst ? top : bottom;
}

double WebcamGeometry::cornerRadius(const WebcamSettings& settings, const Rect& window) {
    if (settings.shape == WebcamShape::roundedRectangle)
        return kRoundedCornerFraction * std::min(window.size.width, window.size.height);
    return 0.5 * window.size.width;
}

Rect CanvasComposition::contentRect(Size source, Size output, double padding, CanvasContentMode mode) {
    if (!isUsable(source) || !isUsable(output)) return {};
    double p = std::isfinite(padding) && padding > 0 ? padding : 0;
    p = std::min(p, std::min(output.width, output.height) / 2);
    const double sx = (output.width - 2 * p) / source.width;
    const double sy = (output.height - 2 * p) / source.height;
    const double scale = mode == CanvasContentMode::fit ? std::min(sx, sy) : std::max(sx, sy);
    const double w = source.width * scale;
    const double h = source.height * scale;
    return {{(output.width - w) / 2, (output.height - h) / 2}, {w, h}};
}

// ---- drawing -------------------------------------------------------------------------------------------

void CanvasComposition::fillCamera(const Image& camera, const Rect& target, bool mirrored, Image& destination) {
    if (camera.empty() || destination.empty() || !isUsable(target.size)) return;
    const ImageRect area = toImageRect(target, destination.height());
    const PixelRect pixels = pixelsCentredIn(area, destination.width(), destination.height());
    if (pixels.isEmpty()) return;
    imaging::drawPlaced(camera, cameraPlacement(camera, area, mirrored), destination, pixels, BlendMode::replace,
                        EdgeMode::extend);
}

void CanvasComposition::overlay(const Image& camera, Image& frame, const WebcamSettings& settings) {
    if (!settings.isEnabled || camera.empty() || frame.empty()) return;
    const Size output{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const Rect window = WebcamGeometry::frame(settings, output);
    if (!(window.size.width > 0) || !(window.size.height > 0)) return;

    const ImageRect area = toImageRect(window, output.height);
    const auto mask = cachedMask(area, WebcamGeometry::cornerRadius(settings, window), frame.width(), frame.height());
    if (mask->area.isEmpty()) return;
    Image& fitted = fittedScratch(mask->area.width, mask->area.height);
    ImagePlacement placement = cameraPlacement(camera, area, settings.mirrored);
    placement.offsetX -= mask->area.x;
    placement.offsetY -= mask->area.y;
    imaging::drawPlaced(camera, placement, fitted, PixelRect::of(fitted.size()), BlendMode::replace, EdgeMode::extend);
    imaging::compositeThroughMask(fitted, mask->coverage, frame, mask->area.x, mask->area.y);
}

}  // namespace vorlane
