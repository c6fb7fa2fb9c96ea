#include "Take/Capture/RecordingCoordinator.h"

#include "Core/Async/Cancelled.h"
#include "Core/Async/MainThread.h"
#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Capture/X11ScreenCapture.h"
#include "Platform/Log.h"


#include <algorithm>
#include <cmath>
#include <variant>

namespace vorlane {

namespace {

// What the take's session says of a start that failed, or was given up because a stop came first.
std::string startFailureText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return L10n::string("recording.error.start_cancelled", "The recording was stopped before it began.");
    } catch (...) {
    }
    return describeError(error);
}

constexpr double kNanosecondsPerSecond = 1e9;

// The displays in the coordinates a window's frame is given in: top-left origin at the primary
// display's top-left corner, y down.
std::vector<CaptureDisplayBounds> topLeftBounds(const std::vector<DisplayInfo>& displays) {
    std::vector<CaptureDisplayBounds> out;
    if (displays.empty()) return out;
    const double primaryHeight = displays.front().frame.size.height;
    for (const auto& d : displays) out.push_back({d.displayId, flippedAbout(d.frame, primaryHeight)});
    return out;
}

std::string rectText(const Rect& r) {
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
        ", " + std::to_string(r.size.height) + ")";
}

// Scales a borrowed BGRA picture down into `out`, averaging four samples of each output pixel's area.
void scaleDown(const CapturedFrame& frame, PixelBuffer& out) {
    const int ow = out.width();
    const int oh = out.height();
    thread_local std::vector<int> xs;
    xs.resize(static_cast<std::size_t>(ow) * 2);
    for (int x = 0; x < ow; ++x) {
        xs[static_cast<std::size_t>(x) * 2] = std::min(frame.width - 1, static_cast<int>((x + 0.25) * frame.width / ow)) * 4;
        xs[static_cast<std::size_t>(x) * 2 + 1] = std::min(frame.width - 1, static_cast<int>((x + 0.75) * frame.width / ow)) * 4;
    }
    for (int y = 0; y < oh; ++y) {
        const int y0 = std::min(frame.height - 1, static_cast<int>((y + 0.25) * frame.height / oh));
        const int y1 = std::min(frame.height - 1, static_cast<int>((y + 0.75) * frame.height / oh));
        const uint8_t* r0 = frame.pixels + static_cast<std::size_t>(y0) * frame.bytesPerRow;
        const uint8_t* r1 = frame.pixels + static_cast<std::size_t>(y1) * frame.bytesPerRow;
        uint8_t* o = out.row(y);
        for (int x = 0; x < ow; ++x) {
            const int a = xs[static_cast<std::size_t>(x) * 2];
            const int b = xs[static_cast<std::size_t>(x) * 2 + 1];
            for (int c = 0; c < 3; ++c)
                o[x * 4 + c] = static_cast<uint8_t>((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) / 4);
            o[x * 4 + 3] = 255;
        }
    }
}

}  // namespace

void RecordingCoordinator::Waiters::resumeAll(QObject* context) {
    auto handles = std::exchange(m_handles, {});
    for (auto handle : handles)
        postTo(context, [handle] { handle.resume(); });
}

RecordingCoordinator::RecordingCoordinator(QObject* parent) : RecordingCoordinator(TakeSources::desktop(), parent) {}

RecordingCoordinator::RecordingCoordinator(TakeSources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_clock(std::make_shared<RecordingClock>()) {
    if (!m_sources.hostNow) m_sources.hostNow = &HostTime::now;
    if (!m_sources.wallNow) m_sources.wallNow = [] { return std::chrono::system_clock::now(); };
    if (!m_sources.displays) m_sources.displays = [] { return std::vector<DisplayInfo>{}; };
    m_durationTimer.setInterval(kDurationIntervalMs);
    connect(&m_durationTimer, &QTimer::timeout, this, [this] { updateDuration(); });
}

RecordingCoordinator::~RecordingCoordinator() {
    std::lock_guard lock(m_captureState->lock);
    m_captureState->alive = false;
}

void RecordingCoordinator::reportTo(RecordingAppState* appState) {
    m_appState = appState;
    onUnexpectedStop = [this, appState] {
        if (!appState) return;
        postTo(this, [appState] { appState->stopRecording(); });
    };
}

// MARK: - Start

QCoro::Task<void> RecordingCoordinator::startRecording(CaptureTarget target, BackgroundStyle backgroundStyle,
                                                       int frameRate, bool isSystemAudioEnabled, bool isMicrophoneEnabled,
                                                       std::optional<AudioInputDevice> microphoneDevice,
                                                       bool isWebcamEnabled, std::optional<CameraDeviceInfo> webcamDevice) {
    if (m_currentSession) throw RecordingError(RecordingError::Reason::alreadyRecording);

    m_isStartingRecording = true;
    m_stopRequestedDuringStart = false;
    m_hasReportedUnexpectedStop = false;

    m_clock = std::make_shared<RecordingClock>();
    m_stopStarted = false;
    m_stopResult.reset();
    m_recordingStartDate.reset();
    m_processTimeStartMs = 0;
    if (m_currentDuration != 0) {
        m_currentDuration = 0;
        emit currentDurationChanged(0);
    }
    m_cameraVisibility = SpanLog{};
    setCameraHiddenFlag(false);
    m_toggleLogs.clear();
    setOffToggles({});
    if (m_optionalInputWarning) {
        m_optionalInputWarning.reset();
        emit optionalInputWarningChanged();
    }

    auto session = std::make_shared<RecordingSession>(target);
    setCurrentSession(session);
    session->transition({RecordingSession::Preparing{}});
    if (m_appState) m_appState->setTakeInProgress(true);

    const std::vector<DisplayInfo> displays = m_sources.displays();
    m_captureTarget = target;
    m_backgroundStyle = std::move(backgroundStyle);
    m_captureBounds = calculateCaptureBounds(target, displays);

    // The picture is taken at the display's own device-pixel ratio (1 on an ordinary X11 screen).
    const auto display = displayOf(target, displays);
    const double scaleFactor = display ? std::max(1.0, display->scaleFactor) : 1.0;
    CaptureConfiguration configuration =
        CaptureConfiguration::forTarget(target, scaleFactor, frameRate, topLeftBounds(displays));
    configuration.capturesAudio = isSystemAudioEnabled;
    m_captureConfiguration = configuration;

    setCaptureSession(session, false);

    m_mouseDataRecorder = m_sources.makeEventRecorder();
    m_mouseDataRecorder->start(m_captureBounds, configuration.scaleFactor, static_cast<int>(configuration.frameRate),
                               m_clock);

    m_captureManager = m_sources.makeScreenCapture();
    installScreenCallbacks(*m_captureManager);

    std::exception_ptr failure;
    bool cleanUpNeeded = false;
    if (isMicrophoneEnabled) {
        auto step = startMicrophone(microphoneDevice, session->outputURL);
        co_await step;
    }
    if (m_stopRequestedDuringStart) {
        failure = std::make_exception_ptr(Cancelled{});
        cleanUpNeeded = true;
    }
    if (!failure && isWebcamEnabled) {
        auto step = startWebcam(webcamDevice, session->outputURL);
        co_await step;
        if (m_stopRequestedDuringStart) {
            failure = std::make_exception_ptr(Cancelled{});
            cleanUpNeeded = true;
        }
    }
    if (!failure) {
        try {
            auto capture = m_captureManager;
            auto step = capture->start(target, configuration, session->outputURL, m_clock);
            co_await step;
        } catch (...) {
            failure = std::current_exception();
            cleanUpNeeded = true;
        }
    }
    if (cleanUpNeeded) {
        stopClockNow();
        auto step = cleanUp(failure);
        co_await step;
        endStart();
        std::rethrow_exception(failure);
    }
    if (m_stopRequestedDuringStart) {
        // The take is complete; the stop that was asked for finishes it.
        endStart();
        throw Cancelled{};
    }

    session->transition({RecordingSession::Recording{}});
    setRecording(true);
    setPaused(false);
    m_durationTimer.start();
    Log::recording().info("Recording started: %s", session->outputURL);
    endStart();
}

void RecordingCoordinator::endStart() {
    m_isStartingRecording = false;
    m_startWaiters.resumeAll(this);
}

QCoro::Task<void> RecordingCoordinator::cleanUp(std::exception_ptr error) {
    if (auto capture = m_captureManager) {
        try {
            auto step = capture->stop();
            co_await step;
        } catch (...) {
        }
    }
    if (m_mouseDataRecorder) {
        m_mouseDataRecorder->stop();
        m_mouseDataRecorder.reset();
    }
    if (auto microphone = m_microphoneRecorder) {
        try {
            auto step = microphone->stop();
            co_await step;
        } catch (...) {
        }
    }
    if (auto camera = m_webcamRecorder) {
        try {
            auto step = camera->stop();
            co_await step;
        } catch (...) {
        }
    }
    m_microphoneRecorder.reset();
    m_webcamRecorder.reset();
    m_captureManager.reset();
    setCameraRecording(false);
    setCaptureSession(nullptr, true);
    const std::string message = startFailureText(error);
    if (m_currentSession) m_currentSession->transition({RecordingSession::Failed{message}});
    Log::recording().error("Recording could not start: %s", message);
    setCurrentSession(nullptr);
    if (m_appState) m_appState->setTakeInProgress(false);
}

// MARK: - Optional inputs

QCoro::Task<void> RecordingCoordinator::startMicrophone(std::optional<AudioInputDevice> device,
                                                        std::filesystem::path output) {
    auto authorization = m_sources.authorize(CaptureMediaKind::audio);
    const bool allowed = co_await authorization;
    if (!allowed) {
        reportInputWarning(L10n::string("recording.warning.microphone_denied",
                                        "Microphone access was denied. Recording continues without microphone audio."));
        co_return;
    }
    std::shared_ptr<TakeMicrophone> microphone = m_sources.makeMicrophone();
    const auto state = m_captureState;
    microphone->onFailure = [this, state](const std::string& message) {
        std::lock_guard lock(state->lock);
        if (state->alive) postTo(this, [this, message] { reportInputWarning(message); });
    };
    m_microphoneRecorder = microphone;
    std::exception_ptr error;
    try {
        auto step = microphone->start(RecordingSession::siblingFile(output, "mic.m4a"), device, m_clock);
        co_await step;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    try {
        auto step = microphone->stop();
        co_await step;
    } catch (...) {
    }
    if (m_microphoneRecorder == microphone) m_microphoneRecorder.reset();
    reportInputWarning(L10n::string("recording.warning.microphone_failed", "Microphone could not start. ") +
                       describeError(error));
}

QCoro::Task<void> RecordingCoordinator::startWebcam(std::optional<CameraDeviceInfo> device, std::filesystem::path output) {
    auto authorization = m_sources.authorize(CaptureMediaKind::video);
    const bool allowed = co_await authorization;
    if (!allowed) {
        reportInputWarning(L10n::string("recording.warning.camera_denied",
                                        "Camera access was denied. Recording continues without camera video."));
        co_return;
    }
    std::shared_ptr<TakeCamera> camera = m_sources.makeCamera();
    const auto state = m_captureState;
    camera->onPreview = [this, state](const PixelBufferRef& image) {
        std::lock_guard lock(state->lock);
        if (state->alive)
            postTo(this, [this, image] {
                m_webcamPreviewImage = image;
                emit webcamPreviewImageChanged();
            });
    };
    camera->onFailure = [this, state](const std::string& message) {
        std::lock_guard lock(state->lock);
        if (state->alive) postTo(this, [this, message] { reportInputWarning(message); });
    };
    m_webcamRecorder = camera;
    std::exception_ptr error;
    try {
        auto step = camera->start(device, RecordingSession::siblingFile(output, "camera.mov"), m_clock);
        co_await step;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        // A take that ended meanwhile has already let this camera go: it records nothing more.
        if (m_webcamRecorder == camera) setCameraRecording(true);
        co_return;
    }
    try {
        auto step = camera->stop();
        co_await step;
    } catch (...) {
    }
    if (m_webcamRecorder == camera) m_webcamRecorder.reset();
    reportInputWarning(L10n::string("recording.warning.camera_failed", "Camera could not start. ") + describeError(error));
}

void RecordingCoordinator::reportInputWarning(const std::string& message) {
    if (m_optionalInputWarning && m_optionalInputWarning->find(message) != std::string::npos) return;
    m_optionalInputWarning = m_optionalInputWarning ? *m_optionalInputWarning + "\n" + message : message;
    Log::recording().info("Input warning: %s", message);
    emit optionalInputWarningChanged();
}

bool RecordingCoordinator::records(RecordingToggle toggle) const {
    if (!m_isRecording) return false;
    switch (toggle) {
    case RecordingToggle::cursor: return true;
    case RecordingToggle::systemAudio: return m_captureConfiguration && m_captureConfiguration->capturesAudio;
    case RecordingToggle::microphone: return m_microphoneRecorder != nullptr;
    }
    return false;
}

void RecordingCoordinator::setToggle(RecordingToggle toggle, bool off) {
    if (!records(toggle)) return;
    const double t = recordedTimeNow();
    SpanLog log = m_toggleLogs.count(toggle) ? m_toggleLogs[toggle] : SpanLog{};
    if (off)
        log.switchOff(t);
    else
        log.switchOn(t);
    m_toggleLogs[toggle] = log;
    auto toggles = m_offToggles;
    if (log.isOff())
        toggles.insert(toggle);
    else
        toggles.erase(toggle);
    setOffToggles(std::move(toggles));
}

void RecordingCoordinator::setCameraHidden(bool hidden) {
    if (!m_isRecording || !m_isCameraRecording) return;
    const double t = recordedTimeNow();
    if (hidden)
        m_cameraVisibility.switchOff(t);
    else
        m_cameraVisibility.switchOn(t);
    setCameraHiddenFlag(m_cameraVisibility.isOff());
}

QCoro::Task<void> RecordingCoordinator::turnOnCamera(std::optional<CameraDeviceInfo> device) {
    if (!m_isRecording || m_isCameraRecording || m_isStartingCamera || !m_currentSession) co_return;
    const auto session = m_currentSession;
    setStartingCamera(true);
    auto step = startWebcam(std::move(device), session->outputURL);
    co_await step;
    if (!m_isRecording || m_currentSession != session) {
        if (auto camera = m_webcamRecorder) {
            try {
                auto stop = camera->stop();
                co_await stop;
            } catch (...) {
            }
            m_webcamRecorder.reset();
        }
        // Whatever became of the recorder, a take that has ended has no camera recording.
        setCameraRecording(false);
    }
    setStartingCamera(false);
}

// MARK: - Pause and stop

void RecordingCoordinator::pauseRecording() {
    if (!m_isRecording || m_isPaused) return;
    m_clock->pause(m_sources.hostNow());
    setPaused(true);
    if (m_currentSession) m_currentSession->transition({RecordingSession::Paused{}});
    setCapturePaused(true);
    updateDuration();
    if (m_mouseDataRecorder) m_mouseDataRecorder->pause();
}

void RecordingCoordinator::resumeRecording() {
    if (!m_isRecording || !m_isPaused) return;
    m_clock->resume(m_sources.hostNow());
    setPaused(false);
    if (m_currentSession) m_currentSession->transition({RecordingSession::Recording{}});
    setCapturePaused(false);
    if (m_mouseDataRecorder) m_mouseDataRecorder->resume();
}

QCoro::Task<std::optional<FinishedTake>> RecordingCoordinator::stopRecording() {
    if (m_stopStarted) {
        if (!m_stopResult) {
            auto waiter = m_stopWaiters.wait();
            co_await waiter;
        }
        co_return m_stopResult.value_or(std::nullopt);
    }
    if (!m_currentSession) co_return std::nullopt;
    const auto session = m_currentSession;
    m_stopStarted = true;
    m_stopRequestedDuringStart = true;
    // From here on nothing captured gets recorded time, even while the start still runs.
    stopClockNow();
    auto run = runStop(session);
    std::optional<FinishedTake> result = co_await run;
    m_stopResult = result;
    m_stopWaiters.resumeAll(this);
    co_return result;
}

QCoro::Task<std::optional<FinishedTake>> RecordingCoordinator::runStop(std::shared_ptr<RecordingSession> session) {
    if (m_isStartingRecording) {
        auto waiter = m_startWaiters.wait();
        co_await waiter;
    }
    if (m_currentSession != session) co_return std::nullopt;
    auto finish = finishRecording(session);
    co_return co_await finish;
}

QCoro::Task<FinishedTake> RecordingCoordinator::finishRecording(std::shared_ptr<RecordingSession> session) {
    stopClockNow();
    updateDuration();
    session->transition({RecordingSession::Stopping{}});
    setRecording(false);
    setPaused(false);
    setCaptureSession(nullptr, true);
    m_durationTimer.stop();

    FinishedTake take;
    take.recordingStartDate = m_recordingStartDate;
    take.processTimeStartMs = m_processTimeStartMs;
    if (auto recorder = std::exchange(m_mouseDataRecorder, nullptr))
        take.mouseRecording = std::make_shared<const MouseRecording>(recorder->stop());

    if (auto microphone = m_microphoneRecorder) {
        try {
            auto step = microphone->stop();
            take.micAudioURL = co_await step;
        } catch (const std::exception& e) {
            Log::recording().error("The microphone did not stop cleanly: %s", e.what());
        }
        m_microphoneRecorder.reset();
    }

    const double end = m_currentDuration;
    SpanLog camera = m_cameraVisibility;
    camera.close(end);
    take.webcamHiddenSpans = camera.spans;
    for (const auto& [toggle, log] : m_toggleLogs) {
        SpanLog closed = log;
        closed.close(end);
        take.toggleSpans[toggle] = closed.spans;
    }
    setOffToggles({});
    setCameraRecording(false);
    setCameraHiddenFlag(false);

    if (auto webcam = std::exchange(m_webcamRecorder, nullptr)) {
        try {
            auto step = webcam->stop();
            if (const auto result = co_await step) {
                take.webcamURL = result->url;
                take.webcamStartOffset = result->startOffset;
                take.webcamDuration = result->duration;
            }
        } catch (const std::exception& e) {
            Log::recording().error("The camera did not stop cleanly: %s", e.what());
        }
    }

    std::optional<CFRRecordingResult> screen;
    if (auto capture = std::exchange(m_captureManager, nullptr)) {
        try {
            auto step = capture->stop();
            screen = co_await step;
        } catch (const std::exception& e) {
            Log::recording().error("The screen capture did not stop cleanly: %s", e.what());
        }
    }
    if (screen) {
        take.systemAudioURL = screen->systemAudioURL;
        take.videoURL = screen->videoURL;
    }
    if (const auto& video = take.videoURL) {
        session->transition({RecordingSession::Completed{*video}});
    } else {
        session->transition({RecordingSession::Failed{L10n::string(
            "recording.error.not_finalized", "Recording could not be finalized. Source files have been kept for recovery.")}});
    }
    if (m_currentSession == session) setCurrentSession(nullptr);
    if (m_appState) m_appState->setTakeInProgress(false);
    co_return take;
}

QCoro::Task<void> RecordingCoordinator::handleCaptureStopped(TakeScreenCapture* manager, std::exception_ptr error) {
    if (!manager || manager != m_captureManager.get() || !m_currentSession || m_stopStarted ||
        m_hasReportedUnexpectedStop)
        co_return;
    m_hasReportedUnexpectedStop = true;
    stopClockNow();
    if (error) {
        const std::string description = describeError(error);
        reportInputWarning(L10n::string("recording.warning.screen_stopped", "Screen capture stopped. ") + description);
        m_currentSession->transition({RecordingSession::Failed{description}});
    }
    Log::recording().error("The screen capture stopped by itself: %s", error ? describeError(error) : std::string("no error"));
    if (onUnexpectedStop) {
        onUnexpectedStop();
        co_return;
    }
    auto stop = stopRecording();
    co_await stop;
}

// MARK: - Time and pictures

double RecordingCoordinator::recordedTimeNow() const {
    return static_cast<double>(m_clock->recordedDurationNs(m_sources.hostNow())) / kNanosecondsPerSecond;
}

void RecordingCoordinator::updateDuration() {
    const HostTime now = m_sources.hostNow();
    const double duration = static_cast<double>(m_clock->recordedDurationNs(now)) / kNanosecondsPerSecond;
    if (duration != m_currentDuration) {
        m_currentDuration = duration;
        emit currentDurationChanged(duration);
    }
    if (m_currentSession) m_currentSession->setDuration(duration);
    if (!m_recordingStartDate && now.isNumeric()) {
        if (const auto epoch = m_clock->epochNs()) {
            m_recordingStartDate = m_sources.wallNow() - std::chrono::nanoseconds(now.nanoseconds - *epoch);
            m_processTimeStartMs = *epoch / 1'000'000;
        }
    }
}

void RecordingCoordinator::setPreviewSize(int width, int height) {
    std::lock_guard lock(m_captureState->lock);
    m_captureState->previewWidth = std::max(1, width);
    m_captureState->previewHeight = std::max(1, height);
}

void RecordingCoordinator::installScreenCallbacks(TakeScreenCapture& capture) {
    const auto state = m_captureState;
    TakeScreenCapture* identity = &capture;
    capture.onFrame = [this, state](const CapturedFrame& frame) {
        handleFrame(state, this, [this](PixelBufferRef picture) {
            {
                std::lock_guard lock(m_captureState->lock);
                m_captureState->previewPending = false;
            }
            m_previewImage = std::move(picture);
            emit previewImageChanged();
        }, frame);
    };
    capture.onStopped = [this, state, identity](std::exception_ptr error) {
        std::lock_guard lock(state->lock);
        if (state->alive)
            postTo(this, [this, identity, error] { handleCaptureStopped(identity, error); });
    };
    capture.onInputWarning = [this, state](const std::string& message) {
        std::lock_guard lock(state->lock);
        if (state->alive) postTo(this, [this, message] { reportInputWarning(message); });
    };
    capture.onFinished = [](const std::filesystem::path& url) {
        Log::recording().info("Completed recording file: %s", url);
    };
}

void RecordingCoordinator::handleFrame(const std::shared_ptr<CaptureState>& state, QObject* context,
                                       std::function<void(PixelBufferRef)> deliver, const CapturedFrame& frame) {
    std::shared_ptr<RecordingSession> session;
    {
        std::lock_guard lock(state->lock);
        if (state->isPaused || !state->alive) return;
        session = state->session;
    }
    if (!session) return;
    if (session->addFrame() % kPreviewEveryNthFrame != 0) return;
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;

    std::shared_ptr<PixelBufferPool> pool;
    {
        std::lock_guard lock(state->lock);
        // One picture at a time: a main thread that is behind gets the newest one when it is ready.
        if (state->previewPending || !state->alive) return;
        const double scale = std::min({1.0, static_cast<double>(state->previewWidth) / frame.width,
                                       static_cast<double>(state->previewHeight) / frame.height});
        const int width = std::max(1, static_cast<int>(std::lround(frame.width * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(frame.height * scale)));
        if (!state->previewPool || state->previewPool->width() != width || state->previewPool->height() != height)
            state->previewPool = PixelBufferPool::make(width, height);
        pool = state->previewPool;
        state->previewPending = true;
    }
    PixelBufferRef picture = pool->acquire();
    scaleDown(frame, *picture);
    std::lock_guard lock(state->lock);
    if (!state->alive) return;
    postTo(context, [deliver = std::move(deliver), picture]() mutable { deliver(std::move(picture)); });
}

// MARK: - Bounds

std::optional<DisplayInfo> RecordingCoordinator::displayOf(const CaptureTarget& target,
                                                           const std::vector<DisplayInfo>& displays) {
    auto byId = [&](uint32_t id) -> std::optional<DisplayInfo> {
        for (const auto& d : displays)
            if (d.displayId == id) return d;
        return std::nullopt;
    };
    if (const auto* display = std::get_if<CaptureDisplay>(&target.value())) return byId(display->displayID);
    if (const auto* region = std::get_if<CaptureTarget::Region>(&target.value())) return byId(region->display.displayID);
    const auto& window = std::get<CaptureWindow>(target.value());
    if (displays.empty()) return std::nullopt;
    const double primaryHeight = displays.front().frame.size.height;
    const Point centre{window.frame.midX(), window.frame.midY()};
    for (const auto& d : displays)
        if (flippedAbout(d.frame, primaryHeight).contains(centre)) return d;
    return std::nullopt;
}

Rect RecordingCoordinator::calculateCaptureBounds(const CaptureTarget& target, const std::vector<DisplayInfo>& displays) {
    if (std::holds_alternative<CaptureDisplay>(target.value())) {
        // Two monitors of one size are common: only the identifier tells them apart.
        if (const auto match = displayOf(target, displays)) return match->frame;
        return {{0, 0}, {static_cast<double>(target.width()), static_cast<double>(target.height())}};
    }
    if (const auto* region = std::get_if<CaptureTarget::Region>(&target.value())) return region->rect;
    // A window's frame has its origin at the primary display's top-left corner, y down, whichever
    // display it is on: one flip about the primary's height gives global points.
    const Rect& frame = std::get<CaptureWindow>(target.value()).frame;
    const double primaryHeight = displays.empty() ? 0 : displays.front().frame.size.height;
    const Rect bounds = flippedAbout(frame, primaryHeight);
    Log::recording().debug("Window bounds: frame=%s, primaryHeight=%f, originY=%f", rectText(frame), primaryHeight,
                           bounds.origin.y);
    return bounds;
}

// MARK: - State

void RecordingCoordinator::stopClockNow() { m_clock->stop(m_sources.hostNow()); }

void RecordingCoordinator::setCaptureSession(std::shared_ptr<RecordingSession> session, bool paused) {
    std::lock_guard lock(m_captureState->lock);
    m_captureState->session = std::move(session);
    m_captureState->isPaused = paused;
}

void RecordingCoordinator::setCapturePaused(bool paused) {
    std::lock_guard lock(m_captureState->lock);
    m_captureState->isPaused = paused;
}

void RecordingCoordinator::setCurrentSession(std::shared_ptr<RecordingSession> session) {
    if (m_currentSession == session) return;
    m_currentSession = std::move(session);
    emit currentSessionChanged();
}

void RecordingCoordinator::setRecording(bool value) {
    if (m_isRecording == value) return;
    m_isRecording = value;
    emit isRecordingChanged(value);
}

void RecordingCoordinator::setPaused(bool value) {
    if (m_isPaused == value) return;
    m_isPaused = value;
    emit isPausedChanged(value);
}

void RecordingCoordinator::setCameraRecording(bool value) {
    if (m_isCameraRecording == value) return;
    m_isCameraRecording = value;
    emit isCameraRecordingChanged(value);
}

void RecordingCoordinator::setCameraHiddenFlag(bool value) {
    if (m_isCameraHidden == value) return;
    m_isCameraHidden = value;
    emit isCameraHiddenChanged(value);
}

void RecordingCoordinator::setStartingCamera(bool value) {
    if (m_isStartingCamera == value) return;
    m_isStartingCamera = value;
    emit isStartingCameraChanged(value);
}

void RecordingCoordinator::setOffToggles(std::set<RecordingToggle> toggles) {
    if (m_offToggles == toggles) return;
    m_offToggles = std::move(toggles);
    emit offTogglesChanged();
}

}  // namespace vorlane
