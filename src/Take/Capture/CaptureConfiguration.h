#pragma once

#include "Core/Geometry.h"
#include "Models/CaptureTarget.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlane {

// A display's bounds in global points, top-left origin: what the window rectangle is measured in.
struct CaptureDisplayBounds {
    uint32_t displayID = 0;
    Rect bounds;
};

// How large the captured picture is, at what rate, and which part of the target's display it takes.
struct CaptureConfiguration {
    static constexpr uint32_t pixelFormatBGRA = 0x42475241;   // 'BGRA'

    int64_t width = 0;          // pixels of the captured picture
    int64_t height = 0;
    int64_t frameRate = 60;
    uint32_t pixelFormat = pixelFormatBGRA;
    bool showsCursor = false;   // the pointer is drawn later, from the recorded input
    bool capturesAudio = true;
    double scaleFactor = 1;     // pixels per point used for width and height; stored with the take
    bool capturesShadow = true;
    // Points within the display, top-left origin: the window's rectangle for a window target, the
    // region for a region target; none for a whole display.
    std::optional<Rect> sourceRect;

    // `scaleFactor` is the display's real device-pixel ratio (1 on an ordinary X11 screen).
    // `displays` locates a window: the first display that holds the window's centre gives the
    // origin its rectangle is measured from, (0, 0) when none does.
    static CaptureConfiguration forTarget(const CaptureTarget& target, double scaleFactor, int64_t frameRate,
                                          const std::vector<CaptureDisplayBounds>& displays);
    static Rect sourceRectOfWindow(const Rect& windowFrame, const std::vector<CaptureDisplayBounds>& displays);

    bool operator==(const CaptureConfiguration&) const = default;
};

}  // namespace vorlane
