#pragma once

#ifndef Q_MOC_RUN
#include "App/CaptureDesktop.h"
#include "App/CaptureFlowPanels.h"
#include "Views/Recording/CapturePanelPlacement.h"
#endif

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vorlane {

class CaptureToolbarCoordinator;

// The small floating window that carries the capture toolbar from the opening of a new recording
// to the end of the take: frameless, above the overlays, on every desktop, without a task-bar entry,
// able to take the keyboard. It fits itself to its content one loop turn after each change of the
// coordinator (growing upward), opens centred 60 points above the bottom of the screen under the
// pointer, keeps every origin given to it on a screen, is dragged by its plate, and turns Escape
// into a cancellation of the flow while the user is still choosing.
//
// The content is the selection row (screen or window, close) while picking and the recording bar
// (time, Stop) during the take. Main thread.
class CaptureToolbarPanel final : public QWidget, public CaptureToolbarPanelPort {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "captureToolbar";

    CaptureToolbarPanel(CaptureToolbarCoordinator& coordinator, std::shared_ptr<CaptureDesktop> desktop);
    ~CaptureToolbarPanel() override;

    // CaptureToolbarPanelPort
    void resizeToContent() override;
    void orderFront() override;
    void orderOut() override;
    void removeEscapeMonitor() override;
    std::optional<Rect> visibleFrame() const override;

    // Every programmatic move goes through here: clamped into the screen holding the centre.
    void setFrameOrigin(Point globalOrigin);
    Point frameOrigin() const;
    bool hasEscapeMonitor() const { return m_escapeFilter != nullptr; }

    // The screens as panels see them, in global points (main screen first).
    static std::vector<PanelScreen> panelScreens(const CaptureDesktop& desktop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuildContent();
    void positionOnScreen();
    void installEscapeMonitor();

    QPointer<CaptureToolbarCoordinator> m_coordinator;
    std::shared_ptr<CaptureDesktop> m_desktop;
    QWidget* m_selectionRow = nullptr;
    QWidget* m_recordingRow = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_warning = nullptr;
    QPushButton* m_screenButton = nullptr;
    QPushButton* m_windowButton = nullptr;
    QObject* m_escapeFilter = nullptr;
    std::optional<QPoint> m_dragOffset;   // a drag the window system did not take
};

}  // namespace vorlane
