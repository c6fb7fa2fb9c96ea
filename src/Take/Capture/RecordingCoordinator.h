#pragma once

#include "Take/Capture/CaptureConfiguration.h"
#include "Take/Capture/RecordingError.h"
#include "Take/Capture/TakeSources.h"
#include "Core/PixelBuffer.h"
#include "Take/Recording/RecordingClock.h"
#include "Take/Recording/RecordingSession.h"
#include "Models/CaptureTarget.h"
#include "Models/MouseRecording.h"
#include "Project/BackgroundStyle.h"
#include "Project/FinishedTake.h"
#include "Timeline/RecordingSpan.h"

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorlane {

// The application state a take reports to. The application's own state object implements it; tests
// give a fake.
class RecordingAppState {
public:
    virtual ~RecordingAppState() = default;
    // True from the start of a take until its files are finished (or the start failed): leaving the
    // editor is blocked meanwhile.
    virtual void setTakeInProgress(bool inProgress) = 0;
    // The application's stop of the current take, the same as the user's.
    virtual void stopRecording() = 0;
};

// Runs one take from start to stop on the main thread: the event recorder, the microphone, the camera
// and last the screen capture are started in that order, each awaited, and a stop asked for meanwhile
// is looked at after every wait (before the screen capture runs it undoes the start; after, the stop
// finishes the take). While the take runs it publishes the recorded duration, the pause, a small
// picture of the screen, the warnings about optional inputs and the switch state; switching an input
// off or hiding the camera stops nothing, it only records a span of recorded time. The stop ends every
// source in order and hands on what the take left as one FinishedTake.
//
// A source other than the screen that is refused or fails becomes a warning and the take goes on. A
// screen capture that ends by itself ends the take, which is then finished like one the user stopped.
//
// Main thread only, except the screen-frame callback, which reads the session and the pause under
// the capture state lock and hands a picture, already scaled to the preview's size, to the main thread.
class RecordingCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(double currentDuration READ currentDuration NOTIFY currentDurationChanged)
    Q_PROPERTY(bool isCameraRecording READ isCameraRecording NOTIFY isCameraRecordingChanged)
    Q_PROPERTY(bool isCameraHidden READ isCameraHidden NOTIFY isCameraHiddenChanged)
    Q_PROPERTY(bool isStartingCamera READ isStartingCamera NOTIFY isStartingCameraChanged)

public:
    static constexpr int kPreviewEveryNthFrame = 10;
    static constexpr int kDurationIntervalMs = 100;

    explicit RecordingCoordinator(QObject* parent = nullptr);
    explicit RecordingCoordinator(TakeSources sources, QObject* parent = nullptr);
    ~RecordingCoordinator() override;

    // Called when the screen capture stopped by itself; without it the coordinator stops the take.
    std::function<void()> onUnexpectedStop;
    // Reports the take's activity to the application state and routes an unexpected stop through its
    // stop. Sets onUnexpectedStop. The state outlives the coordinator.
    void reportTo(RecordingAppState* appState);

    // Returns once the screen capture runs. Throws RecordingError(alreadyRecording) while a take
    // exists, the screen capture's own error, or Cancelled (Core/Async/Cancelled.h) when a stop came first.
    // The devices: none for the default one. The background style is the one chosen for the take;
    // the take itself records no background, and only keeps it (backgroundStyle()).
    QCoro::Task<void> startRecording(CaptureTarget target, BackgroundStyle backgroundStyle, int frameRate,
                                     bool isSystemAudioEnabled,
                                     bool isMicrophoneEnabled, std::optional<AudioInputDevice> microphoneDevice,
                                     bool isWebcamEnabled, std::optional<CameraDeviceInfo> webcamDevice);
    // What the take left; none without a take or for a start undone at its microphone or camera
    // step. Its screen video is none when none was finished (its other files and recorded input are
    // there all the same). Any number of calls get the first one's result, until the next start.
    QCoro::Task<std::optional<FinishedTake>> stopRecording();
    void pauseRecording();
    void resumeRecording();

    // Switches an input off (or on again): only a span is recorded. An input the take does not
    // record (see records) is left alone.
    void setToggle(RecordingToggle toggle, bool off);
    // Whether the running take records this input: the cursor always; system sound when the screen
    // capture takes it; the microphone while its recorder runs (not when it was left out or failed
    // at the start). False without a take.
    bool records(RecordingToggle toggle) const;
    void setCameraHidden(bool hidden);
    // Starts the camera in the middle of a take that has none.
    QCoro::Task<void> turnOnCamera(std::optional<CameraDeviceInfo> device);

    // The size the screen picture is shown at, in pixels: pictures are scaled down to fit in it
    // (never up) on the capture thread, so the main thread never touches a full frame.
    void setPreviewSize(int width, int height);

    // Published state.
    std::shared_ptr<RecordingSession> currentSession() const { return m_currentSession; }
    bool isRecording() const { return m_isRecording; }
    bool isPaused() const { return m_isPaused; }
    double currentDuration() const { return m_currentDuration; }
    PixelBufferRef previewImage() const { return m_previewImage; }
    PixelBufferRef webcamPreviewImage() const { return m_webcamPreviewImage; }
    const std::optional<std::string>& optionalInputWarning() const { return m_optionalInputWarning; }
    bool isCameraRecording() const { return m_isCameraRecording; }
    bool isCameraHidden() const { return m_isCameraHidden; }
    bool isStartingCamera() const { return m_isStartingCamera; }
    const std::set<RecordingToggle>& offToggles() const { return m_offToggles; }

    // The take in progress.
    const SpanLog& cameraVisibility() const { return m_cameraVisibility; }
    const std::map<RecordingToggle, SpanLog>& toggleLogs() const { return m_toggleLogs; }
    Rect captureBounds() const { return m_captureBounds; }
    const BackgroundStyle& backgroundStyle() const { return m_backgroundStyle; }
    const std::optional<CaptureConfiguration>& captureConfiguration() const { return m_captureConfiguration; }
    std::shared_ptr<RecordingClock> clock() const { return m_clock; }

    // The take's rectangle in global points, bottom-left origin of the primary display, for the
    // event recorder. A display is found by its identifier; a window by the display holding its centre.
    static Rect calculateCaptureBounds(const CaptureTarget& target, const std::vector<DisplayInfo>& displays);
    // The display a target lies on, if it is among `displays`.
    static std::optional<DisplayInfo> displayOf(const CaptureTarget& target, const std::vector<DisplayInfo>& displays);

    // Recorded seconds of the take now; 0 before the first screen frame, standing still in a pause.
    double recordedTimeNow() const;
    // Refreshes currentDuration and, after the first screen frame, the start date (the duration timer's tick).
    void updateDuration();

signals:
    void currentSessionChanged();
    void isRecordingChanged(bool);
    void isPausedChanged(bool);
    void currentDurationChanged(double);
    void previewImageChanged();
    void webcamPreviewImageChanged();
    void optionalInputWarningChanged();
    void isCameraRecordingChanged(bool);
    void isCameraHiddenChanged(bool);
    void isStartingCameraChanged(bool);
    void offTogglesChanged();

private:
    // What the capture thread shares with the main thread; kept alive by the frame callback.
    struct CaptureState {
        std::mutex lock;   // the capture state lock: guards every field below
        std::shared_ptr<RecordingSession> session;
        bool isPaused = false;
        bool alive = true;
        bool previewPending = false;
        int previewWidth = 480;
        int previewHeight = 270;
        std::shared_ptr<PixelBufferPool> previewPool;
    };

    // Stops waiting for the running start to end; resumed from the event loop in the order they came.
    class Waiters {
    public:
        struct Awaiter {
            Waiters& list;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { list.m_handles.push_back(handle); }
            void await_resume() const noexcept {}
        };
        Awaiter wait() { return Awaiter{*this}; }
        void resumeAll(QObject* context);

    private:
        std::vector<std::coroutine_handle<>> m_handles;
    };

    QCoro::Task<void> startMicrophone(std::optional<AudioInputDevice> device, std::filesystem::path output);
    QCoro::Task<void> startWebcam(std::optional<CameraDeviceInfo> device, std::filesystem::path output);
    QCoro::Task<void> cleanUp(std::exception_ptr error);
    QCoro::Task<std::optional<FinishedTake>> runStop(std::shared_ptr<RecordingSession> session);
    QCoro::Task<FinishedTake> finishRecording(std::shared_ptr<RecordingSession> session);
    QCoro::Task<void> handleCaptureStopped(TakeScreenCapture* manager, std::exception_ptr error);
    void endStart();
    void reportInputWarning(const std::string& message);
    void stopClockNow();
    void setCurrentSession(std::shared_ptr<RecordingSession> session);
    void setRecording(bool value);
    void setPaused(bool value);
    void setCameraRecording(bool value);
    void setCameraHiddenFlag(bool value);
    void setStartingCamera(bool value);
    void setOffToggles(std::set<RecordingToggle> toggles);
    void setCaptureSession(std::shared_ptr<RecordingSession> session, bool paused);
    void setCapturePaused(bool paused);
    void installScreenCallbacks(TakeScreenCapture& capture);
    static void handleFrame(const std::shared_ptr<CaptureState>& state, QObject* context,
                            std::function<void(PixelBufferRef)> deliver, const CapturedFrame& frame);

    TakeSources m_sources;
    RecordingAppState* m_appState = nullptr;

    std::shared_ptr<RecordingSession> m_currentSession;
    bool m_isRecording = false;
    bool m_isPaused = false;
    double m_currentDuration = 0;
    PixelBufferRef m_previewImage;
    PixelBufferRef m_webcamPreviewImage;
    std::optional<std::string> m_optionalInputWarning;
    bool m_isCameraRecording = false;
    bool m_isCameraHidden = false;
    bool m_isStartingCamera = false;
    SpanLog m_cameraVisibility;
    std::set<RecordingToggle> m_offToggles;
    std::map<RecordingToggle, SpanLog> m_toggleLogs;

    std::shared_ptr<TakeScreenCapture> m_captureManager;
    std::shared_ptr<TakeEventRecorder> m_mouseDataRecorder;
    std::shared_ptr<TakeMicrophone> m_microphoneRecorder;
    std::shared_ptr<TakeCamera> m_webcamRecorder;
    std::shared_ptr<RecordingClock> m_clock;

    // The one stop of the take: running, or finished with its result (the finished take). Reset by
    // the next start, and only there.
    bool m_stopStarted = false;
    std::optional<std::optional<FinishedTake>> m_stopResult;
    Waiters m_stopWaiters;

    bool m_isStartingRecording = false;
    bool m_stopRequestedDuringStart = false;
    Waiters m_startWaiters;
    bool m_hasReportedUnexpectedStop = false;
    QTimer m_durationTimer;
    std::optional<CaptureConfiguration> m_captureConfiguration;
    std::optional<CaptureTarget> m_captureTarget;
    BackgroundStyle m_backgroundStyle;
    Rect m_captureBounds;

    // The clocks at the take's first screen frame (see updateDuration), handed on in its FinishedTake.
    std::optional<std::chrono::system_clock::time_point> m_recordingStartDate;
    int64_t m_processTimeStartMs = 0;

    std::shared_ptr<CaptureState> m_captureState = std::make_shared<CaptureState>();
};

}  // namespace vorlane
