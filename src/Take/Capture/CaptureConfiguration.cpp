#include "Take/Capture/CaptureConfiguration.h"

#include <variant>

namespace vorlane {

CaptureConfiguration CaptureConfiguration::forTarget(const CaptureTarget& target, double scaleFactor,
                                                     int64_t frameRate,
                                                     const std::vector<CaptureDisplayBounds>& displays) {
    CaptureConfiguration c;
    c.width = static_cast<int64_t>(static_cast<double>(target.width()) * scaleFactor);
    c.height = static_cast<int64_t>(static_cast<double>(target.height()) * scaleFactor);
    c.frameRate = frameRate;
    c.scaleFactor = scaleFactor;
    if (const auto* window = std::get_if<CaptureWindow>(&target.value())) {
        c.capturesShadow = false;
        c.sourceRect = sourceRectOfWindow(window->frame, displays);
    } else if (const auto* region = std::get_if<CaptureTarget::Region>(&target.value())) {
        // The region is what is recorded, at its own size, not the whole display squeezed into it.
        c.sourceRect = region->rect;
    }
    return c;
}

Rect CaptureConfiguration::sourceRectOfWindow(const Rect& frame, const std::vector<CaptureDisplayBounds>& displays) {
    const Point centre{frame.midX(), frame.midY()};
    Point offset;
    for (const auto& d : displays) {
        if (d.bounds.contains(centre)) {
            offset = d.bounds.origin;
            break;
        }
    }
    return {{frame.origin.x - offset.x, frame.origin.y - offset.y}, frame.size};
}

}  // namespace vorlane
