#pragma once

#ifndef Q_MOC_RUN
#include "App/CaptureFlow/CaptureDesktop.h"
#include "App/CaptureFlow/CaptureFlowPanels.h"
#include "Project/WebcamSettings.h"
#endif

#include <QPointer>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vorlane {

class CaptureFlowModel;
class DevicePicker;

// A mock-up of the output frame showing where the camera goes: 270 × 152 (studio) or 150 × 266
// (reel); the camera a 4:3 tile in the chosen corner (0.32 or 0.45 of the width, 8 points in), or the
// lower half of a reel when split.
class CameraPlacementPreview final : public QWidget {
public:
    explicit CameraPlacementPreview(QWidget* parent = nullptr);
    void set(QImage image, bool isOn, bool isReel, bool isSplit, WebcamPosition position);

    static QSize previewSize(bool isReel);
    // The camera tile inside the preview; empty while the camera is off.
    static QRectF cameraTile(bool isOn, bool isReel, bool isSplit, WebcamPosition position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_isOn = false;
    bool m_isReel = false;
    bool m_isSplit = false;
    WebcamPosition m_position = WebcamPosition::bottomRight;
};

// The panel above the toolbar while the user sets up a take: what is recorded (the screen, or the
// chosen window by application and title), the warning when typing cannot be recorded, the zoom mode
// of the new recording, the camera (device, reel split or corner, placement preview), the microphone
// (device and live level) and system audio, then Cancel and Record. Every choice is a stored
// preference; it starts nothing itself. It takes the keyboard: Return records when Record is enabled,
// Escape cancels. Centred on the screen under the pointer; dragged by its background; with a
// compositing manager it casts a shadow. Main thread.
class RecordingSetupPanel final : public QWidget, public RecordingSetupPanelPort {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "recordingSetup";
    static constexpr int kWidth = 600;          // the plate's
    static constexpr int kShadowMargin = 16;    // around the plate, for its shadow (compositing only)
    static constexpr int kShadowDrop = 4;

    RecordingSetupPanel(std::shared_ptr<CaptureFlowModel> flow, std::shared_ptr<CaptureDesktop> desktop);

    void makeKeyAndOrderFront() override;
    void orderOut() override;
    std::optional<Rect> visibleFrame() const override;

    // The texts the panel derives.
    static QString windowLabel(const PickableWindow& window);
    static QString meterText(double level);
    static bool meterIsRed(double level) { return level > 0.9; }
    static QString zoomDescription(const std::string& zoomRaw);

    // For tests and the accessibility tree.
    QPushButton* recordButton() const { return m_record; }
    bool showsInputMonitoringWarning() const;
    bool showsScreenRecordingWarning() const;
    bool showsMeter() const;
    QString targetHintText() const;
    CameraPlacementPreview* preview() const { return m_preview; }
    // The drawn panel inside the window (the rest is the shadow's margin).
    QRect plateRect() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshPermissions();
    void record();
    void takeKeyboardFocus();
    std::shared_ptr<CaptureFlowModel> m_flow;
    std::shared_ptr<CaptureDesktop> m_desktop;
    QLabel* m_format = nullptr;
    QPushButton* m_screen = nullptr;
    QPushButton* m_window = nullptr;
    QWidget* m_windowRow = nullptr;
    QLabel* m_windowName = nullptr;
    QLabel* m_targetHint = nullptr;
    QWidget* m_warning = nullptr;
    QWidget* m_screenWarning = nullptr;
    QLabel* m_screenRequirement = nullptr;
    QLabel* m_requirement = nullptr;
    QButtonGroup* m_zoom = nullptr;
    QLabel* m_zoomDescription = nullptr;
    DevicePicker* m_cameraPicker = nullptr;
    QCheckBox* m_split = nullptr;
    QWidget* m_positionRow = nullptr;
    QComboBox* m_position = nullptr;
    CameraPlacementPreview* m_preview = nullptr;
    DevicePicker* m_micPicker = nullptr;
    QProgressBar* m_meter = nullptr;
    QLabel* m_meterText = nullptr;
    QCheckBox* m_systemAudio = nullptr;
    QPushButton* m_record = nullptr;
    bool m_refreshing = false;
    int m_shadowMargin = 0;
    std::optional<QPoint> m_dragOffset;   // a drag by the background
};

}  // namespace vorlane
