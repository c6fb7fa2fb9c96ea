#include "App/CaptureFlow/CaptureDesktop.h"

#include "App/CaptureFlow/PickableSourcesFromX11.h"
#include "Platform/Log.h"
#include "Platform/X11/X11CoordinateSpace.h"
#include "Platform/X11/X11KeyGrab.h"
#include "Platform/X11/X11WindowList.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vorlane {

namespace {

X11CoordinateSpace qtSpace() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    const double ratio = primary->devicePixelRatio();
    const QRect g = primary->geometry();
    return X11CoordinateSpace(Rect{{g.x() * ratio, g.y() * ratio}, {g.width() * ratio, g.height() * ratio}}, ratio);
}

class X11CaptureDesktop final : public CaptureDesktop {
public:
    explicit X11CaptureDesktop(int ownProcessId) : m_ownProcessId(ownProcessId) {
        try {
            m_windows = std::make_unique<X11WindowList>();
        } catch (const std::exception& failure) {
            Log::ui().warning("The window picker cannot read the windows: %s", failure);
        }
    }

    std::optional<Point> pointerLocation() override { return globalFromQt(QCursor::pos()); }

    std::optional<PickableWindow> windowAt(Point global) override {
        if (!m_windows) return std::nullopt;
        if (const std::optional<WindowInfo> window = m_windows->windowAt(global, m_ownProcessId))
            return pickableWindow(*window);
        return std::nullopt;
    }

    void activateWindow(uint32_t windowId) override {
        if (m_windows) m_windows->activate(windowId);
    }

    void focusPanel(uint32_t nativeWindow) override {
        if (m_windows) m_windows->focusUnmanaged(nativeWindow);
    }

    bool compositing() override { return m_windows && m_windows->compositingManagerRunning(); }

    std::shared_ptr<void> holdEscape(std::function<void()> onPress) override {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return std::make_shared<X11KeyGrab>(x11 ? x11->connection() : nullptr, "ESC", 9, std::move(onPress));
    }

private:
    int m_ownProcessId;
    std::unique_ptr<X11WindowList> m_windows;
};

}  // namespace

Point CaptureDesktop::globalFromQt(QPoint point) const {
    const X11CoordinateSpace space = qtSpace();
    return space.globalPointFromPixels({point.x() * space.scaleFactor(), point.y() * space.scaleFactor()});
}

Rect CaptureDesktop::globalFromQt(QRect rect) const {
    const X11CoordinateSpace space = qtSpace();
    const double s = space.scaleFactor();
    return space.globalRectFromPixels(Rect{{rect.x() * s, rect.y() * s}, {rect.width() * s, rect.height() * s}});
}

QRect CaptureDesktop::qtFromGlobal(Rect rect) const {
    const X11CoordinateSpace space = qtSpace();
    const double s = space.scaleFactor();
    // The top-left corner of the rectangle is its (minX, maxY) in global points.
    const Point topLeft = space.pixelsFromGlobalPoint({rect.minX(), rect.maxY()});
    return QRect(int(std::lround(topLeft.x / s)), int(std::lround(topLeft.y / s)), int(std::lround(rect.size.width)),
                 int(std::lround(rect.size.height)));
}

std::shared_ptr<CaptureDesktop> CaptureDesktop::x11(int ownProcessId) {
    return std::make_shared<X11CaptureDesktop>(ownProcessId);
}

}  // namespace vorlane
