#pragma once

#include "App/CaptureFlow/PickableSources.h"
#include "Core/Geometry.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vorlane {

// What the capture flow asks of the desktop it runs on: the pointer, the window under it, bringing
// a window forward, whether translucent windows can be drawn, holding the Escape key for a while,
// and the one conversion between Qt's screen coordinates and the program's global points (origin
// at the bottom left of the primary display, y up). Main thread.
class CaptureDesktop {
public:
    virtual ~CaptureDesktop() = default;

    // The pointer in global points; none when it cannot be read.
    virtual std::optional<Point> pointerLocation() = 0;
    // The front-most window the picker may offer under a point (global points).
    virtual std::optional<PickableWindow> windowAt(Point global) = 0;
    // Brings a client window to the front and gives it the focus.
    virtual void activateWindow(uint32_t windowId) = 0;
    // Gives the keyboard focus to one of the flow's own panels, which no window manager manages.
    virtual void focusPanel(uint32_t /*nativeWindow*/) {}
    // A compositing manager runs: overlays may be translucent.
    virtual bool compositing() = 0;
    // Takes the Escape key from every application while the returned token lives; each press runs
    // `onPress` on a later turn of the main loop. A refused grab is logged and the token is inert.
    virtual std::shared_ptr<void> holdEscape(std::function<void()> onPress) = 0;

    // The primary screen as Qt places it: its geometry in Qt's screen coordinates (logical pixels)
    // and its device pixel ratio. The conversions below go through it.
    struct PrimaryScreen {
        QRect geometry;
        double devicePixelRatio = 1;
    };
    virtual std::optional<PrimaryScreen> primaryScreen() const = 0;

    Point globalFromQt(QPoint point) const;
    Rect globalFromQt(QRect rect) const;
    QRect qtFromGlobal(Rect rect) const;
};

}  // namespace vorlane
