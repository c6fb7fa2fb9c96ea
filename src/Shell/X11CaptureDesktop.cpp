#include "Shell/X11CaptureDesktop.h"

#include "App/CaptureFlow/PickableSourcesFromX11.h"
#include "Platform/Log.h"
#include "Platform/X11/X11KeyGrab.h"
#include "Platform/X11/X11WindowList.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace vorlane {

namespace {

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

    std::optional<PrimaryScreen> primaryScreen() const override {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary) return std::nullopt;
        return PrimaryScreen{primary->geometry(), primary->devicePixelRatio()};
    }

private:
    int m_ownProcessId;
    std::unique_ptr<X11WindowList> m_windows;
};

}  // namespace

std::shared_ptr<CaptureDesktop> makeX11CaptureDesktop(int ownProcessId) {
    return std::make_shared<X11CaptureDesktop>(ownProcessId);
}

}  // namespace vorlane
