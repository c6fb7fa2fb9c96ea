#include "Platform/X11/X11CoordinateSpace.h"

#include <cmath>

namespace vorlane {

X11CoordinateSpace::X11CoordinateSpace(Rect primaryPixels, double scaleFactor)
    : m_primary(primaryPixels), m_scale(std::isfinite(scaleFactor) && scaleFactor > 1 ? scaleFactor : 1) {}

Point X11CoordinateSpace::globalPointFromPixels(Point p) const {
    return {(p.x - m_primary.minX()) / m_scale, (m_primary.maxY() - p.y) / m_scale};
}

Point X11CoordinateSpace::pixelsFromGlobalPoint(Point g) const {
    return {g.x * m_scale + m_primary.minX(), m_primary.maxY() - g.y * m_scale};
}

Rect X11CoordinateSpace::globalRectFromPixels(Rect r) const {
    // The bottom-left corner of the rectangle becomes its origin.
    const Point bottomLeft = globalPointFromPixels({r.minX(), r.maxY()});
    return {bottomLeft, {r.size.width / m_scale, r.size.height / m_scale}};
}

Point X11CoordinateSpace::accessibilityPointFromPixels(Point p) const {
    return {(p.x - m_primary.minX()) / m_scale, (p.y - m_primary.minY()) / m_scale};
}

Point X11CoordinateSpace::pixelsFromAccessibilityPoint(Point a) const {
    return {a.x * m_scale + m_primary.minX(), a.y * m_scale + m_primary.minY()};
}

Rect X11CoordinateSpace::accessibilityRectFromPixels(Rect r) const {
    return {accessibilityPointFromPixels(r.origin), {r.size.width / m_scale, r.size.height / m_scale}};
}

}  // namespace vorlane
