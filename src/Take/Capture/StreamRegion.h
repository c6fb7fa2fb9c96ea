#pragma once

#include "Core/Geometry.h"
#include "Platform/Capture/CapturedFrame.h"

#include <optional>

namespace vorlane {

struct StreamCursorSample;

// The part of a shared screen's picture that a region take keeps. In a Wayland session the desktop
// shares a whole display: the region is cut out of each of its frames (no copy: the frame points
// into the stream's buffer) and the pointer is placed in the cut-out picture.
struct StreamRegion {
    int x = 0;   // stream pixels, top-left origin
    int y = 0;
    int width = 0;
    int height = 0;

    // `region`: points on its display, top-left origin; `displayWidth`/`displayHeight`: that display
    // in points (0 when unknown: a point is a stream pixel); the stream's picture in pixels. The region
    // scaled onto the stream, cut to it, with an even width and height (the encoder's colour planes
    // halve both). None when less than 2×2 pixels of it lie on the picture.
    static std::optional<StreamRegion> of(const Rect& region, double displayWidth, double displayHeight,
                                          int streamWidth, int streamHeight);

    // The region of `frame`, pointing into its pixels. None when the frame does not hold all of it
    // (the desktop made the shared picture smaller during the take).
    std::optional<CapturedFrame> cut(const CapturedFrame& frame) const;
    // The sample with its place in the region's picture (outside it when the pointer is).
    StreamCursorSample placed(StreamCursorSample sample) const;

    bool operator==(const StreamRegion&) const = default;
};

}  // namespace vorlane
