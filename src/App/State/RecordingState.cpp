#include "App/State/RecordingState.h"

#include "App/State/CaptureSettings.h"
#include "App/State/NavigationState.h"
#include "Core/Async/Cancelled.h"
#include "Core/Async/MainThread.h"
#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Take/Capture/RecordingCoordinator.h"
#include "Take/Capture/RecordingError.h"

#include <QFile>
#include <QString>

#include <stdexcept>

namespace vorlane {

RecordingState::RecordingState(MakeCoordinator makeCoordinator, QObject* parent)
    : QObject(parent), m_makeCoordinator(std::move(makeCoordinator)) {
    if (!m_makeCoordinator) m_makeCoordinator = [] { return std::make_unique<RecordingCoordinator>(); };
}

RecordingState::~RecordingState() { clearMirrors(); }

RecordingState::Phase RecordingState::phase() const {
    if (m_stopTask) return Phase::stopping;
    if (m_isRecording) return m_isPaused ? Phase::paused : Phase::recording;
    if (m_coordinator) return Phase::starting;
    return Phase::idle;
}

// MARK: - Start

QCoro::Task<void> RecordingState::startRecording(RecordingAppState* appState) {
    if (!m_captureSettings) co_return;
    CaptureSettings& settings = *m_captureSettings;
    const std::optional<CaptureTarget> target = settings.selectedTarget();
    if (!target) {
        if (m_navigationState)
            m_navigationState->setErrorMessage(
                L10n::string("recording.state.select_source", "Please select a capture source first"));
        co_return;
    }
    if (m_coordinator || m_stopTask) throw RecordingError(RecordingError::Reason::alreadyRecording);

    setLastRecordingURL(std::nullopt);
    m_lastCaptureTarget = target;
    m_lastProjectFormat = settings.projectFormat();
    m_lastRequestedFrameRate = settings.captureFrameRate();

    m_coordinator = m_makeCoordinator();
    RecordingCoordinator* const coordinator = m_coordinator.get();
    setOptionalInputWarning(std::nullopt);
    setWebcamPreviewImage(nullptr);
    subscribeMirrors();
    // The take's activity and its unexpected stop go to the application state, whose stop then
    // finishes the take like the user's would.
    coordinator->reportTo(appState);
    notifyPhase();

    // An empty identifier stands for the default device, which is always there.
    const bool microphoneWanted = settings.isMicrophoneEnabled();
    const bool webcamWanted = settings.isWebcamEnabled();
    const std::optional<AudioInputDevice> microphone = settings.selectedMicrophoneDevice();
    const std::optional<CameraDeviceInfo> webcam = settings.selectedWebcamDevice();
    const bool microphoneAvailable = settings.selectedMicrophoneDeviceID().empty() || microphone.has_value();
    const bool webcamAvailable = settings.selectedWebcamDeviceID().empty() || webcam.has_value();

    try {
        auto starting = coordinator->startRecording(*target, settings.backgroundStyle(), settings.captureFrameRate(),
                                                    settings.isSystemAudioEnabled(),
                                                    microphoneWanted && microphoneAvailable, microphone,
                                                    webcamWanted && webcamAvailable, webcam);
        co_await starting;
    } catch (...) {
        resetAfterFailedStart(coordinator);
        throw;
    }

    if (m_coordinator.get() == coordinator && coordinator->isRecording() && !m_stopTask) {
        if (!microphoneAvailable && microphoneWanted) setOptionalInputWarning(std::string(kMicrophoneUnavailable));
        if (!webcamAvailable && webcamWanted) {
            std::string warning = m_optionalInputWarning ? *m_optionalInputWarning + "\n" : std::string();
            setOptionalInputWarning(warning + kCameraUnavailable);
        }
        setRecording(true);
        setPaused(false);
        co_return;
    }
    // Stopped or replaced while it started: a running stop finishes the take and cleans up.
    resetAfterFailedStart(coordinator);
    throw Cancelled{};
}

void RecordingState::resetAfterFailedStart(RecordingCoordinator* coordinator) {
    if (m_coordinator.get() != coordinator || m_stopTask) return;
    dropCoordinator();
    setRecording(false);
    setPaused(false);
    notifyPhase();
}

// MARK: - Mirrors

void RecordingState::subscribeMirrors() {
    RecordingCoordinator* c = m_coordinator.get();
    if (!c) return;
    clearMirrors();
    m_mirrors.push_back(connect(c, &RecordingCoordinator::previewImageChanged, this,
                                [this, c] { setPreviewImage(c->previewImage()); }));
    m_mirrors.push_back(connect(c, &RecordingCoordinator::webcamPreviewImageChanged, this,
                                [this, c] { setWebcamPreviewImage(c->webcamPreviewImage()); }));
    m_mirrors.push_back(connect(c, &RecordingCoordinator::currentDurationChanged, this,
                                [this](double seconds) { setRecordingDuration(seconds); }));
    m_mirrors.push_back(connect(c, &RecordingCoordinator::isCameraRecordingChanged, this,
                                [this](bool value) { setCameraRecording(value); }));
    m_mirrors.push_back(connect(c, &RecordingCoordinator::isCameraHiddenChanged, this,
                                [this](bool value) { setCameraHidden(value); }));
    m_mirrors.push_back(connect(c, &RecordingCoordinator::offTogglesChanged, this,
                                [this, c] { setOffToggles(c->offToggles()); }));
    m_mirrors.push_back(connect(c, &RecordingCoordinator::isStartingCameraChanged, this,
                                [this](bool value) { setStartingCamera(value); }));
    // A warning the coordinator clears stays on show here.
    const auto mirrorWarning = [this, c] {
        if (c->optionalInputWarning()) setOptionalInputWarning(c->optionalInputWarning());
    };
    m_mirrors.push_back(connect(c, &RecordingCoordinator::optionalInputWarningChanged, this, mirrorWarning));

    // Each mirror starts from the coordinator's value now.
    setPreviewImage(c->previewImage());
    setWebcamPreviewImage(c->webcamPreviewImage());
    setRecordingDuration(c->currentDuration());
    setCameraRecording(c->isCameraRecording());
    setCameraHidden(c->isCameraHidden());
    setOffToggles(c->offToggles());
    setStartingCamera(c->isStartingCamera());
    mirrorWarning();
}

void RecordingState::clearMirrors() {
    for (const auto& connection : m_mirrors) disconnect(connection);
    m_mirrors.clear();
}

void RecordingState::dropCoordinator() {
    clearMirrors();
    // Its own coroutines may still be unwinding from the call that brought us here.
    if (RecordingCoordinator* coordinator = m_coordinator.release()) coordinator->deleteLater();
}

// MARK: - Stop

QCoro::Task<std::optional<std::filesystem::path>> RecordingState::stopRecording() {
    if (auto running = m_stopTask) {
        auto waiting = StopAwaiter{running};
        co_return co_await waiting;
    }
    if (!m_coordinator) co_return std::nullopt;

    auto task = std::make_shared<StopTask>();
    m_stopTask = task;
    notifyPhase();
    std::optional<std::filesystem::path> url;
    try {
        auto finishing = finishTake(m_coordinator.get());
        url = co_await finishing;
    } catch (const std::exception& error) {
        // The coordinator's stop never fails; should it, the take is over all the same.
        Log::recording().error("Stopping the take failed: %s", error);
        if (m_coordinator) dropCoordinator();
    }
    task->result = url;
    if (m_stopTask == task) m_stopTask.reset();
    notifyPhase();
    for (auto waiter : std::exchange(task->waiters, {}))
        postTo(this, [waiter] { waiter.resume(); });
    co_return url;
}

QCoro::Task<std::optional<std::filesystem::path>> RecordingState::finishTake(RecordingCoordinator* coordinator) {
    setRecording(false);
    setPaused(false);
    auto stopping = coordinator->stopRecording();
    // The take's results, with or without a screen video; none when the stop finished no take.
    m_lastTake = co_await stopping;
    const std::optional<std::filesystem::path> url = m_lastTake ? m_lastTake->videoURL : std::nullopt;

    setCameraRecording(false);
    setCameraHidden(false);
    setOffToggles({});
    if (coordinator->optionalInputWarning()) setOptionalInputWarning(coordinator->optionalInputWarning());
    setRecordingDuration(coordinator->currentDuration());
    if (url) setLastRecordingURL(url);

    if (m_coordinator.get() == coordinator) dropCoordinator();
    ++m_finishedTakes;
    co_return url;
}

// MARK: - During the take

void RecordingState::togglePause() {
    if (!m_isRecording) return;
    setPaused(!m_isPaused);
    notifyPhase();
    if (!m_coordinator) return;
    if (m_isPaused) m_coordinator->pauseRecording();
    else m_coordinator->resumeRecording();
}

QCoro::Task<void> RecordingState::turnOnCamera() {
    RecordingCoordinator* coordinator = m_coordinator.get();
    if (!coordinator) co_return;
    std::optional<CameraDeviceInfo> device;
    if (m_captureSettings) device = m_captureSettings->selectedWebcamDevice();
    auto starting = coordinator->turnOnCamera(device);
    co_await starting;
}

// MARK: - Discard

void RecordingState::moveToTrash(const std::filesystem::path& file) {
    if (!QFile::moveToTrash(QString::fromStdString(file.string())))
        throw std::runtime_error("could not move " + file.string() + " to the Trash");
}

void RecordingState::restoreFinishedTake(const std::filesystem::path& screenVideo) {
    if (hasTake()) return;
    setLastRecordingURL(screenVideo);
}

void RecordingState::discardLastTake(const RemoveFile& remove) {
    std::vector<std::filesystem::path> files;
    if (m_lastRecordingURL) files.push_back(*m_lastRecordingURL);
    if (m_lastTake)
        for (auto& file : m_lastTake->mediaFiles()) files.push_back(std::move(file));
    for (const auto& file : files) {
        if (!remove) break;
        try {
            remove(file);
        } catch (const std::exception& error) {
            Log::recording().warning("Could not remove a discarded take's file: %s", error);
        }
    }
    setLastRecordingURL(std::nullopt);
    if (m_lastTake) {
        m_lastTake->releaseMedia();
        m_lastTake->videoURL.reset();
        m_lastTake->webcamHiddenSpans.clear();
        m_lastTake->toggleSpans.clear();
    }
    emit changed();
}

void RecordingState::releaseLastTakeResults() {
    if (m_lastTake) {
        m_lastTake->releaseMedia();
        m_lastTake->webcamStartOffset = 0;
        m_lastTake->webcamDuration.reset();
    }
    m_lastCaptureTarget.reset();
    emit changed();
}

// MARK: - Published fields

void RecordingState::notifyPhase() {
    emit phaseChanged();
    emit changed();
}

void RecordingState::setRecording(bool value) {
    if (value == m_isRecording) return;
    m_isRecording = value;
    emit isRecordingChanged(value);
    notifyPhase();
}

void RecordingState::setPaused(bool value) {
    if (value == m_isPaused) return;
    m_isPaused = value;
    emit isPausedChanged(value);
    emit changed();
}

void RecordingState::setRecordingDuration(double seconds) {
    if (seconds == m_recordingDuration) return;
    m_recordingDuration = seconds;
    emit recordingDurationChanged(seconds);
    emit changed();
}

void RecordingState::setLastRecordingURL(std::optional<std::filesystem::path> url) {
    if (url == m_lastRecordingURL) return;
    m_lastRecordingURL = std::move(url);
    emit lastRecordingURLChanged();
    emit changed();
}

void RecordingState::setPreviewImage(PixelBufferRef image) {
    if (image == m_previewImage) return;
    m_previewImage = std::move(image);
    emit previewImageChanged();
    emit changed();
}

void RecordingState::setWebcamPreviewImage(PixelBufferRef image) {
    if (image == m_webcamPreviewImage) return;
    m_webcamPreviewImage = std::move(image);
    emit webcamPreviewImageChanged();
    emit changed();
}

void RecordingState::setOptionalInputWarning(std::optional<std::string> warning) {
    if (warning == m_optionalInputWarning) return;
    m_optionalInputWarning = std::move(warning);
    emit optionalInputWarningChanged();
    emit changed();
}

void RecordingState::setCameraRecording(bool value) {
    if (value == m_isCameraRecording) return;
    m_isCameraRecording = value;
    emit isCameraRecordingChanged(value);
    emit changed();
}

void RecordingState::setCameraHidden(bool value) {
    if (value == m_isCameraHidden) return;
    m_isCameraHidden = value;
    emit isCameraHiddenChanged(value);
    emit changed();
}

void RecordingState::setStartingCamera(bool value) {
    if (value == m_isStartingCamera) return;
    m_isStartingCamera = value;
    emit isStartingCameraChanged(value);
    emit changed();
}

void RecordingState::setOffToggles(std::set<RecordingToggle> toggles) {
    if (toggles == m_offToggles) return;
    m_offToggles = std::move(toggles);
    emit offTogglesChanged();
    emit changed();
}

}  // namespace vorlane
