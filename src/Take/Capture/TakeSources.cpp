#include "Take/Capture/TakeSources.h"

#include "Core/Async/BackgroundWork.h"
#include "Take/Capture/MicrophoneRecorder.h"
#include "Take/Capture/PermissionsManager.h"
#include "Take/Capture/ScreenCaptureManager.h"
#include "Take/Recording/MouseDataRecorder.h"
#include "Take/Tracking/AccessibilityInspector.h"
#include "Platform/DisplaySession.h"
#include "Platform/Log.h"
#include "Platform/Wayland/WaylandInputMonitor.h"

#include <mutex>

namespace vorlane {

namespace {

// A callback the recorder calls on its own threads, forwarded to the adapter's while the adapter
// lives: the recorder can outlive the adapter by the blocking step that still holds it.
template <class Arg> class Relay {
public:
    explicit Relay(std::function<void(Arg)>* target) : m_state(std::make_shared<State>()) { m_state->target = target; }
    std::function<void(Arg)> forwarder() const {
        return [state = m_state](Arg value) {
            std::lock_guard lock(state->mutex);
            if (state->target && *state->target) (*state->target)(value);
        };
    }
    void cut() {
        std::lock_guard lock(m_state->mutex);
        m_state->target = nullptr;
    }

private:
    struct State {
        std::mutex mutex;
        std::function<void(Arg)>* target = nullptr;
    };
    std::shared_ptr<State> m_state;
};

// On Wayland the take's input monitor, shared by the event recorder that owns it and the screen
// capture whose stream tells where the pointer is. One take at a time.
struct WaylandPointerLink {
    std::mutex mutex;
    std::shared_ptr<WaylandInputMonitor> monitor;
    std::shared_ptr<WaylandInputMonitor> current() {
        std::lock_guard lock(mutex);
        return monitor;
    }
};

MouseDataRecorder::Services waylandServices(const std::shared_ptr<WaylandInputMonitor>& monitor,
                                            AtspiAccessibility* accessibility) {
    MouseDataRecorder::Services services;
    services.input = monitor;
    if (accessibility) services.accessibilityInspector = std::make_shared<AccessibilityInspector>(*accessibility);
    return services;
}

class DesktopEventRecorder final : public TakeEventRecorder {
public:
    explicit DesktopEventRecorder(AtspiAccessibility* accessibility)
        : m_recorder(std::make_unique<MouseDataRecorder>(accessibility)) {}
    DesktopEventRecorder(std::shared_ptr<WaylandPointerLink> link, std::shared_ptr<WaylandInputMonitor> monitor,
                         AtspiAccessibility* accessibility)
        : m_link(std::move(link)), m_monitor(monitor),
          m_recorder(std::make_unique<MouseDataRecorder>(waylandServices(monitor, accessibility))) {
        std::lock_guard lock(m_link->mutex);
        m_link->monitor = std::move(monitor);
    }
    ~DesktopEventRecorder() override {
        m_recorder.reset();
        if (!m_link) return;
        std::lock_guard lock(m_link->mutex);
        if (m_link->monitor == m_monitor) m_link->monitor.reset();
    }
    void start(const Rect& screenBounds, double scaleFactor, int frameRate, std::shared_ptr<RecordingClock> clock) override {
        if (m_monitor) m_monitor->setCaptureArea(screenBounds);
        m_recorder->startRecording(screenBounds, scaleFactor, frameRate, std::move(clock));
    }
    void pause() override { m_recorder->pauseRecording(); }
    void resume() override { m_recorder->resumeRecording(); }
    MouseRecording stop() override { return m_recorder->stopRecording(); }

private:
    std::shared_ptr<WaylandPointerLink> m_link;
    std::shared_ptr<WaylandInputMonitor> m_monitor;
    std::unique_ptr<MouseDataRecorder> m_recorder;
};

// The recorders' blocking steps run on the thread pool; each holds the recorder and the clock until
// it has returned, so the adapter may go first.
// Runs one step of a source off the main thread, after any step of it still running: a stop waits
// for a start that has not returned yet. Callers name the task before awaiting it (see inBackground).
template <class Step> auto inOrder(const std::shared_ptr<std::mutex>& steps, Step step) {
    return inBackground([steps, step = std::move(step)] {
        std::lock_guard lock(*steps);
        return step();
    });
}

class DesktopMicrophone final : public TakeMicrophone {
public:
    DesktopMicrophone() { m_recorder->onFailure = m_failure.forwarder(); }
    ~DesktopMicrophone() override { m_failure.cut(); }

    QCoro::Task<void> start(std::filesystem::path file, std::optional<AudioInputDevice> device,
                            std::shared_ptr<RecordingClock> clock) override {
        auto task = inOrder(m_steps, [recorder = m_recorder, file, device, clock] {
            recorder->startRecording(file, device, *clock);
        });
        co_await task;
    }
    QCoro::Task<std::optional<std::filesystem::path>> stop() override {
        auto task = inOrder(m_steps, [recorder = m_recorder] { return recorder->stopRecording(); });
        co_return co_await task;
    }

private:
    Relay<const std::string&> m_failure{&onFailure};
    std::shared_ptr<MicrophoneRecorder> m_recorder = std::make_shared<MicrophoneRecorder>();
    std::shared_ptr<std::mutex> m_steps = std::make_shared<std::mutex>();   // a stop waits for a running start
};

class DesktopCamera final : public TakeCamera {
public:
    DesktopCamera() {
        m_recorder->onPreview = m_preview.forwarder();
        m_recorder->onFailure = m_failure.forwarder();
    }
    ~DesktopCamera() override {
        m_preview.cut();
        m_failure.cut();
    }

    QCoro::Task<void> start(std::optional<CameraDeviceInfo> device, std::filesystem::path file,
                            std::shared_ptr<RecordingClock> clock) override {
        m_clock = clock;
        auto task = inOrder(m_steps, [recorder = m_recorder, device, file, clock] {
            recorder->start(device, file, clock.get());
        });
        co_await task;
    }
    QCoro::Task<std::optional<WebcamRecordingResult>> stop() override {
        auto task = inOrder(m_steps, [recorder = m_recorder, clock = m_clock] { return recorder->stopRecording(); });
        co_return co_await task;
    }

private:
    Relay<const PixelBufferRef&> m_preview{&onPreview};
    Relay<const std::string&> m_failure{&onFailure};
    std::shared_ptr<WebcamRecorder> m_recorder = std::make_shared<WebcamRecorder>();
    std::shared_ptr<std::mutex> m_steps = std::make_shared<std::mutex>();
    std::shared_ptr<RecordingClock> m_clock;
};

class DesktopScreenCapture final : public TakeScreenCapture, private ScreenCaptureDelegate {
public:
    DesktopScreenCapture(std::shared_ptr<WaylandPointerLink> link, UserDefaults* codecCalibration) {
        m_manager->codecCalibration = codecCalibration;
        // The stream's pointer goes to the take's Wayland input monitor (never called on X11).
        m_manager->onCursorSample = [link](const StreamCursorSample& sample) {
            if (auto monitor = link->current()) monitor->followCursor(sample);
        };
        m_manager->onCursorMode = [link](bool metadata) {
            if (auto monitor = link->current()) monitor->setCursorMetadata(metadata);
        };
        m_manager->delegate = this;
        m_manager->onInputWarning = [this](const std::string& message) {
            if (onInputWarning) onInputWarning(message);
        };
    }
    ~DesktopScreenCapture() override {
        // Stops a capture still running and joins its threads before the callbacks go.
        std::lock_guard lock(*m_steps);
        m_manager->stopRecording();
        m_manager->delegate = nullptr;
        m_manager->onInputWarning = nullptr;
        m_manager->onCursorSample = nullptr;
        m_manager->onCursorMode = nullptr;
    }

    QCoro::Task<void> start(CaptureTarget target, CaptureConfiguration configuration, std::filesystem::path outputURL,
                            std::shared_ptr<RecordingClock> clock) override {
        m_clock = clock;
        auto task = inOrder(m_steps, [manager = m_manager, target, configuration, outputURL, clock] {
            manager->startRecording(target, configuration, outputURL, *clock);
        });
        co_await task;
    }
    QCoro::Task<std::optional<CFRRecordingResult>> stop() override {
        auto task = inOrder(m_steps, [manager = m_manager, clock = m_clock] { return manager->stopRecording(); });
        co_return co_await task;
    }

private:
    void captureManagerDidOutputVideoFrame(ScreenCaptureManager&, const CapturedFrame& frame) override {
        if (onFrame) onFrame(frame);
    }
    void captureManagerDidStopWithError(ScreenCaptureManager&, std::exception_ptr error) override {
        if (onStopped) onStopped(error);
    }
    void captureManagerDidFinishRecordingTo(ScreenCaptureManager&, const std::filesystem::path& url) override {
        if (onFinished) onFinished(url);
    }

    std::shared_ptr<ScreenCaptureManager> m_manager = std::make_shared<ScreenCaptureManager>();
    std::shared_ptr<std::mutex> m_steps = std::make_shared<std::mutex>();
    std::shared_ptr<RecordingClock> m_clock;
};

}  // namespace

TakeSources TakeSources::desktop() { return desktop(Desktop{}); }

TakeSources TakeSources::desktop(Desktop given) {
    TakeSources sources;
    auto link = std::make_shared<WaylandPointerLink>();
    sources.makeEventRecorder = [link, given]() -> std::unique_ptr<TakeEventRecorder> {
        if (currentDisplaySession() == DisplaySession::wayland)
            return std::make_unique<DesktopEventRecorder>(link, std::make_shared<WaylandInputMonitor>(), given.accessibility);
        return std::make_unique<DesktopEventRecorder>(given.accessibility);
    };
    sources.makeMicrophone = [] { return std::make_unique<DesktopMicrophone>(); };
    sources.makeCamera = [] { return std::make_unique<DesktopCamera>(); };
    sources.makeScreenCapture = [link, given] { return std::make_unique<DesktopScreenCapture>(link, given.codecCalibration); };
    sources.authorize = [](CaptureMediaKind kind) -> QCoro::Task<bool> {
        // Cameras have no access store on Linux: a device that cannot be opened fails its start instead.
        if (kind == CaptureMediaKind::video) co_return true;
        // The sound server decides; it is asked off the main thread. Only a refusal counts as one.
        auto work = [] { return PermissionsManager::Probes::desktop().microphoneAccess(); };
        auto task = inBackground(std::move(work));
        const auto access = co_await task;
        co_return access != PermissionsManager::MicrophoneAccess::denied &&
            access != PermissionsManager::MicrophoneAccess::restricted;
    };
    sources.displays = []() -> std::vector<DisplayInfo> {
        try {
            return X11ScreenInventory().displays();
        } catch (const std::exception& e) {
            Log::recording().error("The displays could not be listed: %s", e.what());
            return {};
        }
    };
    sources.hostNow = &HostTime::now;
    sources.wallNow = [] { return std::chrono::system_clock::now(); };
    return sources;
}

}  // namespace vorlane
