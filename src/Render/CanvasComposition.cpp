#include "Render/CanvasComposition.h"

#include <opencv2/imgproc.hpp>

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
cv::Rect pixelsCentredIn(const ImageRect& r, int width, int height) {
    const int x0 = std::max(0, static_cast<int>(std::ceil(r.left - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(r.top - 0.5)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(r.left + r.width - 0.5)));
    const int y1 = std::min(height, static_cast<int>(std::ceil(r.top + r.height - 0.5)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Pixels `r` touches at all, clipped to the image.
cv::Rect pixelsTouching(const ImageRect& r, int width, int height) {
    const int x0 = std::max(0, static_cast<int>(std::floor(r.left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.top)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(r.left + r.width)));
    const int y1 = std::min(height, static_cast<int>(std::ceil(r.top + r.height)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Per-thread scratch, sized on first use and reused for every later frame of the same geometry.
struct Scratch {
    cv::Mat halved[8];   // the camera's visible part halved once, twice, …: one buffer per level
    cv::Mat fitted;      // the camera as it lands on the pixels of one rectangle
};
Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// Samples `camera`, scaled uniformly to cover `target` and centred on it (flipped horizontally when
// mirrored), at the centres of the pixels of `area`, into `out` (area-sized, CV_8UC4).
void fitCamera(const Image& camera, const ImageRect& target, bool mirrored, const cv::Rect& area, cv::Mat& out) {
    const cv::Mat source = camera.mat();
    const double cw = camera.width();
    const double ch = camera.height();
    const double scale = std::max(target.width / cw, target.height / ch);
    const double cx = target.left + target.width / 2;
    const double cy = target.top + target.height / 2;

    // Source pixel index for destination index (x, y) of `area`: xs = stepX·x + ax, ys = stepY·y + ay.
    const double offsetX = (area.x + 0.5 - cx) / scale;
    double ax = mirrored ? cw / 2 - 0.5 - offsetX : offsetX + cw / 2 - 0.5;
    double ay = (area.y + 0.5 - cy) / scale + ch / 2 - 0.5;
    double stepX = mirrored ? -1 / scale : 1 / scale;
    double stepY = 1 / scale;

    out.create(area.height, area.width, CV_8UC4);

    // Shrinking by more than half: halve by averaging 2 × 2 blocks first (alias-free, and the one
    // area reduction OpenCV has a fast path for), so the bilinear warp that places the picture
    // exactly only ever shrinks a little.
    int halvings = 0;
    while (scale * (1 << halvings) < 0.5 && halvings < 8) ++halvings;
    const cv::Mat* warpSource = &source;
    if (halvings > 0) {
        const int factor = 1 << halvings;
        const double xsA = ax, xsB = ax + stepX * (area.width - 1);
        const double ysA = ay, ysB = ay + stepY * (area.height - 1);
        const int margin = factor + 2;
        const int rx0 = std::max(0, static_cast<int>(std::floor(std::min(xsA, xsB))) - margin);
        const int ry0 = std::max(0, static_cast<int>(std::floor(std::min(ysA, ysB))) - margin);
        const int rx1 = std::min(camera.width(), static_cast<int>(std::ceil(std::max(xsA, xsB))) + margin);
        const int ry1 = std::min(camera.height(), static_cast<int>(std::ceil(std::max(ysA, ysB))) + margin);
        const int blocksX = (rx1 - rx0) / factor;
        const int blocksY = (ry1 - ry0) / factor;
        if (blocksX >= 2 && blocksY >= 2) {
            cv::Mat level = source(cv::Rect(rx0, ry0, blocksX * factor, blocksY * factor));
            for (int i = 0; i < halvings; ++i) {
                cv::Mat& next = scratch().halved[i];
                cv::resize(level, next, cv::Size(level.cols / 2, level.rows / 2), 0, 0, cv::INTER_AREA);
                level = next;
            }
            // Block j of the reduced picture is centred on source index rx0 + factor·j + (factor − 1)/2.
            const double shift = (factor - 1) / 2.0;
            ax = (ax - rx0 - shift) / factor;
            ay = (ay - ry0 - shift) / factor;
            stepX /= factor;
            stepY /= factor;
            warpSource = &scratch().halved[halvings - 1];
        }
    }
    const cv::Matx23d inverse(stepX, 0, ax, 0, stepY, ay);
    cv::warpAffine(*warpSource, out, inverse, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
}

// ---- the window's mask -----------------------------------------------------------------------------

struct WindowMask {
    ImageRect window;
    double radius = 0;
    cv::Rect area;      // the pixels the window touches
    cv::Mat coverage;   // CV_8UC1 over `area`: 255 inside, anti-aliased at the edge
};

std::shared_ptr<const WindowMask> makeMask(const ImageRect& window, double radius, int width, int height) {
    auto mask = std::make_shared<WindowMask>();
    mask->window = window;
    mask->radius = radius;
    mask->area = pixelsTouching(window, width, height);
    mask->coverage.create(mask->area.height, mask->area.width, CV_8UC1);
    const double halfW = window.width / 2;
    const double halfH = window.height / 2;
    const double r = std::clamp(radius, 0.0, std::min(halfW, halfH));
    const double cx = window.left + halfW;
    const double cy = window.top + halfH;
    for (int y = 0; y < mask->area.height; ++y) {
        auto* row = mask->coverage.ptr<uint8_t>(y);
        const double qy = std::fabs(mask->area.y + y + 0.5 - cy) - (halfH - r);
        for (int x = 0; x < mask->area.width; ++x) {
            const double qx = std::fabs(mask->area.x + x + 0.5 - cx) - (halfW - r);
            // Signed distance from the pixel centre to the rounded rectangle's edge.
            const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
            const double distance = outside + std::min(std::max(qx, qy), 0.0) - r;
            const double alpha = std::clamp(0.5 - distance, 0.0, 1.0);
            row[x] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    }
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

// dst = camera × coverage + dst × (1 − camera alpha × coverage), premultiplied, rounded.
void blendThroughMask(const cv::Mat& camera, const cv::Mat& coverage, cv::Mat destination) {
    for (int y = 0; y < destination.rows; ++y) {
        const uint8_t* c = camera.ptr<uint8_t>(y);
        const uint8_t* m = coverage.ptr<uint8_t>(y);
        uint8_t* d = destination.ptr<uint8_t>(y);
        for (int x = 0; x < destination.cols; ++x, c += 4, d += 4) {
            const int k = m[x];
            if (k == 0) continue;
            if (k == 255 && c[3] == 255) {
                d[0] = c[0];
                d[1] = c[1];
                d[2] = c[2];
                d[3] = 255;
                continue;
            }
            const int keep = 65025 - c[3] * k;   // (1 − source alpha) in units of 255²
            for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>((c[i] * k * 255 + d[i] * keep + 32512) / 65025);
        }
    }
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
    const cv::Rect pixels = pixelsCentredIn(area, destination.width(), destination.height());
    if (pixels.empty()) return;
    cv::Mat& fitted = scratch().fitted;
    fitCamera(camera, area, mirrored, pixels, fitted);
    fitted.copyTo(destination.mat()(pixels));
}

void CanvasComposition::overlay(const Image& camera, Image& frame, const WebcamSettings& settings) {
    if (!settings.isEnabled || camera.empty() || frame.empty()) return;
    const Size output{static_cast<double>(frame.width()), static_cast<double>(frame.height())};
    const Rect window = WebcamGeometry::frame(settings, output);
    if (!(window.size.width > 0) || !(window.size.height > 0)) return;

    const ImageRect area = toImageRect(window, output.height);
    const auto mask = cachedMask(area, WebcamGeometry::cornerRadius(settings, window), frame.width(), frame.height());
    if (mask->area.empty()) return;
    cv::Mat& fitted = scratch().fitted;
    fitCamera(camera, area, settings.mirrored, mask->area, fitted);
    blendThroughMask(fitted, mask->coverage, frame.mat()(mask->area));
}

}  // namespace vorlane
