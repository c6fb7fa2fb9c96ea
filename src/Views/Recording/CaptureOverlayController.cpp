#include "Views/Recording/CaptureOverlayController.h"

#include "DesignSystem/DesignColors.h"
#include "Views/Recording/CaptureToolbarPanel.h"
#include "Views/Recording/RecordingSetupPanel.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vorlane {

// One monitor's overlay: a dimming window (screen mode) or the picker (window mode).
class SelectionOverlayWindow final : public QWidget {
public:
    SelectionOverlayWindow(CaptureMode mode, const DisplayInfo& display, bool compositing, const CaptureDesktop& desktop,
                           std::function<void()> onClick)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                               (mode == CaptureMode::entireScreen ? Qt::WindowTransparentForInput : Qt::Widget)),
          m_mode(mode), m_display(display), m_compositing(compositing), m_desktop(desktop),
          m_onClick(std::move(onClick)) {
        setObjectName(mode == CaptureMode::entireScreen ? "screenOverlay" : "windowPicker");
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground, compositing);
        setGeometry(desktop.qtFromGlobal(display.frame));
        if (!compositing) setMask(QRegion());
    }

    uint32_t displayId() const { return m_display.displayId; }
    const Rect& frame() const { return m_display.frame; }

    void setDimmed(bool dimmed) {
        if (dimmed == m_dimmed) return;
        m_dimmed = dimmed;
        update();
    }

    void setFrames(std::optional<Rect> hover, std::optional<Rect> chosen) {
        if (hover == m_hover && chosen == m_chosen) return;
        m_hover = chosen ? std::nullopt : hover;
        m_chosen = chosen;
        if (!m_compositing) {
            // Cut to the ring: all that can be drawn without translucency.
            const std::optional<QRect> ring = ringRect();
            if (ring) {
                const int width = m_chosen ? 6 : 3;
                QRegion outline(ring->adjusted(-width, -width, width, width));
                outline -= QRegion(ring->adjusted(width, width, -width, -width));
                setMask(outline);
                show();
                raise();
            } else {
                hide();
            }
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (m_mode == CaptureMode::entireScreen) {
            painter.fillRect(rect(), m_dimmed ? QColor(0, 0, 0, int(0.3 * 255)) : QColor(0, 0, 0, 0));
            return;
        }
        const QColor accent = DesignColors::studioAccent().resolved(Appearance::dark);
        // Nearly invisible: the transparent picker still owns its clicks.
        painter.fillRect(rect(), m_compositing ? QColor(0, 0, 0, 1) : accent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const std::optional<QRect> ring = ringRect();
        if (!ring || !m_compositing) return;
        if (m_chosen) {
            QPainterPath dark;
            dark.setFillRule(Qt::OddEvenFill);
            dark.addRect(rect());
            dark.addRect(*ring);
            painter.fillPath(dark, QColor(0, 0, 0, int(0.5 * 255)));
            QPainterPath outline;
            outline.addRoundedRect(QRectF(*ring).adjusted(-3, -3, 3, 3), 12, 12);
            painter.strokePath(outline, QPen(accent, 6));
        } else {
            QColor fill = accent;
            fill.setAlphaF(0.12f);
            painter.fillRect(*ring, fill);
            QPainterPath outline;
            outline.addRoundedRect(QRectF(*ring).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
            painter.strokePath(outline, QPen(accent, 3));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && m_onClick) m_onClick();
    }

private:
    // The hovered or chosen window in this window's own coordinates.
    std::optional<QRect> ringRect() const {
        const std::optional<Rect>& frame = m_chosen ? m_chosen : m_hover;
        if (!frame) return std::nullopt;
        return m_desktop.qtFromGlobal(*frame).translated(-geometry().topLeft());
    }

    CaptureMode m_mode;
    DisplayInfo m_display;
    bool m_compositing;
    const CaptureDesktop& m_desktop;
    std::function<void()> m_onClick;
    bool m_dimmed = false;
    std::optional<Rect> m_hover;
    std::optional<Rect> m_chosen;
};

// The round record button over the hovered screen or the chosen window.
class RecordOverlayButton final : public QWidget {
public:
    RecordOverlayButton(bool compositing, std::function<void()> action)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
          m_action(std::move(action)) {
        setObjectName("recordButton");
        setAccessibleName(QStringLiteral("Record"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground, compositing);
        setAttribute(Qt::WA_Hover);
        setFixedSize(72, 72);
        if (!compositing) setMask(QRegion(QRect(8, 8, 56, 56), QRegion::Ellipse));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(36, 36);
        painter.setPen(QPen(QColor(255, 255, 255, int((underMouse() ? 0.4 : 0.25) * 255)), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 27.25, 27.25);
        QLinearGradient red(0, 10, 0, 62);
        red.setColorAt(0, QColor(255, 59, 48));
        red.setColorAt(1, QColor(255, 59, 48, int(0.75 * 255)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(red);
        painter.drawEllipse(centre, 26, 26);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 10, 10);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action) m_action();
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    std::function<void()> m_action;
};

CaptureOverlayController::CaptureOverlayController(std::shared_ptr<CaptureDesktop> desktop) : m_desktop(std::move(desktop)) {
    ignoresPointer = [](Point) { return false; };
    m_tracking.setInterval(16);
    connect(&m_tracking, &QTimer::timeout, this, &CaptureOverlayController::trackPointer);
}

CaptureOverlayController::~CaptureOverlayController() { removeOverlays(); }

void CaptureOverlayController::activate(CaptureMode mode, const std::vector<DisplayInfo>& displays,
                                        const std::vector<WindowInfo>& windows) {
    m_mode = mode;
    m_displays = displays;
    m_windows = windows;
    m_compositing = m_desktop && m_desktop->compositing();
    removeOverlays();
    createOverlays();
    m_lastPointer.reset();
    m_tracking.start();
    trackPointer();   // what is already under the pointer shows without waiting for a move
}

void CaptureOverlayController::deactivate() {
    m_tracking.stop();
    removeOverlays();
    m_lastHoveredDisplayID.reset();
}

void CaptureOverlayController::setMode(CaptureMode mode) {
    if (mode == m_mode) return;
    removeOverlays();
    m_mode = mode;
    m_lastHoveredDisplayID.reset();
    if (!m_tracking.isActive()) return;   // not active: the next activation builds them
    createOverlays();
    m_lastPointer.reset();
}

void CaptureOverlayController::removeOverlays() {
    holdPointerFor(std::nullopt);
    for (auto& overlay : m_overlays) {
        overlay->hide();
        overlay.release()->deleteLater();   // may be inside its own click handler
    }
    m_overlays.clear();
    m_chosenFrame.reset();
    m_hoverFrame.reset();
    if (m_recordButton) {
        m_recordButton->hide();
        m_recordButton.release()->deleteLater();
    }
}

void CaptureOverlayController::createOverlays() {
    if (!m_desktop) return;
    // Without a compositing manager there is no dimming: screen mode shows only the record button.
    if (m_mode == CaptureMode::entireScreen && !m_compositing) return;
    const QPointer<CaptureOverlayController> self(this);
    for (const DisplayInfo& display : m_displays) {
        auto overlay = std::make_unique<SelectionOverlayWindow>(m_mode, display, m_compositing, *m_desktop, [self] {
            if (self && self->m_desktop)
                if (auto pointer = self->m_desktop->pointerLocation()) self->clicked(*pointer);
        });
        overlay->setDimmed(m_mode == CaptureMode::entireScreen);
        if (m_compositing) {
            overlay->show();
            overlay->raise();
        }
        m_overlays.push_back(std::move(overlay));
    }
    keepPanelsInFront();
}

void CaptureOverlayController::keepPanelsInFront() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (window->objectName() == QLatin1String(CaptureToolbarPanel::kObjectName) ||
                                    window->objectName() == QLatin1String(RecordingSetupPanel::kObjectName)))
            window->raise();
}

void CaptureOverlayController::trackPointer() {
    if (!m_desktop) return;
    const std::optional<Point> pointer = m_desktop->pointerLocation();
    if (!pointer || pointer == m_lastPointer) return;
    m_lastPointer = pointer;
    pointerMoved(*pointer);
}

void CaptureOverlayController::pointerMoved(Point point) {
    const bool panel = ignoresPointer && ignoresPointer(point);
    if (!panel) {
        if (m_mode == CaptureMode::window) handleWindowHover(point);
        else handleScreenHover(point);
    }
    // After the hover: the ring that takes the grab may have just appeared.
    const bool ours = panel || (recordButtonFrame() && recordButtonFrame()->contains(point));
    holdPointerFor(ours ? std::nullopt : std::optional<Point>(point));
}

void CaptureOverlayController::handleScreenHover(Point point) {
    const auto screen = std::find_if(m_displays.begin(), m_displays.end(),
                                     [&](const DisplayInfo& d) { return d.frame.contains(point); });
    if (screen == m_displays.end()) return;
    if (m_lastHoveredDisplayID == screen->displayId) return;
    m_lastHoveredDisplayID = screen->displayId;
    for (auto& overlay : m_overlays) overlay->setDimmed(overlay->displayId() != screen->displayId);
    showRecordOverlay(screen->frame);
    if (onScreenHovered) onScreenHovered(*screen);
}

void CaptureOverlayController::handleWindowHover(Point point) {
    if (m_chosenFrame || !m_desktop) return;   // once chosen, the highlight stays
    std::optional<Rect> frame;
    if (auto window = m_desktop->windowAt(point)) frame = window->frame;
    if (frame == m_hoverFrame) return;
    m_hoverFrame = frame;
    updateOverlays();
}

void CaptureOverlayController::clicked(Point point) {
    if (m_mode != CaptureMode::window || !m_desktop) return;
    const std::optional<WindowInfo> window = m_desktop->windowAt(point);
    if (!window) return;   // the desktop or a window that cannot be picked: nothing changes
    m_chosenFrame = window->frame;
    m_hoverFrame.reset();
    updateOverlays();
    showRecordOverlay(window->frame);
    std::optional<WindowInfo> shareable;
    for (const WindowInfo& w : m_windows)
        if (w.windowId == window->windowId) {
            shareable = w;
            break;
        }
    if (onWindowHovered) onWindowHovered(shareable);
}

void CaptureOverlayController::updateOverlays() {
    for (auto& overlay : m_overlays) overlay->setFrames(m_hoverFrame, m_chosenFrame);
    if (m_recordButton) m_recordButton->raise();
    keepPanelsInFront();
}

void CaptureOverlayController::showRecordOverlay(const Rect& centredIn) {
    if (m_recordButton) {
        m_recordButton->hide();
        m_recordButton.release()->deleteLater();
    }
    if (!m_desktop) return;
    const QPointer<CaptureOverlayController> self(this);
    m_recordButton = std::make_unique<RecordOverlayButton>(m_compositing, [self] {
        // The button goes with the overlays that its click removes: the flow hears it a turn later.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self && self->onRecordClicked) self->onRecordClicked();
            },
            Qt::QueuedConnection);
    });
    const QRectF area(m_desktop->qtFromGlobal(centredIn));
    m_recordButton->move(qRound(area.center().x() - 36), qRound(area.center().y() - 36));
    m_recordButton->show();
    m_recordButton->raise();
}

std::optional<Rect> CaptureOverlayController::recordButtonFrame() const {
    if (!m_recordButton || !m_recordButton->isVisible() || !m_desktop) return std::nullopt;
    return m_desktop->globalFromQt(m_recordButton->geometry());
}

void CaptureOverlayController::holdPointerFor(std::optional<Point> point) {
    // Only the masked picker (no compositing manager) needs the grab: elsewhere the picker's own
    // window takes the clicks.
    SelectionOverlayWindow* holder = nullptr;
    if (point && m_mode == CaptureMode::window && !m_compositing)
        for (auto& overlay : m_overlays)
            if (overlay->isVisible()) holder = overlay.get();
    QWidget* current = QWidget::mouseGrabber();
    for (auto& overlay : m_overlays)
        if (current == overlay.get() && overlay.get() != holder) overlay->releaseMouse();
    if (holder && current != holder) holder->grabMouse();
}

}  // namespace vorlane
