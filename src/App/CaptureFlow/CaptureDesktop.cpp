#include "App/CaptureFlow/CaptureDesktop.h"

#include "Platform/X11/X11CoordinateSpace.h"

#include <cmath>

namespace vorlane {

namespace {

// Qt's primary screen as the X11 coordinate space sees it: root-window pixels and their ratio.
X11CoordinateSpace spaceOf(const std::optional<CaptureDesktop::PrimaryScreen>& primary) {
    if (!primary) return {};
    const double ratio = primary->devicePixelRatio;
    const QRect& g = primary->geometry;
    return X11CoordinateSpace(Rect{{g.x() * ratio, g.y() * ratio}, {g.width() * ratio, g.height() * ratio}}, ratio);
}

}  // namespace

Point CaptureDesktop::globalFromQt(QPoint point) const {
    const X11CoordinateSpace space = spaceOf(primaryScreen());
    return space.globalPointFromPixels({point.x() * space.scaleFactor(), point.y() * space.scaleFactor()});
}

Rect CaptureDesktop::globalFromQt(QRect rect) const {
    const X11CoordinateSpace space = spaceOf(primaryScreen());
    const double s = space.scaleFactor();
    return space.globalRectFromPixels(Rect{{rect.x() * s, rect.y() * s}, {rect.width() * s, rect.height() * s}});
}

QRect CaptureDesktop::qtFromGlobal(Rect rect) const {
    const X11CoordinateSpace space = spaceOf(primaryScreen());
    const double s = space.scaleFactor();
    // The top-left corner of the rectangle is its (minX, maxY) in global points.
    const Point topLeft = space.pixelsFromGlobalPoint({rect.minX(), rect.maxY()});
    return QRect(int(std::lround(topLeft.x / s)), int(std::lround(topLeft.y / s)), int(std::lround(rect.size.width)),
                 int(std::lround(rect.size.height)));
}

}  // namespace vorlane
