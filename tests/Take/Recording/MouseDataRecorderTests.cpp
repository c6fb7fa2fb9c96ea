// The recorder on the real X server, driven by xdotool, timed against the take's real clock.
#include "Take/Recording/MouseDataRecorder.h"
#include "Platform/Accessibility/AtspiAccessibility.h"
#include "Take/Recording/RecordingClock.h"
#include "Take/Tracking/AccessibilityInspector.h"
#include "Models/VirtualKeyCode.h"
#include "Platform/Accessibility/FixtureWindow.h"
#include "Platform/Accessibility/ThirdPartyApp.h"
#include "Platform/X11/ScriptedInput.h"
#include "Platform/X11/X11InputMonitor.h"
#include "Platform/Wayland/EvdevInputDecoder.h"
#include "Platform/Wayland/PipeWireScreenStream.h"
#include "Platform/Wayland/WaylandInputMonitor.h"
#include "support/PrivateXServer.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <linux/input-event-codes.h>

using namespace vorlane;
using namespace vorlane::scripted;
using namespace std::chrono_literals;

namespace {

constexpr double kTolerance = 0.020;   // s between a scripted action and its recorded time

// When one scripted action happened, in recorded seconds of the take.
struct Window {
    double from = 0;
    double to = 0;
};

class RecorderTake : public ::testing::Test {
protected:
    void SetUp() override {
        VORLANE_REQUIRE_DISPLAY();
        input = std::make_shared<X11InputMonitor>();
        space = input->coordinateSpace();
    }

    // Starts the clock (as the first screen frame would) and the recorder.
    void start(const Rect& bounds, std::shared_ptr<AccessibilityInspector> inspector = nullptr) {
        recorder = std::make_unique<MouseDataRecorder>(MouseDataRecorder::Services{input, std::move(inspector)});
        clock->start(HostTime::now());
        recorder->startRecording(bounds, 1, 60, clock);
        captureBounds = bounds;
    }
    double now() const { return double(clock->recordedDurationNs(HostTime::now())) / 1e9; }
    // Runs xdotool and returns when, in recorded time, it ran.
    Window act(const std::string& arguments) {
        Window w;
        w.from = now();
        xdotool(arguments);
        w.to = now();
        return w;
    }
    // Root pixels relative to the capture, in points with a bottom-left origin.
    Point relative(double x, double y) const {
        const Point global = space.globalPointFromPixels({x, y});
        return {global.x - captureBounds.minX(), global.y - captureBounds.minY()};
    }
    static void expectWithin(double t, Window w) {
        EXPECT_GE(t, w.from - kTolerance);
        EXPECT_LE(t, w.to + kTolerance);
    }

    std::shared_ptr<X11InputMonitor> input;
    X11CoordinateSpace space;
    std::shared_ptr<RecordingClock> clock = std::make_shared<RecordingClock>();
    std::unique_ptr<MouseDataRecorder> recorder;
    Rect captureBounds;
};

std::vector<KeyboardEvent> keyDowns(const MouseRecording& r) {
    std::vector<KeyboardEvent> out;
    for (const auto& k : r.keyboardEvents)
        if (k.type == KeyEventType::keyDown) out.push_back(k);
    return out;
}

// Neither characters nor key codes of the password typed before: "ok" alone, pressed and released.
void expectOnlyOk(const MouseRecording& r) {
    const auto downs = keyDowns(r);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].character, "o");
    EXPECT_EQ(downs[1].character, "k");
    EXPECT_EQ(r.keyboardEvents.size(), 4u);
}

}  // namespace

TEST_F(RecorderTake, RecordsAScriptedTakeAndNothingWhilePaused) {
    xdotool("mousemove 400 300");
    pause(100ms);
    start({{100, 80}, {1280, 720}});
    pause(150ms);

    const Window click = act("mousemove 500 400 click 1");
    pause(50ms);
    // With pauses a hand would make: the press is placed where the pointer is when it is handled.
    const Window drag = act("mousemove 600 500 mousedown 1 sleep 0.1 mousemove 650 520 sleep 0.05 mousemove 700 560 mouseup 1");
    pause(50ms);
    act("key ctrl+s super+c");
    act("type --delay 30 'Hi!'");
    act("key shift");   // alone: nothing
    pause(100ms);

    clock->pause(HostTime::now());
    recorder->pauseRecording();
    const double pausedAt = now();
    act("click 1");
    act("type x");
    act("mousemove 900 700");
    pause(300ms);
    clock->resume(HostTime::now());
    recorder->resumeRecording();
    pause(200ms);
    const Window rightClick = act("click 3");
    const Window scroll = act("click 5");
    pause(150ms);

    const double expectedDuration = now();
    const MouseRecording r = recorder->stopRecording();
    clock->stop(HostTime::now());

    EXPECT_EQ(r.screenBounds, captureBounds);
    EXPECT_EQ(r.frameRate, 60);
    EXPECT_EQ(r.scaleFactor, 1);
    EXPECT_NEAR(r.recordingDuration, expectedDuration, kTolerance);

    // Clicks in completion order: the click, the drag's press, the right click after the resume.
    ASSERT_EQ(r.clicks.size(), 3u);
    expectWithin(r.clicks[0].timestamp, click);
    EXPECT_EQ((Point{r.clicks[0].x, r.clicks[0].y}), relative(500, 400));
    EXPECT_EQ(r.clicks[0].type, ClickType::left);
    EXPECT_EQ((Point{r.clicks[1].x, r.clicks[1].y}), relative(600, 500));
    EXPECT_GT(r.clicks[1].duration, 0.05);
    EXPECT_EQ(r.clicks[2].type, ClickType::right);
    expectWithin(r.clicks[2].timestamp, rightClick);
    EXPECT_GE(r.clicks[2].timestamp, pausedAt);

    // One drag, from the first drag event to the pointer when the pause closed it.
    ASSERT_EQ(r.dragEvents.size(), 1u);
    expectWithin(r.dragEvents[0].startTimestamp, drag);
    EXPECT_EQ((Point{r.dragEvents[0].startX, r.dragEvents[0].startY}), relative(650, 520));
    EXPECT_EQ((Point{r.dragEvents[0].endX, r.dragEvents[0].endY}), relative(700, 560));
    EXPECT_NEAR(r.dragEvents[0].endTimestamp, pausedAt, kTolerance);

    ASSERT_EQ(r.scrollEvents.size(), 1u);
    expectWithin(r.scrollEvents[0].timestamp, scroll);
    EXPECT_EQ(r.scrollEvents[0].deltaY, -1);
    EXPECT_EQ((Point{r.scrollEvents[0].x, r.scrollEvents[0].y}), relative(900, 700));

    // Keys: shortcuts and plain typing, no modifier alone, nothing typed in the pause.
    const auto downs = keyDowns(r);
    const struct { uint16_t code; const char* character; KeyModifiers modifiers; } expected[] = {
        {VirtualKeyCode::s, "\x13", {false, false, false, true, false, false}},
        {VirtualKeyCode::c, "c", {true, false, false, false, false, false}},
        {VirtualKeyCode::h, "H", {false, true, false, false, false, false}},
        {VirtualKeyCode::i, "i", {}},
        {VirtualKeyCode::digit1, "!", {false, true, false, false, false, false}},
    };
    ASSERT_EQ(downs.size(), std::size(expected));
    for (std::size_t i = 0; i < downs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(downs[i].keyCode, expected[i].code);
        EXPECT_EQ(downs[i].character, expected[i].character);
        EXPECT_EQ(downs[i].modifiers, expected[i].modifiers);
        EXPECT_LT(downs[i].timestamp, pausedAt);
    }
    EXPECT_EQ(r.keyboardEvents.size(), 2 * downs.size());

    // The pointer path: sampled 60 times a second with the pause cut out (a busy machine may make
    // the sampler miss beats, never add any), in time order. The move made in the pause shows only
    // after it, and the first sample after the resume is measured from where the pointer was at
    // the resume: no jump in velocity.
    const double beats = r.recordingDuration * 60;
    EXPECT_LE(double(r.positions.size()), beats + 2);
    EXPECT_GE(double(r.positions.size()), beats / 3);
    EXPECT_TRUE(std::is_sorted(r.positions.begin(), r.positions.end(),
                               [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; }));
    const Point moved = relative(900, 700);
    const auto firstAfter = std::find_if(r.positions.begin(), r.positions.end(),
                                         [&](const MousePosition& p) { return p.x == moved.x && p.y == moved.y; });
    ASSERT_NE(firstAfter, r.positions.end());
    EXPECT_GE(firstAfter->timestamp, pausedAt);
    EXPECT_EQ(firstAfter->velocity, 0);
    EXPECT_TRUE(std::any_of(r.positions.begin(), r.positions.end(), [](const auto& p) { return p.velocity > 0; }));

    // One accessibility sample at the start and one a second, each after the last.
    ASSERT_FALSE(r.uiStateSamples.empty());
    for (const auto& sample : r.uiStateSamples) EXPECT_LE(sample.timestamp, r.recordingDuration);
}

TEST(MouseDataRecorder, SamplesAtTheCaptureRateUpToAHundredAndTwentyAndWorksWithoutAnXServer) {
    const struct { int frameRate; double interval; } cases[] = {{30, 1.0 / 30}, {60, 1.0 / 60}, {120, 1.0 / 120}, {240, 1.0 / 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameRate);
        MouseDataRecorder recorder(MouseDataRecorder::Services{});
        auto clock = std::make_shared<RecordingClock>();
        clock->start(HostTime::now());
        recorder.startRecording({{0, 0}, {800, 600}}, 2, c.frameRate, clock);
        EXPECT_DOUBLE_EQ(recorder.sampleInterval(), c.interval);
        pause(20ms);
        const MouseRecording r = recorder.stopRecording();
        EXPECT_TRUE(r.positions.empty() && r.clicks.empty() && r.keyboardEvents.empty() && r.uiStateSamples.empty());
        EXPECT_GT(r.recordingDuration, 0.015);
        EXPECT_EQ(r.scaleFactor, 2);
    }
}

TEST(MouseDataRecorder, WithoutAnXServerOrAccessibilityBusATakeStillRecordsItsDuration) {
    // In a process of its own: connections are made when the recorder is made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            MouseDataRecorder recorder(&AtspiAccessibility::shared());
            auto clock = std::make_shared<RecordingClock>();
            clock->start(HostTime::now());
            recorder.startRecording({{0, 0}, {800, 600}}, 1, 60, clock);
            pause(50ms);
            recorder.pauseRecording();
            recorder.resumeRecording();
            const MouseRecording r = recorder.stopRecording();
            std::exit(r.recordingDuration > 0.04 && r.positions.empty() && r.keyboardEvents.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "No X11 display");
}

// On Wayland the pointer track is sampled from the stream's cursor metadata as on X11 from the
// server: a scripted path of stream positions comes out as that path in the capture's points.
TEST(MouseDataRecorder, OnWaylandThePointerTrackFollowsTheStreamsCursorMetadata) {
    TemporaryFolder noDevices;
    auto wayland = std::make_shared<WaylandInputMonitor>(noDevices.path());
    const Rect bounds{{0, 0}, {640, 360}};   // a 1280 × 720 stream at two pixels a point
    wayland->setCaptureArea(bounds);
    wayland->setCursorMetadata(true);
    MouseDataRecorder recorder(MouseDataRecorder::Services{wayland, nullptr});
    auto clock = std::make_shared<RecordingClock>();
    clock->start(HostTime::now());
    recorder.startRecording(bounds, 2, 60, clock);
    // From stream pixel (100, 100) to (1100, 600) in a second, a sample every 4 ms.
    auto moveTo = [&](double f) {
        StreamCursorSample sample;
        sample.visible = true;
        sample.x = int(100 + 1000 * f);
        sample.y = int(100 + 500 * f);
        sample.streamWidth = 1280;
        sample.streamHeight = 720;
        sample.hostTime = HostTime::now();
        wayland->followCursor(sample);
    };
    const auto begin = std::chrono::steady_clock::now();
    for (double f = 0; f < 1; f = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count()) {
        moveTo(f);
        std::this_thread::sleep_for(4ms);
    }
    moveTo(1);
    std::this_thread::sleep_for(100ms);
    const MouseRecording r = recorder.stopRecording();

    EXPECT_TRUE(r.pointerPathRecorded);
    ASSERT_GE(r.positions.size(), 50u);
    double lastX = 0;
    for (const MousePosition& p : r.positions) {
        // On the line from (50, 310) to (550, 60) in points, y up, within a pixel.
        const double expectedY = 310 - (p.x - 50) / 2;
        EXPECT_NEAR(p.y, expectedY, 1.0) << p.x;
        EXPECT_GE(p.x, lastX);
        lastX = p.x;
    }
    EXPECT_NEAR(r.positions.back().x, 550, 1.0);
    EXPECT_NEAR(r.positions.back().y, 60, 1.0);
}

TEST(MouseDataRecorder, StoppingWithoutAStartGivesTheEmptyRecording) {
    MouseDataRecorder recorder(MouseDataRecorder::Services{});
    for (int i = 0; i < 2; ++i) {
        const MouseRecording r = recorder.stopRecording();
        EXPECT_EQ(r, MouseRecording::empty(r.createdAt));
        EXPECT_EQ(r.frameRate, 60);
        EXPECT_EQ(r.scaleFactor, 1);
    }
}

TEST_F(RecorderTake, StoppingWhilePausedEndsAtThePause) {
    start({{0, 0}, {1920, 1080}});
    pause(200ms);
    clock->pause(HostTime::now());
    recorder->pauseRecording();
    const double pausedAt = now();
    act("mousedown 1");
    pause(200ms);
    const MouseRecording r = recorder->stopRecording();
    xdotool("mouseup 1");
    EXPECT_NEAR(r.recordingDuration, pausedAt, kTolerance);
    EXPECT_TRUE(r.clicks.empty());
    for (const auto& p : r.positions) EXPECT_LE(p.timestamp, pausedAt);
}

TEST_F(RecorderTake, NothingIsRecordedBeforeTheFirstFrame) {
    recorder = std::make_unique<MouseDataRecorder>(MouseDataRecorder::Services{input, nullptr});
    recorder->startRecording({{0, 0}, {1920, 1080}}, 1, 60, clock);   // the clock has no epoch yet
    xdotool("mousemove 300 300 click 1 type a");
    pause(200ms);
    const MouseRecording r = recorder->stopRecording();
    EXPECT_TRUE(r.positions.empty() && r.clicks.empty() && r.keyboardEvents.empty() && r.uiStateSamples.empty());
    EXPECT_EQ(r.recordingDuration, 0);
}

namespace {

class RecorderAccessibility : public RecorderTake {
protected:
    void SetUp() override {
        RecorderTake::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the accessibility bus";
        inspector = std::make_shared<AccessibilityInspector>(AtspiAccessibility::shared());
        ASSERT_TRUE(inspector->isAvailable(5s));
    }
    std::string at(const FixtureWindow& window, const Rect& widget) const {
        const Point p = window.centreOf(widget);
        return "mousemove " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
    }
    // Waits until the fixture's tree answers on the bus.
    void waitForTree(const FixtureWindow& window) {
        const Point p = space.accessibilityPointFromPixels(window.centreOf(FixtureWindow::kButton));
        for (int i = 0; i < 30 && !inspector->elementAt(p, 500ms); ++i) pause(100ms);
    }
    std::shared_ptr<AccessibilityInspector> inspector;
};

}  // namespace

TEST_F(RecorderAccessibility, ClicksAndSamplesCarryTheElementAndTheCaret) {
    FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE);
    ASSERT_TRUE(window.ok());
    waitForTree(window);
    start(input->displays().front().frame, inspector);
    act(at(window, FixtureWindow::kButton) + " click 1");
    act(at(window, FixtureWindow::kTextField) + " click 1");
    act("key End");
    pause(1300ms);   // at least one accessibility sample over the focused text field
    const MouseRecording r = recorder->stopRecording();

    ASSERT_EQ(r.clicks.size(), 2u);
    ASSERT_TRUE(r.clicks[0].targetElement);
    const UIElementInfo& button = *r.clicks[0].targetElement;
    EXPECT_EQ(button.role, "AXButton");
    EXPECT_EQ(button.title, "Press me");
    EXPECT_TRUE(button.isClickable);
    EXPECT_EQ(button.applicationName, "vorlane_accessibility_fixture");
    EXPECT_EQ(button.frame, space.accessibilityRectFromPixels(window.widgetPixels(FixtureWindow::kButton)));
    ASSERT_TRUE(r.clicks[1].targetElement);
    EXPECT_EQ(r.clicks[1].targetElement->role, "AXTextField");

    const auto overText = std::find_if(r.uiStateSamples.begin(), r.uiStateSamples.end(), [](const UIStateSample& s) {
        return s.elementInfo && s.elementInfo->role == "AXTextField" && s.caretBounds;
    });
    ASSERT_NE(overText, r.uiStateSamples.end());
    const Rect field = space.accessibilityRectFromPixels(window.widgetPixels(FixtureWindow::kTextField));
    EXPECT_TRUE(field.contains({overText->caretBounds->minX(), overText->caretBounds->midY()}));
}

TEST_F(RecorderAccessibility, NoKeyEventIsRecordedWhileAPasswordFieldHasTheFocus) {
    FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE, "text");
    ASSERT_TRUE(window.ok());
    waitForTree(window);
    start(input->displays().front().frame, inspector);
    pause(300ms);
    // Straight from the click into typing: the focus notice may come after the first keys.
    act(at(window, FixtureWindow::kPasswordField) + " click 1 type --delay 15 'hunter2'");
    pause(400ms);
    const Window left = act(at(window, FixtureWindow::kTextField) + " click 1");
    pause(1200ms);   // past the margin that late notices reach back
    act("type --delay 15 'ok'");
    pause(200ms);
    const MouseRecording r = recorder->stopRecording();

    expectOnlyOk(r);
    for (const auto& k : r.keyboardEvents) EXPECT_GT(k.timestamp, left.to);
}

// On Wayland the keys come from the kernel's devices (decoded as the reader decodes them) through
// the Wayland input monitor; the password rule is the same one. That desktop drew the pointer into
// its frames here: the take has no pointer path and says so.
TEST_F(RecorderAccessibility, OnTheWaylandPathKeysTypedIntoAPasswordFieldAreDroppedToo) {
    FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE, "text");
    ASSERT_TRUE(window.ok());
    waitForTree(window);
    TemporaryFolder noDevices;
    auto wayland = std::make_shared<WaylandInputMonitor>(noDevices.path());
    wayland->setCursorMetadata(false);
    recorder = std::make_unique<MouseDataRecorder>(MouseDataRecorder::Services{wayland, inspector});
    clock->start(HostTime::now());
    recorder->startRecording(input->displays().front().frame, 1, 60, clock);
    EvdevInputDecoder decoder("us");
    auto type = [&](std::initializer_list<uint16_t> keys) {
        for (uint16_t key : keys)
            for (int value : {1, 0}) {
                pause(15ms);
                if (auto e = decoder.decode({HostTime::now().nanoseconds, EV_KEY, key, value})) wayland->deliver(*e);
            }
    };
    pause(300ms);
    xdotool(at(window, FixtureWindow::kPasswordField) + " click 1");
    type({KEY_H, KEY_U, KEY_N, KEY_T, KEY_E, KEY_R, KEY_2});
    pause(400ms);
    xdotool(at(window, FixtureWindow::kTextField) + " click 1");
    pause(1200ms);   // past the margin that late notices reach back
    type({KEY_O, KEY_K});
    pause(200ms);
    const MouseRecording r = recorder->stopRecording();

    expectOnlyOk(r);
    EXPECT_FALSE(r.pointerPathRecorded);
    EXPECT_TRUE(r.positions.empty());
    EXPECT_TRUE(r.clicks.empty());
}

TEST_F(RecorderAccessibility, AGtkPasswordDialogLeavesNoKeyEventsAndNoCaretInTheTake) {
    start(input->displays().front().frame, inspector);
    pause(300ms);
    const Window before = act("type --delay 15 'ab'");
    pause(1300ms);   // past the margin that focus notices reach back

    ThirdPartyApp dialog({"zenity", "--password", "--title=Vorlane password test"});
    ASSERT_TRUE(dialog.ok());
    const auto shown = dialog.waitForWindow();
    ASSERT_TRUE(shown) << "zenity showed no window";
    xdotool("windowactivate --sync " + std::to_string(shown->windowId));
    for (int i = 0; i < 100 && !inspector->passwordFieldFocused(); ++i) pause(50ms);
    ASSERT_TRUE(inspector->passwordFieldFocused());
    act("type --delay 20 'S3cr#tPw!Z'");
    pause(1200ms);   // an accessibility sample while the password field has the focus
    act("key Return");
    // A busy desktop is slow to close it, and can lose the key: it is sent again to the dialog.
    auto typed = dialog.waitForExit(std::chrono::seconds(8));
    if (!typed) {
        xdotool("windowactivate --sync " + std::to_string(shown->windowId));
        act("key Return");
        typed = dialog.waitForExit(std::chrono::seconds(15));
    }
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, "S3cr#tPw!Z\n");   // the keys did reach the dialog
    for (int i = 0; i < 100 && inspector->passwordFieldFocused(); ++i) pause(50ms);
    ASSERT_FALSE(inspector->passwordFieldFocused());
    const Window after = act("type --delay 15 'ok'");
    pause(200ms);
    const MouseRecording r = recorder->stopRecording();

    // No caret of the password field either (its place tells the password's length).
    const Rect dialogFrame = space.accessibilityRectFromPixels(shown->pixelFrame);
    for (const auto& sample : r.uiStateSamples) {
        if (sample.caretBounds) {
            EXPECT_FALSE(dialogFrame.contains({sample.caretBounds->midX(), sample.caretBounds->midY()})) << sample.timestamp;
        }
    }
    // Before and after intact, nothing in between.
    const auto downs = keyDowns(r);
    ASSERT_EQ(downs.size(), 4u);
    const char* expected[] = {"a", "b", "o", "k"};
    for (std::size_t i = 0; i < downs.size(); ++i) EXPECT_EQ(downs[i].character, expected[i]);
    EXPECT_EQ(r.keyboardEvents.size(), 8u);
    for (const auto& k : r.keyboardEvents) {
        const bool inBefore = k.timestamp >= before.from - kTolerance && k.timestamp <= before.to + kTolerance;
        const bool inAfter = k.timestamp >= after.from - kTolerance && k.timestamp <= after.to + kTolerance;
        EXPECT_TRUE(inBefore || inAfter) << k.timestamp;
    }
}

// A desktop of the test's own whose window manager gives the focus to the window under the pointer.
// A pointer crossing into a password dialog moves the focus there with no click: keys typed a moment
// before belong to the window the pointer came from and are kept; nothing typed in the password field
// is, not even a key-up.
TEST(RecorderFocusFollowsMouse, KeysTypedJustBeforeThePointerCrossesIntoAPasswordDialogAreKept) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the accessibility bus";
    TemporaryFolder folder;
    testsupport::PrivateXServer server(folder.path(), "1280x800x24");
    ASSERT_TRUE(server.running());
    const char* shared = std::getenv("DISPLAY");
    const std::string sharedDisplay = shared ? shared : "";
    ::setenv("DISPLAY", server.name().c_str(), 1);
    struct RestoreDisplay {
        std::string value;
        ~RestoreDisplay() {
            if (value.empty()) ::unsetenv("DISPLAY");
            else ::setenv("DISPLAY", value.c_str(), 1);
        }
    } restore{sharedDisplay};
    std::ofstream(folder.path() / "jwmrc") << "<?xml version=\"1.0\"?><JWM><FocusModel>sloppy</FocusModel></JWM>";
    ThirdPartyApp windowManager({"jwm", "-f", (folder.path() / "jwmrc").string()});
    ASSERT_TRUE(windowManager.ok());
    pause(500ms);

    ThirdPartyApp entry({"zenity", "--entry", "--title=Vorlane entry"});
    ThirdPartyApp password({"zenity", "--password", "--title=Vorlane password"});
    const auto entryWindow = entry.waitForWindow();
    const auto passwordWindow = password.waitForWindow();
    ASSERT_TRUE(entryWindow && passwordWindow);
    // Side by side: the pointer goes from one to the other.
    xdotool("windowmove " + std::to_string(entryWindow->windowId) + " 40 100");
    xdotool("windowmove " + std::to_string(passwordWindow->windowId) + " 700 100");
    pause(300ms);
    const auto placed = [](const ThirdPartyApp& app) {
        const auto w = app.waitForWindow();
        return "mousemove " + std::to_string(int(w->pixelFrame.midX())) + " " + std::to_string(int(w->pixelFrame.midY()));
    };
    const std::string overEntry = placed(entry), overPassword = placed(password);

    auto input = std::make_shared<X11InputMonitor>();
    auto inspector = std::make_shared<AccessibilityInspector>(AtspiAccessibility::shared());
    ASSERT_TRUE(inspector->isAvailable(5s));
    auto clock = std::make_shared<RecordingClock>();
    MouseDataRecorder recorder(MouseDataRecorder::Services{input, inspector});
    clock->start(HostTime::now());
    recorder.startRecording(input->displays().front().frame, 1, 60, clock);

    xdotool(overEntry);
    for (int i = 0; i < 100 && inspector->passwordFieldFocused(); ++i) pause(50ms);
    ASSERT_FALSE(inspector->passwordFieldFocused());
    pause(300ms);
    xdotool("type --delay 15 ab");
    pause(300ms);
    xdotool(overPassword);   // the focus follows the pointer into the dialog
    for (int i = 0; i < 100 && !inspector->passwordFieldFocused(); ++i) pause(10ms);
    ASSERT_TRUE(inspector->passwordFieldFocused());
    xdotool("type --delay 15 hunter2");
    xdotool("keydown Return");
    xdotool(overEntry);      // released in the other window: a key-up of the password's last key
    xdotool("keyup Return");
    for (int i = 0; i < 100 && inspector->passwordFieldFocused(); ++i) pause(10ms);
    ASSERT_FALSE(inspector->passwordFieldFocused());
    pause(300ms);
    xdotool("type --delay 15 ok");
    pause(200ms);
    const MouseRecording r = recorder.stopRecording();

    std::string downs;
    for (const auto& k : r.keyboardEvents) {
        if (k.type == KeyEventType::keyDown && k.character) downs += *k.character;
        EXPECT_NE(k.keyCode, VirtualKeyCode::returnKey) << "nothing of the password field";
    }
    EXPECT_EQ(downs, "abok");
    EXPECT_EQ(r.keyboardEvents.size(), 8u);
}

