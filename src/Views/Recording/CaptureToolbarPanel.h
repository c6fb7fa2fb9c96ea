#pragma once

#ifndef Q_MOC_RUN
#include "App/CaptureFlow/CaptureDesktop.h"
#include "App/CaptureFlow/CaptureFlowPanels.h"
#include "Views/Recording/CapturePanelPlacement.h"
#endif

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace vorlane {

class CaptureFlowModel;
class RecordingBar;
class ToolbarModeTile;

// The menu that places the camera in the video, from the stored position and reel split.
struct CameraPlacementMenu {
    struct Item {
        QString title;
        std::string raw;   // the position's stored value
        bool checked = false;
    };
    // "Camera: 50/50 below the screen" for a reel with the split on; otherwise "Camera: " and the
    // stored position in lower case (a value that is no position reads as bottom right).
    static QString title(bool isReel, bool split, const std::string& positionRaw);
    // The four positions; the stored one checked unless the split applies.
    static std::vector<Item> positions(bool isReel, bool split, const std::string& positionRaw);
};

// The small floating window that carries the capture toolbar from the opening of a new recording
// to the end of the take: frameless, above the overlays, on every desktop, without a task-bar entry,
// able to take the keyboard. It fits itself to its content one loop turn after each change of the
// flow (growing upward), opens centred 60 points above the bottom of the screen under the
// pointer, keeps every origin given to it on a screen, is dragged by its plate, and turns Escape
// into a cancellation of the flow while the user is still choosing.
//
// The content is the selection row (the two modes, the system-audio, microphone, camera and frame-rate
// tiles, Close) while picking and the recording bar during the take, with the camera row (thumbnail
// and placement menu) when the camera is on; under it the reel hint while picking a reel and the
// warning line. It sits on a dark plate with an accent border and glow inside a 14-point margin.
// Main thread.
class CaptureToolbarPanel final : public QWidget, public CaptureToolbarPanelPort {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "captureToolbar";

    CaptureToolbarPanel(std::shared_ptr<CaptureFlowModel> flow, std::shared_ptr<CaptureDesktop> desktop);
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
    void ensureRecordingBar();
    void updateCameraRow();
    void fitWarning();
    void positionOnScreen();
    void installEscapeMonitor();

    std::shared_ptr<CaptureFlowModel> m_flow;
    std::shared_ptr<CaptureDesktop> m_desktop;
    QWidget* m_selectionRow = nullptr;
    QWidget* m_recordingRow = nullptr;
    RecordingBar* m_recordingBar = nullptr;
    QWidget* m_cameraRow = nullptr;
    QLabel* m_cameraThumbnail = nullptr;
    QToolButton* m_placement = nullptr;
    QLabel* m_reelHint = nullptr;
    QLabel* m_warning = nullptr;
    ToolbarModeTile* m_screenButton = nullptr;
    ToolbarModeTile* m_windowButton = nullptr;
    bool m_cameraWasOn = false;
    std::string m_cameraDevice;
    QObject* m_escapeFilter = nullptr;
    std::optional<QPoint> m_dragOffset;   // a drag the window system did not take
};

}  // namespace vorlane
