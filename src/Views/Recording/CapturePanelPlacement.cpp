#include "Views/Recording/CapturePanelPlacement.h"

#include <algorithm>

namespace vorlane {

namespace {

const PanelScreen* screenHolding(const std::vector<PanelScreen>& screens, Point point) {
    for (const PanelScreen& screen : screens)
        if (screen.frame.contains(point)) return &screen;
    return screens.empty() ? nullptr : &screens.front();
}

}  // namespace

std::optional<Point> toolbarOrigin(const std::vector<PanelScreen>& screens, std::optional<Point> pointer, Size size) {
    const PanelScreen* screen = pointer ? screenHolding(screens, *pointer) : (screens.empty() ? nullptr : &screens.front());
    if (!screen) return std::nullopt;
    const Rect& visible = screen->visibleFrame;
    return clampedOrigin(screens, {visible.midX() - size.width * 0.5, visible.minY() + 60}, size);
}

Point clampedOrigin(const std::vector<PanelScreen>& screens, Point requested, Size size) {
    const PanelScreen* screen =
        screenHolding(screens, {requested.x + size.width * 0.5, requested.y + size.height * 0.5});
    if (!screen) return requested;
    const Rect& visible = screen->visibleFrame;
    return {std::min(std::max(requested.x, visible.minX()), visible.maxX() - size.width),
            std::min(std::max(requested.y, visible.minY()), visible.maxY() - size.height)};
}

}  // namespace vorlane
