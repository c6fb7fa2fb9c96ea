#pragma once

#include "Core/Geometry.h"

namespace vorlane {

// The one conversion between X11 root-window pixels (origin at the top-left corner of the X screen,
// y down) and the program's global coordinates, both in points (pixels divided by the scale factor):
//  - global points: origin at the bottom-left corner of the primary display, y up (pointer
//    locations, capture bounds, display frames);
//  - accessibility points: origin at the top-left corner of the primary display, y down (element
//    frames and caret bounds).
// A value; copies are cheap and thread-safe to read.
class X11CoordinateSpace {
public:
    X11CoordinateSpace() = default;
    // `primaryPixels`: the primary display in root-window pixels. `scaleFactor`: device pixels per
    // point (the screen's real ratio, 1 on an ordinary X11 screen); values below 1 count as 1.
    X11CoordinateSpace(Rect primaryPixels, double scaleFactor);

    double scaleFactor() const { return m_scale; }
    const Rect& primaryDisplayPixels() const { return m_primary; }
    // Height of the primary display in points: what turns a global y into an accessibility y.
    double primaryHeightPoints() const { return m_primary.size.height / m_scale; }

    Point globalPointFromPixels(Point rootPixel) const;
    Point pixelsFromGlobalPoint(Point global) const;
    Rect globalRectFromPixels(Rect rootPixels) const;

    Point accessibilityPointFromPixels(Point rootPixel) const;
    Point pixelsFromAccessibilityPoint(Point accessibility) const;
    Rect accessibilityRectFromPixels(Rect rootPixels) const;

    bool operator==(const X11CoordinateSpace&) const = default;

private:
    Rect m_primary;
    double m_scale = 1;
};

}  // namespace vorlane
