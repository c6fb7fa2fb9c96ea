// The capture flow's coordinator over the real application state and take (with the take's fake
// sources), its panels and overlays replaced by fakes that note what they are asked.

#include "App/CaptureFlow/CaptureToolbarCoordinator.h"
#include "App/CaptureFlow/CaptureFlowModel.h"
#include "App/CaptureFlow/PickableSourcesFromX11.h"
#include "App/CaptureFlow/RecordingBarModel.h"

#include "AppFixtures.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Platform/X11/X11CoordinateSpace.h"
#include "Take/Capture/WebcamRecorder.h"
#include "support/ScriptedDesktop.h"

#include <QPointer>
#include <QSignalSpy>

#include <atomic>

using namespace vorlane;
using namespace vorlane::apptest;

namespace {

struct FakePanels {
    std::vector<std::string> log;
    int toolbarsMade = 0;
    int setupsMade = 0;
    int countdownsMade = 0;
    bool discardAnswer = true;
    int discardQuestions = 0;
    struct Countdown* countdown = nullptr;
    struct Overlays* overlays = nullptr;

    bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
    int count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
};

struct Toolbar final : CaptureToolbarPanelPort {
    FakePanels& p;
    bool shown = false;
    explicit Toolbar(FakePanels& panels) : p(panels) { ++p.toolbarsMade; }
    void resizeToContent() override { p.log.push_back("toolbar fit"); }
    void orderFront() override { shown = true; p.log.push_back("toolbar front"); }
    void orderOut() override { shown = false; p.log.push_back("toolbar out"); }
    void removeEscapeMonitor() override { p.log.push_back("toolbar escape off"); }
    std::optional<Rect> visibleFrame() const override {
        return shown ? std::optional<Rect>(Rect{{800, 60}, {280, 56}}) : std::nullopt;
    }
};

struct Setup final : RecordingSetupPanelPort {
    FakePanels& p;
    explicit Setup(FakePanels& panels) : p(panels) { ++p.setupsMade; }
    void makeKeyAndOrderFront() override { p.log.push_back("setup front"); }
    void orderOut() override { p.log.push_back("setup out"); }
    std::optional<Rect> visibleFrame() const override { return Rect{{800, 200}, {300, 150}}; }
};

struct Countdown final : CountdownPanelPort {
    FakePanels& p;
    std::function<void()> complete, cancelled;
    std::optional<Rect> recorded;
    explicit Countdown(FakePanels& panels) : p(panels) {
        ++p.countdownsMade;
        p.countdown = this;
    }
    ~Countdown() override {
        if (p.countdown == this) p.countdown = nullptr;
    }
    void startCountdown(int seconds, std::optional<Rect> over, std::function<void()> onComplete,
                        std::function<void()> onCancel) override {
        p.log.push_back("countdown " + std::to_string(seconds));
        recorded = over;
        complete = std::move(onComplete);
        cancelled = std::move(onCancel);
    }
    void cancelCountdown() override {
        p.log.push_back("countdown cancelled");
        auto c = std::move(cancelled);
        complete = cancelled = nullptr;
        if (c) c();
    }
    void finish() {
        auto c = std::move(complete);
        complete = cancelled = nullptr;
        if (c) c();
    }
};

struct Overlays final : SelectionOverlaysPort {
    FakePanels& p;
    explicit Overlays(FakePanels& panels) : p(panels) { p.overlays = this; }
    ~Overlays() override {
        if (p.overlays == this) p.overlays = nullptr;
    }
    static std::string name(CaptureMode m) { return m == CaptureMode::window ? "window" : "screen"; }
    void activate(CaptureMode mode, const std::vector<PickableDisplay>&, const std::vector<PickableWindow>&) override {
        p.log.push_back("overlays " + name(mode));
    }
    void deactivate() override { p.log.push_back("overlays off"); }
    void setMode(CaptureMode mode) override { p.log.push_back("overlays mode " + name(mode)); }
};

// A camera session that counts how many run at once.
struct CountedCamera final : CameraCapture {
    std::unique_ptr<CameraCapture> inner;
    std::atomic<int>& live;
    CountedCamera(std::unique_ptr<CameraCapture> c, std::atomic<int>& l) : inner(std::move(c)), live(l) {}
    ~CountedCamera() override { CountedCamera::stop(); }
    void start(FrameHandler onFrame, EndHandler onEnd) override {
        inner->start(std::move(onFrame), std::move(onEnd));
        running = true;
        ++live;
    }
    void stop() override {
        inner->stop();
        if (running) --live;
        running = false;
    }
    bool running = false;
};

struct FlowHarness {
    FakePanels panels;
    std::shared_ptr<testsupport::ScriptedDesktop> desktop = std::make_shared<testsupport::ScriptedDesktop>();
    std::vector<Path> trashed;
    std::atomic<int> liveCameras{0};
    bool cameraMayOpen = true;
    std::vector<CaptureToolbarCoordinator::FlowEnd> ends;
    AppHarness app{[this](AppState& a) {
        auto flow = CaptureToolbarCoordinator::make(a, services());
        QObject::connect(flow.get(), &CaptureToolbarCoordinator::flowEnded,
                         [this](CaptureToolbarCoordinator::FlowEnd end) { ends.push_back(end); });
        return flow;
    }};

    CaptureToolbarCoordinator::Services services() {
        CaptureToolbarCoordinator::Services s;
        s.desktop = desktop;
        s.panels.makeToolbar = [this](std::shared_ptr<CaptureFlowModel>) { return std::make_unique<Toolbar>(panels); };
        s.panels.makeSetupPanel = [this](std::shared_ptr<CaptureFlowModel>) { return std::make_unique<Setup>(panels); };
        s.panels.makeCountdown = [this] { return std::make_unique<Countdown>(panels); };
        s.panels.makeOverlays = [this] { return std::make_unique<Overlays>(panels); };
        s.panels.confirmDiscard = [this] {
            ++panels.discardQuestions;
            return panels.discardAnswer;
        };
        s.microphone.microphoneAllowed = [] { return false; };
        s.microphone.resolve = [](const std::string&) { return std::nullopt; };
        s.microphone.makeCapture = [] { return std::unique_ptr<AudioInputCapture>(); };
        s.makeCamera = [this] {
            return std::make_unique<WebcamRecorder>(
                [this](const CameraDeviceInfo& d) { return std::make_unique<CountedCamera>(CameraDevices::open(d), liveCameras); },
                WebcamRecorder::WriterFactory{}, [] { return CameraDevices::resolve(""); });
        };
        s.cameraMayOpen = [this](const std::optional<CameraDeviceInfo>&) { return cameraMayOpen; };
        s.trash = [this](const Path& file) { trashed.push_back(file); };
        return s;
    }

    // The coordinator goes before the fakes it drives.
    ~FlowHarness() {
        if (auto* open = flow()) open->cancel();
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CaptureToolbarCoordinator* flow() { return static_cast<CaptureToolbarCoordinator*>(app->captureToolbarCoordinator()); }
    void open(ProjectVideoFormat format = ProjectVideoFormat::studio) {
        runTask(app->showCaptureToolbarFlow(format));
    }
    // Picks the display (screen mode) and lets the countdown run out; the take starts.
    void recordScreen() {
        desktop->pointer = Point{100, 100};
        flow()->recordScreenUnderPointer();
        ASSERT_TRUE(panels.countdown);
        panels.countdown->finish();
        ASSERT_TRUE(runUntil([this] { return app->recording().isRecording() || !flow(); }));
        drainEvents();
    }
    bool closed() { return !app->navigation().showCaptureToolbar() && !app->captureToolbarCoordinator(); }
};

}  // namespace

TEST(CaptureToolbarCoordinator, OpensInScreenModeForAStudioTakeAndWindowModeForAReel) {
    for (const auto& [format, mode, overlays] :
         {std::tuple{ProjectVideoFormat::studio, CaptureMode::entireScreen, "overlays screen"},
          std::tuple{ProjectVideoFormat::reel, CaptureMode::window, "overlays window"}}) {
        FlowHarness h;
        h.open(format);
        ASSERT_TRUE(h.flow());
        EXPECT_EQ(h.flow()->captureMode(), mode);
        EXPECT_EQ(h.flow()->toolbarPhase(), ToolbarPhase::selecting);
        EXPECT_TRUE(h.app->studioWindow().isHiddenForCapture());
        EXPECT_TRUE(h.panels.logged("toolbar front"));
        EXPECT_TRUE(h.panels.logged("setup front"));
        EXPECT_TRUE(h.panels.logged(overlays));
    }
}

TEST(CaptureToolbarCoordinator, APendingErrorOrNoDisplayClosesTheFlowUnseen) {
    for (const bool pendingError : {true, false}) {
        SCOPED_TRACE(pendingError ? "error pending" : "no display");
        FlowHarness h;
        if (pendingError) h.app->navigation().setErrorMessage("earlier failure");
        else h.app.content.displays.clear();
        h.open();
        EXPECT_TRUE(h.closed());
        EXPECT_EQ(h.panels.toolbarsMade, 0);
        EXPECT_FALSE(h.app->studioWindow().isHiddenForCapture());
        EXPECT_EQ(h.ends, std::vector{CaptureToolbarCoordinator::FlowEnd::cancelled});
    }
}

TEST(CaptureToolbarCoordinator, ChangingTheModeRebuildsTheOverlaysAndForgetsTheHover) {
    FlowHarness h;
    h.open();
    auto* flow = h.flow();
    h.panels.log.clear();
    flow->setCaptureMode(CaptureMode::entireScreen);
    EXPECT_TRUE(h.panels.log.empty()) << "the same mode changes nothing";
    h.desktop->pointer = Point{100, 100};
    flow->setCaptureMode(CaptureMode::window);
    EXPECT_EQ(h.panels.log, std::vector<std::string>{"overlays mode window"});
    EXPECT_FALSE(flow->hoveredScreen());
    EXPECT_FALSE(flow->hoveredWindow());
}

TEST(CaptureToolbarCoordinator, ConfirmingNeedsAChoiceAndHappensOnce) {
    FlowHarness h;
    h.open(ProjectVideoFormat::reel);
    auto* flow = h.flow();
    flow->confirmAndRecord();
    EXPECT_EQ(h.panels.countdownsMade, 0) << "no window clicked yet";

    PickableWindow editor;
    editor.windowId = 77;
    editor.frame = {{100, 100}, {640, 480}};
    h.panels.overlays->onWindowHovered(editor);
    h.panels.log.clear();
    h.panels.overlays->onRecordClicked();
    EXPECT_EQ(h.panels.log, (std::vector<std::string>{"setup out", "overlays off", "toolbar escape off", "toolbar out",
                                                       "countdown 3"}));
    // Named in the window list's coordinates: top-left origin, y down.
    EXPECT_EQ(h.app->capture().selectedTarget(), CaptureTarget::window({77, {{100, 500}, {640, 480}}}));
    EXPECT_EQ(h.desktop->activated, std::vector<uint32_t>{77}) << "the program to record comes forward first";
    EXPECT_FALSE(flow->hasSetupPanel());

    flow->confirmAndRecord();   // again while counting down: ignored
    EXPECT_EQ(h.panels.countdownsMade, 1);
}

TEST(CaptureToolbarCoordinator, AWindowTakeRecordsTheWindowWhereItIsOnScreen) {
    // The displays and the window as the X server has them (root pixels, top-left origin), turned
    // into points the way the screen inventory does; the take must record the window's own frame.
    struct Monitor {
        Rect pixels;
        bool primary;
    };
    struct Case {
        const char* name;
        std::vector<Monitor> monitors;
        double scale;
        Rect window;
    };
    const std::vector<Case> cases{
        {"one screen, the window off-centre", {{{{0, 0}, {1920, 1080}}, true}}, 1, {{300, 150}, {800, 656}}},
        {"on a second screen beside", {{{{0, 0}, {1920, 1080}}, true}, {{{1920, 0}, {1280, 1024}}, false}}, 1,
         {{2000, 500}, {400, 300}}},
        {"on a screen below", {{{{0, 0}, {1920, 1080}}, true}, {{{0, 1080}, {1280, 1024}}, false}}, 1,
         {{100, 1300}, {640, 480}}},
        {"the primary right of another", {{{{0, 0}, {1280, 1024}}, false}, {{{1280, 0}, {1920, 1080}}, true}}, 1,
         {{100, 600}, {400, 300}}},
        {"two device pixels a point", {{{{0, 0}, {3840, 2160}}, true}}, 2, {{200, 300}, {1000, 800}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto primary = std::find_if(c.monitors.begin(), c.monitors.end(), [](const Monitor& m) { return m.primary; });
        const X11CoordinateSpace space(primary->pixels, c.scale);
        std::vector<DisplayInfo> displays;
        uint32_t id = 1;
        for (const Monitor& m : c.monitors) {
            DisplayInfo d = fakeDisplay(id++, space.globalRectFromPixels(m.pixels), c.scale, m.primary);
            d.pixelFrame = m.pixels;
            if (m.primary) displays.insert(displays.begin(), d);   // primary first, as the inventory lists them
            else displays.push_back(d);
        }
        WindowInfo window;
        window.windowId = 77;
        window.pixelFrame = c.window;
        window.frame = space.globalRectFromPixels(c.window);

        FlowHarness h;
        h.app.content.displays = displays;
        h.app.take.displays = displays;
        h.open(ProjectVideoFormat::reel);   // window mode
        ASSERT_TRUE(h.flow());
        h.panels.overlays->onWindowHovered(pickableWindow(window));
        h.panels.overlays->onRecordClicked();
        ASSERT_TRUE(h.panels.countdown);
        EXPECT_EQ(h.panels.countdown->recorded, window.frame) << "the countdown shows over the window's screen";
        h.panels.countdown->finish();
        ASSERT_TRUE(runUntil([&h] { return h.app->recording().isRecording() || !h.flow(); }));
        EXPECT_EQ(h.app.take.lastScreenBounds, window.frame);
    }
}

TEST(CaptureToolbarCoordinator, TheOverlaysIgnoreThePointerOverTheFlowsOwnPanels) {
    FlowHarness h;
    h.open();
    EXPECT_TRUE(h.panels.overlays->ignoresPointer({850, 80}));    // toolbar
    EXPECT_TRUE(h.panels.overlays->ignoresPointer({850, 250}));   // set-up panel
    EXPECT_FALSE(h.panels.overlays->ignoresPointer({100, 900}));
}

TEST(CaptureToolbarCoordinator, ACancelledCountdownReturnsToPickingWithANewSetupPanel) {
    FlowHarness h;
    h.open();
    h.desktop->pointer = Point{100, 100};
    h.flow()->recordScreenUnderPointer();
    ASSERT_TRUE(h.panels.countdown);
    EXPECT_EQ(h.app->capture().selectedTarget(), CaptureTarget::display({1, 1920, 1080}));
    EXPECT_EQ(h.panels.countdown->recorded, (Rect{{0, 0}, {1920, 1080}})) << "the countdown shows over that screen";
    h.panels.log.clear();
    h.panels.countdown->cancelCountdown();   // its own Escape
    drainEvents();
    auto* flow = h.flow();
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->toolbarPhase(), ToolbarPhase::selecting);
    EXPECT_FALSE(flow->isCountingDown());
    EXPECT_EQ(h.panels.setupsMade, 2);
    EXPECT_TRUE(h.panels.logged("toolbar front"));
    EXPECT_TRUE(h.panels.logged("overlays screen"));
    EXPECT_FALSE(h.panels.logged("toolbar escape off"));
    EXPECT_TRUE(h.app->capture().selectedTarget()) << "the target stays until the next choice";
    EXPECT_FALSE(h.app->recording().hasTake());
}

TEST(CaptureToolbarCoordinator, CancellingDuringTheCountdownClosesEverything) {
    FlowHarness h;
    h.open();
    h.desktop->pointer = Point{100, 100};
    h.flow()->recordScreenUnderPointer();
    h.app->toggleRecording();   // the hot key: no take runs, so it cancels
    drainEvents();
    EXPECT_TRUE(h.closed());
    EXPECT_EQ(h.panels.setupsMade, 1) << "the countdown's cancel does not return to picking";
    EXPECT_TRUE(h.panels.logged("countdown cancelled"));
    EXPECT_FALSE(h.app->studioWindow().isHiddenForCapture());
    EXPECT_FALSE(h.app->capture().selectedTarget());
    EXPECT_FALSE(h.app->recording().hasTake());
    EXPECT_EQ(h.ends, std::vector{CaptureToolbarCoordinator::FlowEnd::cancelled});
}

TEST(CaptureToolbarCoordinator, ACompletedCountdownStartsTheTakeAndStopHandsItOver) {
    FlowHarness h;
    h.open();
    h.recordScreen();
    auto* flow = h.flow();
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->toolbarPhase(), ToolbarPhase::recording);
    EXPECT_TRUE(h.app->recording().isRecording());
    EXPECT_EQ(h.panels.count("toolbar front"), 2) << "shown again with the recording bar";

    flow->confirmAndRecord();   // during the take: ignored
    EXPECT_EQ(h.panels.countdownsMade, 1);

    flow->stopRecording();
    ASSERT_TRUE(runUntil([&] { return h.closed(); }));
    EXPECT_TRUE(h.app->navigation().showEditor());
    EXPECT_FALSE(h.app->recording().isRecording());
    EXPECT_FALSE(h.app->studioWindow().isHiddenForCapture());
    EXPECT_EQ(h.ends, std::vector{CaptureToolbarCoordinator::FlowEnd::stopped});
}

TEST(CaptureToolbarCoordinator, ATakeThatDoesNotStartClosesTheFlowWithItsError) {
    FlowHarness h;
    h.app.take.screenStartFailure = std::make_exception_ptr(std::runtime_error("no frames"));
    h.open();
    h.desktop->pointer = Point{100, 100};
    h.flow()->recordScreenUnderPointer();
    h.panels.countdown->finish();
    ASSERT_TRUE(runUntil([&] { return h.closed(); }));
    EXPECT_NE(h.app->navigation().errorMessage().value_or("").find("no frames"), std::string::npos);
    EXPECT_FALSE(h.app->studioWindow().isHiddenForCapture());
}

// Formerly the hot key or Stop while the take was starting closed the flow under a take that then
// ran with no toolbar to stop it.
TEST(CaptureToolbarCoordinator, AStopWhileTheTakeStartsIsCarriedOutOnceItRuns) {
    for (const bool hotKey : {true, false}) {
        SCOPED_TRACE(hotKey ? "the hot key" : "the Stop button");
        FlowHarness h;
        h.open();
        h.app.take.during["screen start"] = [&] {
            if (hotKey) h.app->toggleRecording();
            else h.flow()->stopRecording();
        };
        h.desktop->pointer = Point{100, 100};
        h.flow()->recordScreenUnderPointer();
        h.panels.countdown->finish();
        ASSERT_TRUE(runUntil([&] { return h.closed() && !h.app->recording().hasTake(); }));
        EXPECT_TRUE(h.app.take.happened("screen stop"));
        EXPECT_TRUE(h.app->navigation().showEditor()) << "the short take is handed over";
        EXPECT_EQ(h.ends, std::vector{CaptureToolbarCoordinator::FlowEnd::stopped});
    }
}

TEST(CaptureToolbarCoordinator, RestartRecordsANewTakeWithoutACountdownAndThenTrashesTheOldOne) {
    FlowHarness h;
    h.open();
    h.recordScreen();
    const Path first = static_cast<FakeTake::Screen*>(h.app.take.screen)->url;
    h.flow()->restartRecording();
    ASSERT_TRUE(runUntil([&] { return h.app.take.count("screen start") == 2 && h.app->recording().isRecording(); }));
    drainEvents();
    EXPECT_EQ(h.panels.countdownsMade, 1);
    EXPECT_FALSE(h.flow()->isPaused());
    EXPECT_EQ(h.flow()->recordingDuration(), 0);
    ASSERT_FALSE(h.trashed.empty());
    EXPECT_EQ(h.trashed.front(), first);
    EXPECT_FALSE(h.closed());
}

// Formerly the old take went to the Trash before the new one started; a failed start lost it.
TEST(CaptureToolbarCoordinator, ARestartThatCannotStartKeepsTheOldTakeAsAProject) {
    FlowHarness h;
    h.open();
    h.recordScreen();
    const Path first = static_cast<FakeTake::Screen*>(h.app.take.screen)->url;
    h.app.take.screenStartFailure = std::make_exception_ptr(std::runtime_error("display gone"));
    h.flow()->restartRecording();
    ASSERT_TRUE(runUntil([&] { return h.closed(); }));
    EXPECT_TRUE(h.trashed.empty());
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(h.app->recording().lastRecordingURL(), first);
    EXPECT_TRUE(h.app->navigation().showEditor());
    EXPECT_NE(h.app->navigation().errorMessage().value_or("").find("display gone"), std::string::npos);
    EXPECT_FALSE(h.app->studioWindow().isHiddenForCapture());
}

TEST(CaptureToolbarCoordinator, DiscardAsksThenStopsAndTrashesTheTake) {
    FlowHarness h;
    h.open();
    h.recordScreen();
    h.panels.discardAnswer = false;
    h.flow()->confirmDiscard();
    drainEvents();
    EXPECT_TRUE(h.app->recording().isRecording()) << "Cancel keeps recording";
    h.panels.discardAnswer = true;
    h.flow()->confirmDiscard();
    ASSERT_TRUE(runUntil([&] { return h.closed(); }));
    EXPECT_EQ(h.panels.discardQuestions, 2);
    EXPECT_FALSE(h.trashed.empty());
    EXPECT_FALSE(h.app->navigation().showEditor()) << "no project is made";
    EXPECT_EQ(h.ends, std::vector{CaptureToolbarCoordinator::FlowEnd::discarded});
}

TEST(CaptureToolbarCoordinator, TheCameraPreviewShowsOnlyTheLatestRequest) {
    FlowHarness h;
    SyntheticCameraOptions options;
    options.name = "flow preview";
    options.width = 64;
    options.height = 48;
    const CameraDeviceInfo camera = CameraDevices::addSyntheticCamera(options);
    h.app.cameras[camera.uniqueID] = camera;
    h.app->capture().setSelectedWebcamDeviceID(camera.uniqueID);
    h.app->capture().setWebcamEnabled(true);
    h.open();
    auto* flow = h.flow();
    flow->refreshCameraPreview();
    flow->refreshCameraPreview();
    EXPECT_TRUE(flow->isCameraPreviewStarting());
    ASSERT_TRUE(runUntil([&] { return flow->webcamPreviewImage() != nullptr; }, 5s));
    EXPECT_FALSE(flow->isCameraPreviewStarting());
    EXPECT_EQ(flow->previewGeneration(), 2);
    ASSERT_TRUE(runUntil([&] { return h.liveCameras == 1; }, 3s)) << "the earlier request's session is stopped";

    h.app->capture().setWebcamEnabled(false);
    flow->refreshCameraPreview();
    ASSERT_TRUE(runUntil([&] { return h.liveCameras == 0; }, 3s));
    EXPECT_FALSE(flow->webcamPreviewImage());
    flow->cancel();
    drainEvents();
    CameraDevices::removeSyntheticCamera(camera.uniqueID);
}

TEST(CaptureToolbarCoordinator, ACameraThatCannotPreviewSaysWhy) {
    const struct {
        const char* why;
        std::string deviceID;
        bool mayOpen;
        const char* warning;
    } cases[] = {
        {"a stored camera that is not connected", "v4l2-gone", true, CaptureToolbarCoordinator::kCameraUnavailable},
        {"a camera node this user may not open", "", false, CaptureToolbarCoordinator::kCameraAccessOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FlowHarness h;
        h.cameraMayOpen = c.mayOpen;
        h.app->capture().setSelectedWebcamDeviceID(c.deviceID);
        h.app->capture().setWebcamEnabled(true);
        h.open();
        auto* flow = h.flow();
        flow->refreshCameraPreview();
        ASSERT_TRUE(runUntil([&] { return !flow->isCameraPreviewStarting(); }));
        EXPECT_EQ(flow->optionalInputWarning().value_or(""), c.warning);
        EXPECT_FALSE(flow->webcamPreviewImage());
        EXPECT_EQ(h.liveCameras, 0);
    }
}

// The recording bar's commands reach the running take and the flow, and what they change comes back
// through the bar's model; once the flow is gone the model reads as idle and does nothing.
TEST(RecordingBarModel, CommandsReachTheTakeAndTheFlowAndTheirEffectsShow) {
    FlowHarness h;
    h.open();
    RecordingBarModel model(*h.flow(), h.app->recording(), h.app.defaults);
    // Before the take the preferences decide what the bar offers.
    for (const bool on : {true, false}) {
        h.app.defaults.setBoolean(CaptureSettings::kMicrophoneEnabledKey, on);
        EXPECT_EQ(model.isAvailable(RecordingToggle::microphone), on);
    }
    EXPECT_TRUE(model.isAvailable(RecordingToggle::cursor));

    h.recordScreen();
    ASSERT_TRUE(h.flow());
    QSignalSpy changed(&model, &RecordingBarModel::changed);
    model.toggleInput(RecordingToggle::cursor);
    EXPECT_TRUE(h.app->recording().offToggles().contains(RecordingToggle::cursor));
    EXPECT_TRUE(model.isOff(RecordingToggle::cursor));
    EXPECT_GE(changed.count(), 1);
    model.toggleInput(RecordingToggle::cursor);
    EXPECT_FALSE(model.isOff(RecordingToggle::cursor)) << "a second press turns it back on";

    model.togglePause();
    ASSERT_TRUE(runUntil([&] { return model.isPaused(); }));
    EXPECT_TRUE(h.app->recording().isPaused());
    model.togglePause();
    ASSERT_TRUE(runUntil([&] { return !model.isPaused(); }));

    model.stop();
    ASSERT_TRUE(runUntil([&] { return h.closed(); }));
    EXPECT_EQ(h.ends, std::vector{CaptureToolbarCoordinator::FlowEnd::stopped});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(model.isPaused());
    EXPECT_EQ(model.duration(), 0);
    model.restart();   // no flow: nothing happens
    model.discard();
    drainEvents();
    EXPECT_EQ(h.panels.discardQuestions, 0);
    EXPECT_EQ(h.ends.size(), 1u);
}

// The panels' commands through their model: recording waits for a choice and runs a loop turn
// later; Escape's cancel acts only while choosing; a closed flow leaves a model that does nothing.
TEST(CaptureFlowModel, CommandsActOnTheFlowOnlyWhenTheyShould) {
    {
        FlowHarness h;
        h.open(ProjectVideoFormat::reel);   // window mode
        CaptureFlowModel model(*h.flow());
        model.recordSoon();
        drainEvents();
        EXPECT_EQ(h.panels.countdownsMade, 0) << "no window chosen yet";

        QSignalSpy changed(&model, &CaptureFlowModel::changed);
        PickableWindow editor;
        editor.windowId = 77;
        editor.frame = {{100, 100}, {640, 480}};
        h.panels.overlays->onWindowHovered(editor);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(model.chosenWindow(), editor);
        model.recordSoon();
        EXPECT_EQ(h.panels.countdownsMade, 0) << "not while the panel that asked is still in its handler";
        drainEvents();
        EXPECT_EQ(h.panels.countdownsMade, 1);
    }
    {
        FlowHarness h;
        h.open();
        h.recordScreen();
        CaptureFlowModel model(*h.flow());
        model.cancelWhileChoosing();
        drainEvents();
        EXPECT_FALSE(h.closed()) << "Escape does not end a running take";
        EXPECT_TRUE(h.app->recording().isRecording());
    }
    {
        FlowHarness h;
        h.open();
        CaptureFlowModel model(*h.flow());
        ASSERT_TRUE(model.choices());
        model.closeSoon();
        EXPECT_FALSE(h.closed());
        ASSERT_TRUE(runUntil([&] { return h.closed(); }));
        EXPECT_EQ(h.ends, std::vector{CaptureToolbarCoordinator::FlowEnd::cancelled});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(model.isOpen());
        EXPECT_EQ(model.choices(), nullptr);
        model.recordSoon();
        model.closeSoon();
        drainEvents();
        EXPECT_EQ(h.ends.size(), 1u);
        EXPECT_EQ(h.panels.countdownsMade, 0);
    }
}
