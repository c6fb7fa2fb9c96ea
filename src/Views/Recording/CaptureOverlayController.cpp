#include "Views/Recording/CaptureOverlayController.h"

#include "Views/Recording/CaptureToolbarPanel.h"
#include "Views/Recording/RecordingSetupPanel.h"
#include "Views/Recording/SelectionOverlayWindows.h"

#include <QApplication>
#include <QPointer>

namespace vorlane {

CaptureOverlayController::CaptureOverlayController(std::shared_ptr<CaptureDesktop> desktop) : m_desktop(std::move(desktop)) {
    ignoresPointer = [](Point) { return false; };
    m_tracking.setInterval(16);
    connect(&m_tracking, &QTimer::timeout, this, &CaptureOverlayController::trackPointer);
}

CaptureOverlayController::~CaptureOverlayController() { removeOverlays(); }

void CaptureOverlayController::activate(CaptureMode mode, const std::vector<PickableDisplay>& displays,
                                        const std::vector<PickableWindow>& windows) {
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
    for (const PickableDisplay& display : m_displays) {
        auto overlay = std::make_unique<SelectionOverlayWindow>(m_mode, display, m_compositing, *m_desktop, [self] {
            if (self && self->m_desktop)
                if (auto pointer = self->m_desktop->pointerLocation()) self->clicked(*pointer);
        });
        overlay->setDimmed(m_mode == CaptureMode::entireScreen, false);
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
    // The toolbar, then the set-up panel above it and the button, then a list opened from the panel.
    for (const char* name : {CaptureToolbarPanel::kObjectName, RecordingSetupPanel::kObjectName})
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName() == QLatin1String(name)) window->raise();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->raise();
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
                                     [&](const PickableDisplay& d) { return d.frame.contains(point); });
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
    const std::optional<PickableWindow> window = m_desktop->windowAt(point);
    if (!window) return;   // the desktop or a window that cannot be picked: nothing changes
    m_chosenFrame = window->frame;
    m_hoverFrame.reset();
    updateOverlays();
    showRecordOverlay(window->frame);
    std::optional<PickableWindow> shareable;
    for (const PickableWindow& w : m_windows)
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
    keepPanelsInFront();   // the set-up panel lies above the button
}

const SelectionOverlayWindow* CaptureOverlayController::overlayOf(uint32_t displayId) const {
    for (const auto& overlay : m_overlays)
        if (overlay->displayId() == displayId) return overlay.get();
    return nullptr;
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
