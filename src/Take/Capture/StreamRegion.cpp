#include "Take/Capture/StreamRegion.h"

#include "Platform/Wayland/PipeWireScreenStream.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

std::optional<StreamRegion> StreamRegion::of(const Rect& region, double displayWidth, double displayHeight,
                                             int streamWidth, int streamHeight) {
    if (streamWidth <= 0 || streamHeight <= 0) return std::nullopt;
    const double sx = displayWidth > 0 && std::isfinite(displayWidth) ? streamWidth / displayWidth : 1;
    const double sy = displayHeight > 0 && std::isfinite(displayHeight) ? streamHeight / displayHeight : 1;
    const double left = std::min(region.minX(), region.maxX()) * sx;
    const double right = std::max(region.minX(), region.maxX()) * sx;
    const double top = std::min(region.minY(), region.maxY()) * sy;
    const double bottom = std::max(region.minY(), region.maxY()) * sy;
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
        return std::nullopt;
    // Whole pixels: the edges round to the nearest pixel boundary, then everything off the picture goes.
    const int x0 = static_cast<int>(std::clamp(std::round(left), 0.0, double(streamWidth)));
    const int x1 = static_cast<int>(std::clamp(std::round(right), 0.0, double(streamWidth)));
    const int y0 = static_cast<int>(std::clamp(std::round(top), 0.0, double(streamHeight)));
    const int y1 = static_cast<int>(std::clamp(std::round(bottom), 0.0, double(streamHeight)));
    const int width = (x1 - x0) & ~1;
    const int height = (y1 - y0) & ~1;
    if (width < 2 || height < 2) return std::nullopt;
    return StreamRegion{x0, y0, width, height};
}

std::optional<CapturedFrame> StreamRegion::cut(const CapturedFrame& frame) const {
    if (!frame.pixels || x + width > frame.width || y + height > frame.height) return std::nullopt;
    CapturedFrame part = frame;
    part.pixels = frame.pixels + static_cast<std::size_t>(y) * frame.bytesPerRow + static_cast<std::size_t>(x) * 4;
    part.width = width;
    part.height = height;
    return part;
}

StreamCursorSample StreamRegion::placed(StreamCursorSample sample) const {
    sample.x -= x;
    sample.y -= y;
    sample.streamWidth = width;
    sample.streamHeight = height;
    return sample;
}

}  // namespace vorlane
