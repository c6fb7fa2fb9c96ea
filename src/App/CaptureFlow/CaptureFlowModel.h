#pragma once

#include "App/CaptureFlow/PickableSources.h"
#include "Core/PixelBuffer.h"
#include "Models/CaptureTarget.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

namespace vorlane {

class CaptureChoices;
class CaptureToolbarCoordinator;
class RecordingBarModel;

// What the capture flow's panels show of the flow and the commands they send: the phase and the
// mode, whether the take makes a reel, the chosen window, the warning line, the camera preview, the
// microphone's level, the permissions the take needs, recording and closing the flow. It
// holds the flow weakly: once the flow is gone it reads as closed (isOpen() false, no warning, no
// preview) and its commands do nothing. changed() follows every change the flow publishes. Main
// thread.
class CaptureFlowModel final : public QObject {
    Q_OBJECT

public:
    explicit CaptureFlowModel(CaptureToolbarCoordinator& coordinator, QObject* parent = nullptr);
    ~CaptureFlowModel() override;

    bool isOpen() const;
    ToolbarPhase toolbarPhase() const;
    CaptureMode captureMode() const;
    // The take's project is a reel (a window is recorded then).
    bool isReel() const;
    std::optional<std::string> inputWarning() const;
    PixelBufferRef cameraPreviewImage() const;
    bool isCameraPreviewStarting() const;
    // The window chosen in the overlays (window mode); none yet.
    std::optional<PickableWindow> chosenWindow() const;
    // The chosen microphone's level now, 0 … 1.
    double microphoneLevel() const;
    // Typing and clicks cannot be recorded, or the screen cannot: the permission is known and refused.
    bool isInputMonitoringBlocked() const;
    bool isScreenRecordingBlocked() const;
    // What the desktop needs for each (a step the user takes), and whether input monitoring can
    // only be granted outside the program.
    static std::string inputMonitoringRequirement();
    static std::string screenRecordingRequirement();
    static bool inputNeedsStepOutsideProgram();

    void setCaptureMode(CaptureMode mode);
    // Starts the camera preview again for the camera now chosen (or stops it when the camera is off).
    void refreshCameraPreview();
    // Listens to the microphone now chosen (or stops when it is off).
    void refreshMicrophoneMeter();
    // Reads the permissions again; permissionsChanged() follows a change.
    void checkPermissions();
    void requestInputMonitoring();
    // Records what is chosen on the next turn of the event loop (the widget asking goes away with
    // what this starts): the screen under the pointer in screen mode, the chosen window otherwise.
    void recordSoon();
    // Closes the flow on the next turn of the event loop, so that the widget asking may finish its
    // handler first.
    void closeSoon();
    // Closes the flow at once while the user is still choosing what to record; later, nothing.
    void cancelWhileChoosing();

    // The stored choices of the next take; none once the application state is gone. Made on first
    // use, owned by the model.
    CaptureChoices* choices();
    // The recording bar's model over the running flow and take; none once the flow or the
    // application state is gone. Made on first use, owned by the model.
    RecordingBarModel* recordingBar();

signals:
    void changed();
    void microphoneLevelChanged();
    void permissionsChanged();

private:
    QPointer<CaptureToolbarCoordinator> m_coordinator;
    CaptureChoices* m_choices = nullptr;
    RecordingBarModel* m_recordingBar = nullptr;
};

}  // namespace vorlane
