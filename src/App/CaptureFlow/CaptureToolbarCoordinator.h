#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "App/CaptureFlow/CaptureDesktop.h"
#include "App/CaptureFlow/CaptureFlow.h"
#include "App/CaptureFlow/CaptureFlowPanels.h"
#include "Core/PixelBuffer.h"
#include "Platform/Camera/CameraCapture.h"
#include "Take/Capture/MicrophoneLevelMonitor.h"
#endif

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class AppState;
class CaptureFlowModel;
class WebcamRecorder;

// Leads one new recording from the user's request to a running take and back to the studio window:
// hides the studio window, shows the toolbar, the set-up panel, the microphone meter and the
// selection overlays, keeps the mode and what the pointer chose, runs the 3-second countdown,
// starts the take through the application state, mirrors the running take for the toolbar, runs a
// camera preview before the take, and stops, restarts or discards the take.
//
//   Opening → Picking → Counting down → Starting → Recording → Closed
//
// The application state makes one per flow (make()) and drops it when told the flow closed
// (captureToolbarDidDismiss). Every callback it installs holds it weakly. The end of every flow is
// announced once by flowEnded(), just before the application state is told; a stopped take has
// then been handed to the studio window through NavigationState::showEditor.
//
// Main thread.
class CaptureToolbarCoordinator : public QObject, public CaptureFlow {
    Q_OBJECT

public:
    // How a flow ended.
    enum class FlowEnd { cancelled, stopped, discarded };

    struct Services {
        std::shared_ptr<CaptureDesktop> desktop;
        CaptureFlowPanels panels;
        MicrophoneLevelMonitor::Environment microphone;   // the desktop's when empty
        // The private camera preview before a take.
        std::function<std::unique_ptr<WebcamRecorder>()> makeCamera;
        // Whether this user may open the camera (none: the default camera).
        std::function<bool(const std::optional<CameraDeviceInfo>&)> cameraMayOpen;
        // Moves a file of a replaced take to the Trash.
        std::function<void(const std::filesystem::path&)> trash;
    };

    static constexpr const char* kCameraAccessOff =
        "Camera access is off. Your user can't open the camera (usually: join the video group), or record "
        "without a camera.";
    static constexpr const char* kCameraUnavailable =
        "The selected camera is unavailable. Choose another camera or turn Camera off.";

    // The coordinator as the application state keeps it: it is deleted on a later turn of the event
    // loop once the last reference goes, so that a panel may close the flow from its own handler.
    static std::shared_ptr<CaptureToolbarCoordinator> make(AppState& appState, Services services);
    CaptureToolbarCoordinator(AppState& appState, Services services);
    ~CaptureToolbarCoordinator() override;

    // ---- published state ------------------------------------------------------------------------
    CaptureMode captureMode() const { return m_captureMode; }
    // Rebuilds the overlays for a new mode and forgets the hovered screen and window.
    void setCaptureMode(CaptureMode mode);
    ToolbarPhase toolbarPhase() const override { return m_toolbarPhase; }
    const std::optional<PickableDisplay>& hoveredScreen() const { return m_hoveredScreen; }
    const std::optional<PickableWindow>& hoveredWindow() const { return m_hoveredWindow; }
    bool isPaused() const { return m_isPaused; }
    double recordingDuration() const { return m_recordingDuration; }
    const PixelBufferRef& webcamPreviewImage() const { return m_webcamPreviewImage; }
    const std::optional<std::string>& optionalInputWarning() const { return m_optionalInputWarning; }
    bool isCameraPreviewStarting() const { return m_isCameraPreviewStarting; }
    int64_t previewGeneration() const { return m_previewGeneration; }
    // The take's project is a reel (a window is recorded then).
    bool isReel() const;
    bool isCountingDown() const { return m_countdownPanel != nullptr; }
    bool hasSetupPanel() const { return m_setupPanel != nullptr; }
    bool hasToolbarPanel() const { return m_toolbarPanel != nullptr; }
    MicrophoneLevelMonitor& microphoneMeter() { return m_microphoneMeter; }
    AppState* appState() const;

    // ---- operations -----------------------------------------------------------------------------
    QCoro::Task<void> showToolbar() override;
    void recordScreenUnderPointer() override;
    void confirmAndRecord();
    void cancel() override;
    void stopRecording() override;
    void restartRecording();
    void confirmDiscard();
    void refreshMicrophoneMeter();
    void refreshCameraPreview();
    void hideSetupPanel();

signals:
    // After any change of the published state (the toolbar re-fits itself on it).
    void changed();
    // Once, when the flow closes, before the application state hears of it.
    void flowEnded(vorlane::CaptureToolbarCoordinator::FlowEnd end);

private:
    void showSetupPanel();
    // Over the screen of what will be recorded (global points).
    void startCountdown(std::optional<Rect> recorded);
    QCoro::Task<void> countdownCompleted();
    void countdownCancelled();
    QCoro::Task<void> stopCameraPreview();
    QCoro::Task<void> runCameraPreview(std::shared_ptr<WebcamRecorder> old, int64_t generation);
    QCoro::Task<void> runStop();
    QCoro::Task<void> runRestart();
    QCoro::Task<void> runDiscard();
    void closeToolbar();
    void bringStudioBack();
    void finish(FlowEnd end);
    bool ignoresPointer(Point point) const;
    void setWarning(std::optional<std::string> warning);
    void setPreviewStarting(bool starting);
    void subscribeToTake();

    QPointer<AppState> m_appState;
    Services m_services;

    CaptureMode m_captureMode = CaptureMode::window;
    ToolbarPhase m_toolbarPhase = ToolbarPhase::selecting;
    std::optional<PickableDisplay> m_hoveredScreen;
    std::optional<PickableWindow> m_hoveredWindow;
    bool m_isPaused = false;
    double m_recordingDuration = 0;
    PixelBufferRef m_webcamPreviewImage;
    std::optional<std::string> m_optionalInputWarning;
    bool m_isCameraPreviewStarting = false;

    // What the toolbar and the set-up panel show of this flow.
    std::shared_ptr<CaptureFlowModel> m_panelModel;
    std::unique_ptr<CaptureToolbarPanelPort> m_toolbarPanel;
    std::unique_ptr<RecordingSetupPanelPort> m_setupPanel;
    MicrophoneLevelMonitor m_microphoneMeter;
    std::unique_ptr<SelectionOverlaysPort> m_overlayController;
    std::unique_ptr<CountdownPanelPort> m_countdownPanel;
    std::shared_ptr<WebcamRecorder> m_previewRecorder;
    int64_t m_previewGeneration = 0;

    // Countdown over, take not yet running: a stop asked for now is carried out once it runs.
    bool m_starting = false;
    bool m_stopWhenStarted = false;
    bool m_closed = false;
};

}  // namespace vorlane
