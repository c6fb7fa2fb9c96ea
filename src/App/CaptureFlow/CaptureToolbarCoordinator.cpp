#include "App/CaptureFlow/CaptureToolbarCoordinator.h"

#include "App/CaptureFlow/CaptureFlowModel.h"
#include "App/CaptureFlow/PickableSourcesFromX11.h"
#include "App/State/AppState.h"
#include "Core/Async/BackgroundWork.h"
#include "Core/Async/MainThread.h"
#include "Core/ErrorText.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Log.h"
#include "Take/Capture/WebcamRecorder.h"

#include <QCoreApplication>

namespace vorlane {

namespace {

// Runs `work` on a later turn of the main loop, as the panels' callbacks do: a panel may then be
// dropped by what its callback starts.
template <class Work> void later(Work work) {
    postTo(QCoreApplication::instance(), std::move(work));
}

QCoro::Task<void> stopInBackground(std::shared_ptr<WebcamRecorder> recorder) {
    if (!recorder) co_return;
    try {
        auto stopping = inBackground([recorder] { recorder->stopRecording(); });
        co_await stopping;
    } catch (const std::exception& failure) {
        Log::recording().warning("The camera preview did not stop cleanly: %s", failure);
    }
}

// A task nobody awaits: what it throws is logged, never lost.
QCoro::Task<void> detached(QCoro::Task<void> task, const char* what) {
    try {
        co_await task;
    } catch (const std::exception& failure) {
        Log::recording().error("%s failed: %s", what, failure);
    }
}

}  // namespace

std::shared_ptr<CaptureToolbarCoordinator> CaptureToolbarCoordinator::make(AppState& appState, Services services) {
    return std::shared_ptr<CaptureToolbarCoordinator>(new CaptureToolbarCoordinator(appState, std::move(services)),
                                                      [](CaptureToolbarCoordinator* c) { c->deleteLater(); });
}

CaptureToolbarCoordinator::CaptureToolbarCoordinator(AppState& appState, Services services)
    : m_appState(&appState), m_services(std::move(services)),
      m_microphoneMeter(m_services.microphone.makeCapture ? m_services.microphone
                                                          : MicrophoneLevelMonitor::Environment::desktop()) {
    if (!m_services.makeCamera) m_services.makeCamera = [] { return std::make_unique<WebcamRecorder>(); };
    if (!m_services.cameraMayOpen)
        m_services.cameraMayOpen = [](const std::optional<CameraDeviceInfo>& device) {
            if (device) return CameraDevices::mayOpen(*device);
            const auto first = CameraDevices::resolve("");
            return !first || CameraDevices::mayOpen(*first);
        };
    if (!m_services.trash) m_services.trash = &RecordingState::moveToTrash;
    m_panelModel = std::make_shared<CaptureFlowModel>(*this);

    m_overlayController = m_services.panels.makeOverlays();
    const QPointer<CaptureToolbarCoordinator> self(this);
    m_overlayController->onScreenHovered = [self](std::optional<PickableDisplay> display) {
        if (!self) return;
        self->m_hoveredScreen = std::move(display);
        emit self->changed();
    };
    m_overlayController->onWindowHovered = [self](std::optional<PickableWindow> window) {
        if (!self) return;
        self->m_hoveredWindow = std::move(window);
        emit self->changed();
    };
    m_overlayController->onRecordClicked = [self] {
        if (self) self->confirmAndRecord();
    };
    m_overlayController->ignoresPointer = [self](Point point) { return self && self->ignoresPointer(point); };
    subscribeToTake();
}

CaptureToolbarCoordinator::~CaptureToolbarCoordinator() {
    if (m_overlayController) m_overlayController->deactivate();
    if (m_previewRecorder) m_previewRecorder->stopRecording();
}

void CaptureToolbarCoordinator::subscribeToTake() {
    if (!m_appState) return;
    RecordingState& take = m_appState->recording();
    const auto copyPreview = [this, &take] {
        if (m_toolbarPhase != ToolbarPhase::recording) return;   // before the take the private preview owns it
        m_webcamPreviewImage = take.webcamPreviewImage();
        emit changed();
    };
    const auto copyWarning = [this, &take] {
        m_optionalInputWarning = take.optionalInputWarning();
        emit changed();
    };
    const auto copyPaused = [this, &take] {
        m_isPaused = take.isPaused();
        emit changed();
    };
    const auto copyDuration = [this, &take] {
        m_recordingDuration = take.recordingDuration();
        emit changed();
    };
    copyPreview();
    copyWarning();
    copyPaused();
    copyDuration();
    connect(&take, &RecordingState::webcamPreviewImageChanged, this, copyPreview);
    connect(&take, &RecordingState::optionalInputWarningChanged, this, copyWarning);
    connect(&take, &RecordingState::isPausedChanged, this, copyPaused);
    connect(&take, &RecordingState::recordingDurationChanged, this, copyDuration);
}

AppState* CaptureToolbarCoordinator::appState() const { return m_appState.data(); }

bool CaptureToolbarCoordinator::isReel() const {
    return m_appState && m_appState->capture().projectFormat() == ProjectVideoFormat::reel;
}

void CaptureToolbarCoordinator::setCaptureMode(CaptureMode mode) {
    if (mode == m_captureMode) return;
    m_captureMode = mode;
    m_overlayController->setMode(mode);
    m_hoveredScreen.reset();
    m_hoveredWindow.reset();
    emit changed();
}

bool CaptureToolbarCoordinator::ignoresPointer(Point point) const {
    if (m_setupPanel)
        if (auto frame = m_setupPanel->visibleFrame(); frame && frame->contains(point)) return true;
    if (m_toolbarPanel)
        if (auto frame = m_toolbarPanel->visibleFrame(); frame && frame->contains(point)) return true;
    return false;
}

// MARK: - Opening

QCoro::Task<void> CaptureToolbarCoordinator::showToolbar() {
    if (!m_appState) co_return;
    const QPointer<CaptureToolbarCoordinator> self(this);
    auto refreshing = m_appState->refreshAvailableSources();
    co_await refreshing;
    if (!self || m_closed || !m_appState) co_return;
    AppState& app = *m_appState;
    // An error already pending (whoever set it) or no display: the flow closes unseen.
    if (app.navigation().errorMessage() || app.capture().availableDisplays().empty()) {
        finish(FlowEnd::cancelled);
        co_return;
    }
    app.studioWindow().setHiddenForCapture(true);
    app.studioWindow().hide();

    setCaptureMode(isReel() ? CaptureMode::window : CaptureMode::entireScreen);
    m_toolbarPanel = m_services.panels.makeToolbar(m_panelModel);
    m_toolbarPanel->resizeToContent();
    m_toolbarPanel->orderFront();
    if (!m_setupPanel) showSetupPanel();
    m_overlayController->activate(m_captureMode, pickableDisplays(app.capture().availableDisplays()),
                                  pickableWindows(app.capture().availableWindows()));
    emit changed();
}

void CaptureToolbarCoordinator::showSetupPanel() {
    m_setupPanel = m_services.panels.makeSetupPanel(m_panelModel);
    m_setupPanel->makeKeyAndOrderFront();
    refreshMicrophoneMeter();
}

// MARK: - Choosing and the countdown

void CaptureToolbarCoordinator::recordScreenUnderPointer() {
    if (!m_appState || m_closed) {
        Log::ui().info("Record asked of a capture flow that has closed");
        return;
    }
    const std::optional<Point> pointer = m_services.desktop ? m_services.desktop->pointerLocation() : std::nullopt;
    setCaptureMode(CaptureMode::entireScreen);
    const std::vector<DisplayInfo>& displays = m_appState->capture().availableDisplays();
    std::optional<PickableDisplay> display;
    if (pointer)
        for (const DisplayInfo& d : displays)
            if (d.frame.contains(*pointer)) {
                display = pickableDisplay(d);
                break;
            }
    if (!display && !displays.empty()) display = pickableDisplay(displays.front());
    m_hoveredScreen = display;
    emit changed();
    confirmAndRecord();
}

void CaptureToolbarCoordinator::confirmAndRecord() {
    if (!m_appState || m_closed || m_countdownPanel || m_toolbarPhase == ToolbarPhase::recording) {
        Log::ui().info("Record asked while the capture flow %s",
                       m_countdownPanel ? "counts down" : m_closed || !m_appState ? "has closed" : "records");
        return;
    }
    std::optional<CaptureTarget> target;
    std::optional<uint32_t> windowToActivate;
    std::optional<Rect> recorded;   // global points
    if (m_captureMode == CaptureMode::window && m_hoveredWindow) {
        recorded = m_hoveredWindow->frame;
        // The picker knows the window in global points; a capture target names it in the window
        // list's coordinates, which the take turns back into global points about the same height.
        const std::vector<DisplayInfo>& displays = m_appState->capture().availableDisplays();
        const double primaryHeight = displays.empty() ? 0 : displays.front().frame.size.height;
        target = CaptureTarget::window({m_hoveredWindow->windowId, flippedAbout(m_hoveredWindow->frame, primaryHeight)});
        windowToActivate = m_hoveredWindow->windowId;
    } else if (m_captureMode == CaptureMode::entireScreen && m_hoveredScreen) {
        recorded = m_hoveredScreen->frame;
        target = CaptureTarget::display(
            {m_hoveredScreen->displayId, m_hoveredScreen->frame.size.width, m_hoveredScreen->frame.size.height});
    }
    if (!target) {
        Log::ui().info("Record asked with no %s chosen", m_captureMode == CaptureMode::window ? "window" : "screen");
        return;
    }
    hideSetupPanel();
    m_appState->capture().setSelectedTarget(target);
    m_overlayController->deactivate();
    // The program to be recorded comes forward before the countdown; the countdown takes no focus.
    if (windowToActivate && m_services.desktop) m_services.desktop->activateWindow(*windowToActivate);
    if (m_toolbarPanel) {
        m_toolbarPanel->removeEscapeMonitor();
        m_toolbarPanel->orderOut();
    }
    startCountdown(recorded);
}

void CaptureToolbarCoordinator::startCountdown(std::optional<Rect> recorded) {
    m_countdownPanel = m_services.panels.makeCountdown();
    const QPointer<CaptureToolbarCoordinator> self(this);
    m_countdownPanel->startCountdown(
        3, recorded,
        [self] {
            later([self] {
                if (self) detached(self->countdownCompleted(), "Starting the take");
            });
        },
        [self] {
            later([self] {
                if (self) self->countdownCancelled();
            });
        });
    emit changed();
}

QCoro::Task<void> CaptureToolbarCoordinator::countdownCompleted() {
    // A countdown the flow's cancel ended (or a late report) changes nothing.
    if (m_closed || !m_countdownPanel) co_return;
    const QPointer<CaptureToolbarCoordinator> self(this);
    m_countdownPanel.reset();
    m_toolbarPhase = ToolbarPhase::recording;
    m_starting = true;
    if (m_toolbarPanel) {
        m_toolbarPanel->resizeToContent();
        m_toolbarPanel->orderFront();
    }
    emit changed();
    auto stoppingPreview = stopCameraPreview();
    co_await stoppingPreview;
    if (!self || m_closed) co_return;
    if (m_appState) {
        auto starting = m_appState->startRecording();
        co_await starting;
        if (!self || m_closed) co_return;
    }
    m_starting = false;
    const bool running = m_appState && m_appState->recording().isRecording();
    if (!running) {
        cancel();
        co_return;
    }
    // The hot key or Stop while the take started: carried out now that it runs.
    if (m_stopWhenStarted) stopRecording();
}

void CaptureToolbarCoordinator::countdownCancelled() {
    // A countdown the flow's cancel ended: the flow is closing, nothing comes back.
    if (m_closed || !m_countdownPanel) return;
    m_countdownPanel.reset();
    m_toolbarPhase = ToolbarPhase::selecting;
    if (m_toolbarPanel) {
        m_toolbarPanel->resizeToContent();
        m_toolbarPanel->orderFront();
    }
    if (!m_setupPanel) showSetupPanel();
    if (m_appState)
        m_overlayController->activate(m_captureMode, pickableDisplays(m_appState->capture().availableDisplays()),
                                      pickableWindows(m_appState->capture().availableWindows()));
    emit changed();
}

// MARK: - Panels

void CaptureToolbarCoordinator::hideSetupPanel() {
    if (m_setupPanel) {
        m_setupPanel->orderOut();
        m_setupPanel.reset();
    }
    m_microphoneMeter.stop();
}

void CaptureToolbarCoordinator::closeToolbar() {
    if (!m_toolbarPanel) return;
    m_toolbarPanel->removeEscapeMonitor();
    m_toolbarPanel->orderOut();
    m_toolbarPanel.reset();
}

void CaptureToolbarCoordinator::bringStudioBack() {
    if (m_appState) m_appState->studioWindow().bringToFront();
}

void CaptureToolbarCoordinator::finish(FlowEnd end) {
    if (m_closed) return;
    m_closed = true;
    emit flowEnded(end);
    // The application state drops its reference here: this object goes on the next loop turn.
    if (m_appState) m_appState->captureToolbarDidDismiss();
}

// MARK: - Ending

void CaptureToolbarCoordinator::cancel() {
    if (m_closed) return;
    if (m_starting) {
        // The countdown is over and the take is starting: closing now would leave a take running
        // with no toolbar to stop it. It is stopped as soon as it runs.
        m_stopWhenStarted = true;
        return;
    }
    hideSetupPanel();
    ++m_previewGeneration;
    detached(stopInBackground(std::move(m_previewRecorder)), "Stopping the camera preview");
    m_isCameraPreviewStarting = false;
    m_overlayController->deactivate();
    if (auto countdown = std::move(m_countdownPanel)) countdown->cancelCountdown();
    closeToolbar();
    bringStudioBack();
    finish(FlowEnd::cancelled);
}

void CaptureToolbarCoordinator::stopRecording() {
    if (m_closed) return;
    if (m_starting) {
        m_stopWhenStarted = true;
        return;
    }
    if (m_countdownPanel) {   // no take yet: stopping the countdown is cancelling the flow
        cancel();
        return;
    }
    detached(runStop(), "Stopping the take");
}

QCoro::Task<void> CaptureToolbarCoordinator::runStop() {
    const QPointer<CaptureToolbarCoordinator> self(this);
    if (m_appState) {
        auto stopping = m_appState->stopRecording();
        co_await stopping;
    }
    if (!self || m_closed) co_return;
    closeToolbar();
    finish(FlowEnd::stopped);
}

void CaptureToolbarCoordinator::restartRecording() {
    if (m_closed || m_toolbarPhase != ToolbarPhase::recording || m_starting) return;
    detached(runRestart(), "Restarting the take");
}

QCoro::Task<void> CaptureToolbarCoordinator::runRestart() {
    if (!m_appState) co_return;
    const QPointer<CaptureToolbarCoordinator> self(this);
    m_starting = true;
    RecordingState& take = m_appState->recording();
    auto stopping = take.stopRecording();
    const std::optional<std::filesystem::path> url = co_await stopping;
    if (!self || m_closed || !m_appState) co_return;
    // The old take's files stay until the new take runs: a failed start must not lose it.
    std::vector<std::filesystem::path> oldFiles;
    if (url) {
        if (take.lastRecordingURL()) oldFiles.push_back(*take.lastRecordingURL());
        if (take.lastTake())
            for (auto& file : take.lastTake()->mediaFiles()) oldFiles.push_back(std::move(file));
    }
    m_isPaused = false;
    m_recordingDuration = 0;
    emit changed();

    auto starting = m_appState->startRecording();
    co_await starting;
    if (!self || m_closed || !m_appState) co_return;
    m_starting = false;
    if (m_appState->recording().isRecording()) {
        for (const auto& file : oldFiles) {
            try {
                m_services.trash(file);
            } catch (const std::exception& failure) {
                Log::recording().warning("A replaced take's file stays: %s", failure);
            }
        }
        if (m_stopWhenStarted) stopRecording();
        co_return;
    }
    // The new take did not start (the application state shows why): the old one becomes a project,
    // as after a stop.
    closeToolbar();
    if (url) {
        m_appState->recording().restoreFinishedTake(*url);
        m_appState->navigation().setShowEditor(true);
    }
    bringStudioBack();
    finish(url ? FlowEnd::stopped : FlowEnd::cancelled);
}

void CaptureToolbarCoordinator::confirmDiscard() {
    if (m_closed || m_toolbarPhase != ToolbarPhase::recording || m_starting) return;
    if (!m_services.panels.confirmDiscard || !m_services.panels.confirmDiscard()) return;
    detached(runDiscard(), "Discarding the take");
}

QCoro::Task<void> CaptureToolbarCoordinator::runDiscard() {
    if (!m_appState) co_return;
    const QPointer<CaptureToolbarCoordinator> self(this);
    auto stopping = m_appState->recording().stopRecording();
    const std::optional<std::filesystem::path> url = co_await stopping;
    if (!self || m_closed) co_return;
    if (url && m_appState) m_appState->recording().discardLastTake(m_services.trash);
    closeToolbar();
    bringStudioBack();
    finish(FlowEnd::discarded);
}

// MARK: - Microphone and camera

void CaptureToolbarCoordinator::refreshMicrophoneMeter() {
    if (m_setupPanel && m_appState && m_appState->capture().isMicrophoneEnabled())
        m_microphoneMeter.start(m_appState->capture().selectedMicrophoneDeviceID());
    else
        m_microphoneMeter.stop();
}

void CaptureToolbarCoordinator::setWarning(std::optional<std::string> warning) {
    m_optionalInputWarning = std::move(warning);
    emit changed();
}

void CaptureToolbarCoordinator::setPreviewStarting(bool starting) {
    if (starting == m_isCameraPreviewStarting) return;
    m_isCameraPreviewStarting = starting;
    emit changed();
}

QCoro::Task<void> CaptureToolbarCoordinator::stopCameraPreview() {
    ++m_previewGeneration;
    std::shared_ptr<WebcamRecorder> recorder = std::move(m_previewRecorder);
    setPreviewStarting(false);
    auto stopping = stopInBackground(std::move(recorder));
    co_await stopping;
}

void CaptureToolbarCoordinator::refreshCameraPreview() {
    if (m_toolbarPhase == ToolbarPhase::recording || !m_appState || m_closed) return;
    const int64_t generation = ++m_previewGeneration;
    std::shared_ptr<WebcamRecorder> old = std::move(m_previewRecorder);
    m_webcamPreviewImage = nullptr;
    m_optionalInputWarning.reset();
    m_isCameraPreviewStarting = m_appState->capture().isWebcamEnabled();
    emit changed();
    detached(runCameraPreview(std::move(old), generation), "The camera preview");
}

QCoro::Task<void> CaptureToolbarCoordinator::runCameraPreview(std::shared_ptr<WebcamRecorder> old, int64_t generation) {
    const QPointer<CaptureToolbarCoordinator> self(this);
    auto stoppingOld = stopInBackground(std::move(old));
    co_await stoppingOld;
    if (!self) co_return;
    const auto current = [&] { return self && !self->m_closed && self->m_previewGeneration == generation; };
    if (!current() || !m_appState || !m_appState->capture().isWebcamEnabled()) {
        if (current()) setPreviewStarting(false);
        co_return;
    }
    const CaptureSettings& settings = m_appState->capture();
    const std::optional<CameraDeviceInfo> device = settings.selectedWebcamDevice();
    if (!settings.selectedWebcamDeviceID().empty() && !device) {
        setWarning(std::string(kCameraUnavailable));
        setPreviewStarting(false);
        co_return;
    }
    if (!m_services.cameraMayOpen(device)) {
        setWarning(std::string(kCameraAccessOff));
        setPreviewStarting(false);
        co_return;
    }

    std::shared_ptr<WebcamRecorder> recorder = m_services.makeCamera();
    // Frames and failures arrive on the camera's thread: they are handed to the main loop and
    // applied only while this request is still the latest.
    recorder->onPreview = [self, generation](const PixelBufferRef& frame) {
        later([self, generation, frame] {
            if (!self || self->m_closed || self->m_previewGeneration != generation) return;
            self->m_webcamPreviewImage = frame;
            self->m_isCameraPreviewStarting = false;
            emit self->changed();
        });
    };
    recorder->onFailure = [self, generation](const std::string& message) {
        later([self, generation, message] {
            if (!self || self->m_closed || self->m_previewGeneration != generation) return;
            self->setWarning(message);
            self->setPreviewStarting(false);
        });
    };
    m_previewRecorder = recorder;
    std::exception_ptr failure;
    try {
        auto starting = inBackground([recorder, device] { recorder->start(device, std::nullopt, nullptr); });
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto stopping = stopInBackground(recorder);
        co_await stopping;
        if (current()) {
            if (self->m_previewRecorder == recorder) self->m_previewRecorder.reset();
            setWarning(describeError(failure));
            setPreviewStarting(false);
        }
        co_return;
    }
    // A newer request or a stop came while it started: this session is not wanted.
    if (!current()) {
        auto stopping = stopInBackground(recorder);
        co_await stopping;
    }
}

}  // namespace vorlane
