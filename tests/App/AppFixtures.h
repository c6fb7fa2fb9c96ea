#pragma once

// The application state with fakes where the machine or a later part of the program would be: take
// sources whose steps the test can step into, the displays and windows of the desktop, the capture
// flow, and an editor session over the editor model's fakes.

#include "App/State/AppState.h"
#include "Platform/UserDefaults.h"
#include "Project/CoroutineTestSupport.h"
#include "Take/Capture/RecordingCoordinator.h"
#include "Take/Recording/RecordingSession.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorSession.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorlane::apptest {

using namespace std::chrono_literals;
using Path = std::filesystem::path;

// The widgets' application (offscreen in ctest), made once for the test program.
inline QApplication& application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void drainEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the event loop until `done` holds (at most `limit`).
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

template <class T> testsupport::TaskResult<T> runTask(QCoro::Task<T> task) {
    application();
    auto result = testsupport::runTask(std::move(task));
    drainEvents();
    return result;
}

// A task started now and left running; its outcome is read once the event loop has finished it.
template <class T> struct Running {
    std::shared_ptr<testsupport::TaskResult<T>> result = std::make_shared<testsupport::TaskResult<T>>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    bool finish() { return runUntil([this] { return *done; }); }
};
template <class T> Running<T> startTask(QCoro::Task<T> task) {
    Running<T> running;
    [](QCoro::Task<T> task, Running<T> r) -> QCoro::Task<void> {
        *r.result = co_await testsupport::catching(std::move(task));
        *r.done = true;
    }(std::move(task), running);
    return running;
}

inline void writeSmallFile(const Path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "take";
}

// The sources of every take: each start and stop is a step the test can step into ("screen start",
// "screen stop", …), then a short wait as a real source would take. The stops write small files
// where the take's files go.
struct FakeTake {
    std::vector<std::string> events;
    std::map<std::string, std::function<void()>> during;
    std::exception_ptr screenStartFailure;
    bool screenFinishesVideo = true;
    bool microphoneFinishesFile = true;
    bool screenFinishesSystemAudio = true;           // a small text as the system sound's file
    int screenStops = 0;
    std::optional<std::string> microphoneWarning;   // reported while the microphone starts
    std::optional<Path> screenVideo;                 // copied as the screen's file; else a small text
    std::optional<MouseRecording> input;             // what the event recorder hands over; else nothing
    TakeScreenCapture* screen = nullptr;             // the running take's
    Rect lastScreenBounds;
    std::vector<DisplayInfo> displays;               // what the take sees; one 1920×1080 display when empty

    void step(const std::string& name) {
        events.push_back(name);
        if (auto it = during.find(name); it != during.end() && it->second) it->second();
    }
    int count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }
    bool happened(const std::string& name) const { return count(name) > 0; }

    struct Events final : TakeEventRecorder {
        FakeTake& take;
        explicit Events(FakeTake& t) : take(t) {}
        void start(const Rect& bounds, double, int, std::shared_ptr<RecordingClock>) override {
            take.lastScreenBounds = bounds;
            take.step("events start");
        }
        void pause() override { take.step("events pause"); }
        void resume() override { take.step("events resume"); }
        MouseRecording stop() override {
            take.step("events stop");
            MouseRecording recording = take.input.value_or(MouseRecording{});
            recording.screenBounds = take.lastScreenBounds;
            return recording;
        }
    };
    struct Microphone final : TakeMicrophone {
        FakeTake& take;
        Path file;
        explicit Microphone(FakeTake& t) : take(t) {}
        QCoro::Task<void> start(Path f, std::optional<AudioInputDevice>, std::shared_ptr<RecordingClock>) override {
            file = f;
            take.step("microphone start");
            if (take.microphoneWarning && onFailure) onFailure(*take.microphoneWarning);
            co_await QCoro::sleepFor(1ms);
        }
        QCoro::Task<std::optional<Path>> stop() override {
            take.step("microphone stop");
            co_await QCoro::sleepFor(1ms);
            if (!take.microphoneFinishesFile) co_return std::nullopt;
            writeSmallFile(file);
            co_return file;
        }
    };
    struct Camera final : TakeCamera {
        FakeTake& take;
        Path file;
        explicit Camera(FakeTake& t) : take(t) {}
        QCoro::Task<void> start(std::optional<CameraDeviceInfo>, Path f, std::shared_ptr<RecordingClock>) override {
            file = f;
            take.step("camera start");
            co_await QCoro::sleepFor(1ms);
        }
        QCoro::Task<std::optional<WebcamRecordingResult>> stop() override {
            take.step("camera stop");
            co_await QCoro::sleepFor(1ms);
            writeSmallFile(file);
            co_return WebcamRecordingResult{file, 0.25, 1.5};
        }
    };
    struct Screen final : TakeScreenCapture {
        FakeTake& take;
        Path url;
        explicit Screen(FakeTake& t) : take(t) { take.screen = this; }
        ~Screen() override {
            if (take.screen == this) take.screen = nullptr;
        }
        QCoro::Task<void> start(CaptureTarget, CaptureConfiguration, Path u, std::shared_ptr<RecordingClock> clock) override {
            url = u;
            take.step("screen start");
            co_await QCoro::sleepFor(1ms);
            if (take.screenStartFailure) std::rethrow_exception(take.screenStartFailure);
            clock->start(HostTime::now());   // the first screen frame
        }
        QCoro::Task<std::optional<CFRRecordingResult>> stop() override {
            ++take.screenStops;
            take.step("screen stop");
            co_await QCoro::sleepFor(1ms);
            if (!take.screenFinishesVideo) co_return std::nullopt;
            const Path system = RecordingSession::siblingFile(url, "system.m4a");
            if (take.screenVideo) {
                std::filesystem::create_directories(url.parent_path());
                std::filesystem::copy_file(*take.screenVideo, url, std::filesystem::copy_options::overwrite_existing);
            } else {
                writeSmallFile(url);
            }
            if (!take.screenFinishesSystemAudio) co_return CFRRecordingResult{url, std::nullopt};
            writeSmallFile(system);
            co_return CFRRecordingResult{url, system};
        }
    };

    TakeSources sources() {
        TakeSources s;
        s.makeEventRecorder = [this] { return std::make_unique<Events>(*this); };
        s.makeMicrophone = [this] { return std::make_unique<Microphone>(*this); };
        s.makeCamera = [this] { return std::make_unique<Camera>(*this); };
        s.makeScreenCapture = [this] { return std::make_unique<Screen>(*this); };
        s.authorize = [](CaptureMediaKind) -> QCoro::Task<bool> { co_return true; };
        s.displays = [this] {
            if (!displays.empty()) return displays;
            DisplayInfo d;
            d.displayId = 1;
            d.frame = d.pixelFrame = Rect{{0, 0}, {1920, 1080}};
            d.isPrimary = true;
            return std::vector<DisplayInfo>{d};
        };
        return s;
    }
    RecordingState::MakeCoordinator makeCoordinator() {
        return [this] { return std::make_unique<RecordingCoordinator>(sources()); };
    }
};

// The capture flow as the program drives it, reduced to what the application state
// asks of it; every call is noted.
struct FakeFlow final : CaptureFlow {
    AppState& app;
    std::vector<std::string>& calls;
    ToolbarPhase phase = ToolbarPhase::selecting;
    FakeFlow(AppState& a, std::vector<std::string>& c) : app(a), calls(c) {}
    QCoro::Task<void> showToolbar() override {
        calls.push_back("show");
        // The refresh may end after the test that started it, with its application state gone.
        QPointer<AppState> state(&app);
        auto refreshing = app.refreshAvailableSources();
        co_await refreshing;
        if (state && state->navigation().errorMessage()) state->captureToolbarDidDismiss();
    }
    void cancel() override {
        calls.push_back("cancel");
        app.captureToolbarDidDismiss();
    }
    void recordScreenUnderPointer() override { calls.push_back("recordScreenUnderPointer"); }
    void stopRecording() override {
        calls.push_back("stop");
        [](AppState& a) -> QCoro::Task<void> {
            auto stopping = a.stopRecording();
            co_await stopping;
            a.captureToolbarDidDismiss();
        }(app);
    }
    ToolbarPhase toolbarPhase() const override { return phase; }
};

struct FakeLeaveDialogs final : LeaveDialogs {
    std::vector<std::string> pleaseWait;
    void showPleaseWait(const std::string& reason) override { pleaseWait.push_back(reason); }
    bool askToLeaveAfterFailedSave(const std::string&, bool) override { return false; }
};

DisplayInfo inline fakeDisplay(uint32_t id, Rect frame, double scale = 1, bool primary = false) {
    DisplayInfo d;
    d.displayId = id;
    d.frame = frame;
    d.pixelFrame = Rect{frame.origin, {frame.size.width * scale, frame.size.height * scale}};
    d.scaleFactor = scale;
    d.isPrimary = primary;
    return d;
}

// The application state over fakes, with a studio display chosen as the target.
struct AppHarness {
    // `makeFlow`: the capture flow to open; the noting fake when empty.
    explicit AppHarness(AppState::MakeCaptureFlow makeFlow = {}) {
        application();
        ::setenv("XDG_VIDEOS_DIR", (folder.path() / "takes").c_str(), 1);
        content.displays = {fakeDisplay(1, {{0, 0}, {1920, 1080}}, 1, true)};
        AppState::Services services;
        services.userDefaults = &defaults;
        services.sources.shareableContent = [this] {
            ++contentReads;
            if (contentFailure) std::rethrow_exception(contentFailure);
            return content;
        };
        services.sources.microphone = [this](const std::string& id) -> std::optional<AudioInputDevice> {
            if (auto it = microphones.find(id); it != microphones.end()) return it->second;
            return std::nullopt;
        };
        services.sources.camera = [this](const std::string& id) -> std::optional<CameraDeviceInfo> {
            if (auto it = cameras.find(id); it != cameras.end()) return it->second;
            return std::nullopt;
        };
        services.sources.ownProcessId = 4242;
        services.permissionProbes.screenCapturePreflight = [this] { return screenAccess; };
        services.permissionProbes.microphoneAccess = [] { return PermissionsManager::MicrophoneAccess::authorized; };
        services.permissionProbes.listenEventPreflight = [] { return true; };
        services.permissionProbes.testEventTap = [] { return true; };
        services.permissionProbes.inputDeviceAccess = [] { return PermissionsManager::DeviceAccess::unknown; };
        services.permissionProbes.accessibilityTrusted = [] { return true; };
        services.makeCoordinator = take.makeCoordinator();
        services.makeCaptureFlow = [this, makeFlow](AppState& a) -> std::shared_ptr<CaptureFlow> {
            ++flowsMade;
            if (makeFlow) return makeFlow(a);
            auto made = std::make_shared<FakeFlow>(a, flowCalls);
            flow = made.get();
            return made;
        };
        services.editorSession = &session;
        app = std::make_unique<AppState>(std::move(services));
        app->capture().setSelectedTarget(CaptureTarget::display({1, 1920, 1080}));
    }
    ~AppHarness() {
        // A take still running is stopped and finished first: its coroutines run on the coordinator.
        if (app->recording().hasTake()) runTask(app->recording().stopRecording());
        runUntil([this] { return !app->recording().hasTake(); });
        if (editor) session.clearEditor(**editor);
        // Background work the test started (a source refresh) resumes its coroutines while the state
        // they resume into still exists, not in a later test or as the program exits.
        QThreadPool::globalInstance()->waitForDone(10000);
        drainEvents();
    }

    AppState& operator*() { return *app; }
    AppState* operator->() { return app.get(); }

    // An editor is open on a sample project; its saves complete when the test says.
    testsupport::EditorHarness& openEditor() {
        editor = std::make_unique<testsupport::EditorHarness>();
        editor->projects.completeAtOnce = false;
        session.setEditor(**editor);
        return *editor;
    }
    void startTake() {
        auto started = runTask(app->startRecording());
        ASSERT_FALSE(started.error);
        ASSERT_TRUE(app->recording().isRecording()) << app->navigation().errorMessage().value_or("");
    }

    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    FakeTake take;
    bool screenAccess = true;
    ShareableContent content;
    int contentReads = 0;
    std::exception_ptr contentFailure;
    std::map<std::string, AudioInputDevice> microphones;
    std::map<std::string, CameraDeviceInfo> cameras;
    std::vector<std::string> flowCalls;
    FakeFlow* flow = nullptr;
    int flowsMade = 0;
    testsupport::VirtualScheduler scheduler;
    FakeLeaveDialogs dialogs;
    EditorSession session{EditorSession::Services{&scheduler, &dialogs, {}}};
    std::unique_ptr<testsupport::EditorHarness> editor;
    std::unique_ptr<AppState> app;
};

}  // namespace vorlane::apptest
