#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "Core/PixelBuffer.h"
#include "Models/CaptureTarget.h"
#include "Project/FinishedTake.h"
#include "Project/RenderSettings.h"
#include "Timeline/RecordingSpan.h"
#endif

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorlane {

class CaptureSettings;
class NavigationState;
class RecordingAppState;
class RecordingCoordinator;

// The state of the current take, and the results of the last one until they become a project or
// are discarded. The only owner of a RecordingCoordinator: one per take, built from the capture
// preferences, kept from the start until the take is finished, its published values mirrored here
// for the recording controls. However many callers ask at once, a take is stopped exactly once and
// every caller gets the same screen video.
//
// Main thread.
class RecordingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(double recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
    Q_PROPERTY(bool isCameraRecording READ isCameraRecording NOTIFY isCameraRecordingChanged)
    Q_PROPERTY(bool isCameraHidden READ isCameraHidden NOTIFY isCameraHiddenChanged)
    Q_PROPERTY(bool isStartingCamera READ isStartingCamera NOTIFY isStartingCameraChanged)

public:
    // idle: no take; starting: a coordinator, not yet recording; recording and paused: the take
    // runs; stopping: its one stop runs.
    enum class Phase { idle, starting, recording, paused, stopping };

    using MakeCoordinator = std::function<std::unique_ptr<RecordingCoordinator>()>;
    // Removes one file of a discarded take; throws when it cannot.
    using RemoveFile = std::function<void(const std::filesystem::path&)>;

    // `makeCoordinator` builds the coordinator of each take (the desktop's by default).
    explicit RecordingState(MakeCoordinator makeCoordinator = {}, QObject* parent = nullptr);
    ~RecordingState() override;

    // The capture preferences and where start problems are reported; both held weakly.
    void setCaptureSettings(CaptureSettings* settings) { m_captureSettings = settings; }
    void setNavigationState(NavigationState* navigation) { m_navigationState = navigation; }

    // Starts a take of the chosen target with the stored preferences. Without capture settings it
    // does nothing; without a target it says "Please select a capture source first" in the
    // navigation state. A microphone or camera whose stored device is not connected is left out of
    // the take with a warning. Throws RecordingError(alreadyRecording) while a take or its stop is in
    // progress, the coordinator's start error, or Cancelled when the take was stopped
    // while it started (the stop then finishes it). `appState` hears the take's activity and its
    // unexpected stop; it outlives the take.
    QCoro::Task<void> startRecording(RecordingAppState* appState);
    // The screen video of the take; none without a take or when none was finished. Concurrent calls
    // wait for the one stop and get its result.
    QCoro::Task<std::optional<std::filesystem::path>> stopRecording();
    void togglePause();
    // Starts the chosen camera in the running take.
    QCoro::Task<void> turnOnCamera();
    // Removes the last take's screen video, microphone, system-audio and camera files (each failure
    // ignored) and forgets them with the recorded input and spans; the start date, host-clock start,
    // camera timing, target and format stay.
    void discardLastTake(const RemoveFile& remove = moveToTrash);
    // A restart whose new take could not start hands the take before it back: its screen video
    // becomes the last recording again (its other files and recorded input are still the last ones).
    void restoreFinishedTake(const std::filesystem::path& screenVideo);
    // The last take became a project: its recorded input, media files, camera timing and target
    // are let go (so nothing of it reaches the next take's project). The screen video, the spans,
    // the start date and the host-clock start stay.
    void releaseLastTakeResults();
    // Moves a file into the desktop's Trash; throws when it cannot.
    static void moveToTrash(const std::filesystem::path& file);

    Phase phase() const;
    // A take exists: starting, running or being stopped.
    bool hasTake() const { return m_coordinator != nullptr || m_stopTask != nullptr; }
    // Counts finished takes: a stop's callers tell by it which take their result belongs to.
    uint64_t finishedTakeCount() const { return m_finishedTakes; }

    bool isRecording() const { return m_isRecording; }
    bool isPaused() const { return m_isPaused; }
    double recordingDuration() const { return m_recordingDuration; }
    const std::optional<std::filesystem::path>& lastRecordingURL() const { return m_lastRecordingURL; }
    const PixelBufferRef& previewImage() const { return m_previewImage; }
    const PixelBufferRef& webcamPreviewImage() const { return m_webcamPreviewImage; }
    // Why an optional input is missing while the screen goes on; several on separate lines.
    const std::optional<std::string>& optionalInputWarning() const { return m_optionalInputWarning; }
    // The take's sources report here; the studio window's "Dismiss" sets none.
    void setOptionalInputWarning(std::optional<std::string> warning);
    bool isCameraRecording() const { return m_isCameraRecording; }
    bool isCameraHidden() const { return m_isCameraHidden; }
    bool isStartingCamera() const { return m_isStartingCamera; }
    const std::set<RecordingToggle>& offToggles() const { return m_offToggles; }

    // What the last finished take left (kept through the next start until that take finishes); none
    // before the first or after a stop that finished no take.
    const std::optional<FinishedTake>& lastTake() const { return m_lastTake; }
    // What the last take was asked for.
    const std::optional<CaptureTarget>& lastCaptureTarget() const { return m_lastCaptureTarget; }
    ProjectVideoFormat lastProjectFormat() const { return m_lastProjectFormat; }
    // The frame rate the last take was asked to capture at (frames per second; 0 before any take).
    int lastRequestedFrameRate() const { return m_lastRequestedFrameRate; }

    // The take in progress, for the recording bar's switches and camera hiding; none when idle or
    // stopping after its finish.
    RecordingCoordinator* recordingCoordinator() const { return m_coordinator.get(); }

    static constexpr const char* kMicrophoneUnavailable =
        "The selected microphone is unavailable. The screen recording continues.";
    static constexpr const char* kCameraUnavailable = "The selected camera is unavailable. The screen recording continues.";

signals:
    void isRecordingChanged(bool recording);
    void isPausedChanged(bool paused);
    void recordingDurationChanged(double seconds);
    void lastRecordingURLChanged();
    void previewImageChanged();
    void webcamPreviewImageChanged();
    void optionalInputWarningChanged();
    void isCameraRecordingChanged(bool recording);
    void isCameraHiddenChanged(bool hidden);
    void isStartingCameraChanged(bool starting);
    void offTogglesChanged();
    // The take's phase may have changed (a coordinator came or went, a stop began or ended).
    void phaseChanged();
    // After any of the above.
    void changed();

private:
    // The one stop of a take: its result once finished, and the callers waiting for it.
    struct StopTask {
        std::optional<std::optional<std::filesystem::path>> result;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct StopAwaiter {
        std::shared_ptr<StopTask> task;
        bool await_ready() const noexcept { return task->result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { task->waiters.push_back(handle); }
        std::optional<std::filesystem::path> await_resume() const { return *task->result; }
    };

    QCoro::Task<std::optional<std::filesystem::path>> finishTake(RecordingCoordinator* coordinator);
    void subscribeMirrors();
    void clearMirrors();
    void dropCoordinator();
    void resetAfterFailedStart(RecordingCoordinator* coordinator);

    void setRecording(bool value);
    void setPaused(bool value);
    void setRecordingDuration(double seconds);
    void setLastRecordingURL(std::optional<std::filesystem::path> url);
    void setPreviewImage(PixelBufferRef image);
    void setWebcamPreviewImage(PixelBufferRef image);
    void setCameraRecording(bool value);
    void setCameraHidden(bool value);
    void setStartingCamera(bool value);
    void setOffToggles(std::set<RecordingToggle> toggles);
    void notifyPhase();

    MakeCoordinator m_makeCoordinator;

    bool m_isRecording = false;
    bool m_isPaused = false;
    double m_recordingDuration = 0;
    std::optional<std::filesystem::path> m_lastRecordingURL;
    PixelBufferRef m_previewImage;
    PixelBufferRef m_webcamPreviewImage;
    std::optional<std::string> m_optionalInputWarning;
    bool m_isCameraRecording = false;
    bool m_isCameraHidden = false;
    bool m_isStartingCamera = false;
    std::set<RecordingToggle> m_offToggles;

    std::optional<FinishedTake> m_lastTake;
    std::optional<CaptureTarget> m_lastCaptureTarget;
    ProjectVideoFormat m_lastProjectFormat = ProjectVideoFormat::studio;
    int m_lastRequestedFrameRate = 0;

    std::unique_ptr<RecordingCoordinator> m_coordinator;
    std::vector<QMetaObject::Connection> m_mirrors;
    std::shared_ptr<StopTask> m_stopTask;
    uint64_t m_finishedTakes = 0;
    QPointer<CaptureSettings> m_captureSettings;
    QPointer<NavigationState> m_navigationState;
};

}  // namespace vorlane
