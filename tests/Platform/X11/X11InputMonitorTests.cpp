#include "Platform/X11/X11Error.h"
#include "Platform/X11/X11InputMonitor.h"
#include "Platform/X11/ScriptedInput.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cmath>
#include <memory>
#include <thread>

using namespace vorlane;
using namespace vorlane::scripted;
using namespace std::chrono_literals;

namespace {

constexpr InputEventMask kEverything = ~InputEventMask{0};

std::vector<InputEvent> ofType(const std::vector<InputEvent>& events, InputEventType type) {
    std::vector<InputEvent> out;
    for (const auto& e : events)
        if (e.type == type) out.push_back(e);
    return out;
}

std::size_t countOf(const std::vector<InputEvent>& events, InputEventType type) { return ofType(events, type).size(); }

class X11InputMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        VORLANE_REQUIRE_DISPLAY();
        monitor = std::make_unique<X11InputMonitor>();
        space = monitor->coordinateSpace();
        subscription = monitor->subscribe(kEverything, [this](const InputEvent& e) { events.add(e); });
        xdotool("mousemove 10 10");
        pause(100ms);
        events.clear();
    }
    // Root pixels (as xdotool names them) in global points.
    Point global(double x, double y) const { return space.globalPointFromPixels({x, y}); }

    Collector<InputEvent> events;   // outlives the monitor that feeds it
    std::unique_ptr<X11InputMonitor> monitor;
    X11CoordinateSpace space;
    X11InputMonitor::SubscriptionId subscription = 0;
};

}  // namespace

TEST(X11InputMonitorSetup, WithoutAnXServerConstructionFailsWithATypedError) {
    try {
        X11InputMonitor monitor(":9876");
        FAIL() << "connected to a display that does not exist";
    } catch (const X11Error& error) {
        EXPECT_EQ(error.reason(), X11Error::Reason::noDisplay);
        EXPECT_FALSE(error.userDescription().empty());
    }
}

TEST_F(X11InputMonitorTest, XvfbOffersEveryCapability) {
    EXPECT_EQ(monitor->capabilities(), (X11InputMonitor::Capabilities{true, true, true, true}));
    const auto displays = monitor->displays();
    ASSERT_FALSE(displays.empty());
    EXPECT_TRUE(displays.front().isPrimary);
    EXPECT_EQ(displays.front().scaleFactor, 1);
    EXPECT_EQ(space.primaryHeightPoints(), displays.front().frame.size.height);
}

TEST_F(X11InputMonitorTest, PointerMovesAreSeenAndCachedInGlobalPoints) {
    const int64_t before = monotonicNs();
    xdotool("mousemove 300 200");
    const auto seen = events.waitUntil([](const auto& all) { return countOf(all, InputEventType::mouseMoved) > 0; });
    const auto moves = ofType(seen, InputEventType::mouseMoved);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().location, global(300, 200));
    EXPECT_NEAR(double(moves.back().hostTimeNs - before), 0, 200e6);
    EXPECT_EQ(monitor->pointerLocation(), global(300, 200));
}

TEST_F(X11InputMonitorTest, ButtonsWheelAndDragsArriveWithThePointerLocation) {
    xdotool("mousemove 400 300 click 1");
    xdotool("click 3");
    xdotool("click 4 click 5 click 6");
    xdotool("mousedown 1 mousemove 450 320 mousemove 500 340 mouseup 1");
    // Moves travel on another connection than buttons: wait for both.
    const auto seen = events.waitUntil([](const auto& all) {
        return countOf(all, InputEventType::leftMouseUp) >= 2 && countOf(all, InputEventType::leftMouseDragged) >= 2;
    });

    const auto downs = ofType(seen, InputEventType::leftMouseDown);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].location, global(400, 300));
    EXPECT_EQ(downs[0].button, 1);
    EXPECT_EQ(countOf(seen, InputEventType::rightMouseDown), 1u);
    EXPECT_EQ(countOf(seen, InputEventType::rightMouseUp), 1u);

    const auto scrolls = ofType(seen, InputEventType::scrollWheel);
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0].scrollDeltaY, 1);
    EXPECT_EQ(scrolls[1].scrollDeltaY, -1);
    EXPECT_EQ(scrolls[2].scrollDeltaX, 1);
    EXPECT_FALSE(scrolls[0].hasPreciseScrollingDeltas);

    const auto drags = ofType(seen, InputEventType::leftMouseDragged);
    ASSERT_GE(drags.size(), 2u);
    EXPECT_EQ(drags.back().location, global(500, 340));
}

TEST_F(X11InputMonitorTest, AButtonHandledLateKeepsThePlaceItHappenedAt) {
    // A busy moment: each button holds the input thread while the pointer goes on to the next place.
    const auto slow = monitor->subscribe(inputEventMask(InputEventType::leftMouseDown, InputEventType::leftMouseUp),
                                         [](const InputEvent&) { std::this_thread::sleep_for(150ms); });
    xdotool("mousemove 200 150 click 1 mousemove 600 420 click 1 mousemove 40 30 click 1 mousemove 700 50");
    const auto seen = events.waitUntil([](const auto& all) { return countOf(all, InputEventType::leftMouseUp) >= 3; });
    monitor->unsubscribe(slow);

    const Point places[] = {global(200, 150), global(600, 420), global(40, 30)};
    const auto downs = ofType(seen, InputEventType::leftMouseDown);
    const auto ups = ofType(seen, InputEventType::leftMouseUp);
    ASSERT_EQ(downs.size(), 3u);
    ASSERT_EQ(ups.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(downs[i].location, places[i]) << "press " << i;
        EXPECT_EQ(ups[i].location, places[i]) << "release " << i;
    }
}

TEST_F(X11InputMonitorTest, KeysCarryVirtualCodesShiftedCharactersAndModifiers) {
    xdotool("type --delay 20 'aB!'");
    xdotool("key ctrl+s super+c alt+x Return");
    xdotool("key shift");   // a modifier alone records nothing
    const auto seen = events.waitUntil([](const auto& all) { return countOf(all, InputEventType::keyUp) >= 7; });
    const auto downs = ofType(seen, InputEventType::keyDown);
    ASSERT_EQ(downs.size(), 7u);

    const struct { uint16_t code; std::optional<std::string> characters; uint32_t flags; } expected[] = {
        {0, "a", 0},
        {11, "B", ModifierFlag::shift},
        {18, "!", ModifierFlag::shift},
        {1, "\x13", ModifierFlag::control},   // Control turns s into its control character
        {8, "c", ModifierFlag::command},
        {7, "x", ModifierFlag::option},
        {36, "\r", 0},
    };
    for (std::size_t i = 0; i < downs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(downs[i].keyCode, expected[i].code);
        EXPECT_EQ(downs[i].characters, expected[i].characters);
        EXPECT_EQ(downs[i].modifierFlags, expected[i].flags);
    }
    EXPECT_EQ(countOf(seen, InputEventType::keyUp), 7u);
}

TEST_F(X11InputMonitorTest, NoKeyEventIsDeliveredWhileAnotherClientGrabsTheKeyboard) {
    // The grab of a screen locker (core) and of a toolkit prompt (XInput2).
    for (const bool xinput : {false, true}) {
        SCOPED_TRACE(xinput ? "XInput2 grab" : "core grab");
        int screenNumber = 0;
        xcb_connection_t* locker = xcb_connect(nullptr, &screenNumber);
        ASSERT_EQ(xcb_connection_has_error(locker), 0);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(locker)).data->root;
        uint8_t status = 0xFF;
        if (xinput) {
            xcb_input_xi_query_version_reply_t* version =
                xcb_input_xi_query_version_reply(locker, xcb_input_xi_query_version(locker, 2, 2), nullptr);
            free(version);
            const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
            xcb_input_xi_grab_device_reply_t* reply = xcb_input_xi_grab_device_reply(
                locker,
                xcb_input_xi_grab_device(locker, root, XCB_CURRENT_TIME, XCB_NONE, 3 /* master keyboard */,
                                         XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &mask),
                nullptr);
            if (reply) status = reply->status;
            free(reply);
        } else {
            xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
                locker, xcb_grab_keyboard(locker, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr);
            if (reply) status = reply->status;
            free(reply);
        }
        ASSERT_EQ(status, XCB_GRAB_STATUS_SUCCESS);
        pause(100ms);
        EXPECT_TRUE(monitor->keyboardGrabbedElsewhere());

        // Nothing of what is typed under another client's grab, not even its key codes; the first
        // key after the grab shows the monitor did not stop.
        xdotool("type --delay 20 'pw'");
        pause(200ms);
        EXPECT_EQ(countOf(events.items(), InputEventType::keyDown), 0u);
        EXPECT_EQ(countOf(events.items(), InputEventType::keyUp), 0u);

        xcb_disconnect(locker);   // the grab ends with its client
        pause(100ms);
        xdotool("type 'ok'");
        // The events of one connection come in order: none of the grab's keys came late either.
        const auto seen = events.waitUntil([](const auto& all) { return countOf(all, InputEventType::keyUp) >= 2; });
        const auto downs = ofType(seen, InputEventType::keyDown);
        ASSERT_EQ(downs.size(), 2u);
        EXPECT_EQ(downs[0].characters, "o");
        EXPECT_EQ(downs[1].characters, "k");
        EXPECT_EQ(countOf(seen, InputEventType::keyUp), 2u);
        EXPECT_FALSE(monitor->keyboardGrabbedElsewhere());
        events.clear();
    }
}

TEST_F(X11InputMonitorTest, AnUnsubscribedHandlerHearsNothingMore) {
    Collector<InputEvent> clicksOnly;
    const auto id = monitor->subscribe(inputEventMask(InputEventType::leftMouseDown),
                                       [&](const InputEvent& e) { clicksOnly.add(e); });
    xdotool("click 1");
    EXPECT_EQ(clicksOnly.waitUntil([](const auto& all) { return !all.empty(); }).size(), 1u);
    monitor->unsubscribe(id);
    xdotool("click 1");
    events.waitUntil([](const auto& all) { return countOf(all, InputEventType::leftMouseDown) >= 2; });
    EXPECT_EQ(clicksOnly.items().size(), 1u);
}
