#include "Take/EventMonitoring/EventMonitorManager.h"
#include "Platform/X11/ScriptedInput.h"
#include "Platform/X11/X11InputMonitor.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vorlane;
using namespace vorlane::scripted;
using namespace std::chrono_literals;

TEST(EventMonitorManager, AMonitorUnderAnIdentifierInUseReplacesTheOldOne) {
    VORLANE_REQUIRE_DISPLAY();
    auto source = std::make_shared<X11InputMonitor>();
    EventMonitorManager manager(source);
    std::atomic<int> first = 0;
    Collector<InputEvent> second;
    Collector<InputEvent> keys;
    const InputEventMask clickDown = inputEventMask(InputEventType::leftMouseDown, InputEventType::rightMouseDown);
    manager.addMonitor("clickDown", clickDown, [&](const InputEvent&) { ++first; });
    manager.addMonitor("clickDown", clickDown, [&](const InputEvent& e) { second.add(e); });
    manager.addMonitor("keys", inputEventMask(InputEventType::keyDown), [&](const InputEvent& e) { keys.add(e); });
    EXPECT_EQ(manager.monitorCount(), 2u);

    xdotool("click 3 key a");
    EXPECT_EQ(second.waitUntil([](const auto& all) { return !all.empty(); }).size(), 1u);
    EXPECT_EQ(second.items().front().type, InputEventType::rightMouseDown);
    EXPECT_EQ(keys.waitUntil([](const auto& all) { return !all.empty(); }).size(), 1u);
    EXPECT_EQ(first, 0);

    manager.removeAllMonitors();
    EXPECT_EQ(manager.monitorCount(), 0u);
    xdotool("click 1 key b");
    pause(200ms);
    EXPECT_EQ(second.items().size(), 1u);
    EXPECT_EQ(keys.items().size(), 1u);
}

TEST(EventMonitorManager, WithoutAnXServerMonitorsAreKeptAndNeverFire) {
    EventMonitorManager manager(nullptr);
    manager.addMonitor("scroll", inputEventMask(InputEventType::scrollWheel), [](const InputEvent&) { FAIL(); });
    EXPECT_EQ(manager.monitorCount(), 1u);
    manager.removeAllMonitors();
    EXPECT_EQ(manager.monitorCount(), 0u);
}
