// The Wayland input monitor: stream cursor positions placed in the take's capture area, events of
// the kernel's devices placed where the stream last showed the pointer, drags made of the two, and
// no pointer events (nor path) where the stream carries no cursor metadata.
#include "Platform/Wayland/PipeWireScreenStream.h"
#include "Platform/Wayland/WaylandInputMonitor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlane {
namespace {

TEST(WaylandInputMonitor, StreamPixelsLandInTheCaptureAreaWithTheOriginFlipped) {
    struct Case {
        Rect area;
        double x, y;
        int width, height;
        Point expected;
    } cases[] = {
        {{{0, 0}, {1280, 720}}, 0, 0, 1280, 720, {0, 720}},             // top-left pixel: top of the area
        {{{0, 0}, {1280, 720}}, 1280, 720, 1280, 720, {1280, 0}},
        {{{100, 50}, {1280, 720}}, 640, 360, 1280, 720, {740, 410}},    // an area away from the origin
        {{{0, 0}, {1280, 720}}, 1920, 540, 3840, 2160, {640, 540}},     // a HiDPI stream: half-size points
        {{{0, 0}, {0, 0}}, 10, 20, 100, 200, {10, 180}},                // no area known: pixels as points
    };
    for (const Case& c : cases) {
        const Point p = WaylandInputMonitor::globalPoint(c.area, c.x, c.y, c.width, c.height);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.x << "," << c.y;
    }
}

struct Heard {
    std::vector<InputEvent> events;
    void listen(WaylandInputMonitor& monitor) {
        monitor.subscribe(~InputEventMask{0}, [this](const InputEvent& e) { events.push_back(e); });
    }
};

StreamCursorSample at(int x, int y, int64_t ns) {
    StreamCursorSample s;
    s.visible = true;
    s.x = x;
    s.y = y;
    s.streamWidth = 1280;
    s.streamHeight = 720;
    s.hostTime = HostTime::fromNanoseconds(ns);
    return s;
}

InputEvent event(InputEventType type, int64_t ns) {
    InputEvent e;
    e.type = type;
    e.hostTimeNs = ns;
    return e;
}

TEST(WaylandInputMonitor, WithCursorMetadataClicksAndDragsFollowTheStreamsPointer) {
    TemporaryFolder noDevices;
    WaylandInputMonitor monitor(noDevices.path());
    monitor.setCaptureArea({{0, 0}, {1280, 720}});
    monitor.setCursorMetadata(true);
    Heard heard;
    heard.listen(monitor);
    EXPECT_TRUE(monitor.recordsPointerPath());
    EXPECT_FALSE(monitor.hasPointerLocation());
    monitor.deliver(event(InputEventType::leftMouseDown, 1));   // before any position: where would it be?
    monitor.deliver(event(InputEventType::leftMouseUp, 2));
    EXPECT_TRUE(heard.events.empty());

    StreamCursorSample hidden = at(5, 5, 3);
    hidden.visible = false;
    monitor.followCursor(hidden);
    EXPECT_FALSE(monitor.hasPointerLocation());
    monitor.followCursor(at(100, 20, 4));
    ASSERT_TRUE(monitor.hasPointerLocation());
    EXPECT_EQ(monitor.pointerLocation(), (Point{100, 700}));
    monitor.deliver(event(InputEventType::leftMouseDown, 5));
    monitor.followCursor(at(100, 20, 6));   // no move: no drag
    monitor.followCursor(at(200, 120, 7));
    monitor.deliver(event(InputEventType::leftMouseUp, 8));
    monitor.followCursor(at(300, 120, 9));  // button up: a move, no drag
    monitor.deliver(event(InputEventType::keyDown, 10));

    ASSERT_EQ(heard.events.size(), 4u);
    EXPECT_EQ(heard.events[0].type, InputEventType::leftMouseDown);
    EXPECT_EQ(heard.events[0].location, (Point{100, 700}));
    EXPECT_EQ(heard.events[1].type, InputEventType::leftMouseDragged);
    EXPECT_EQ(heard.events[1].location, (Point{200, 600}));
    EXPECT_EQ(heard.events[1].hostTimeNs, 7);
    EXPECT_EQ(heard.events[2].type, InputEventType::leftMouseUp);
    EXPECT_EQ(heard.events[2].location, (Point{200, 600}));
    EXPECT_EQ(heard.events[3].type, InputEventType::keyDown);
}

TEST(WaylandInputMonitor, WithoutCursorMetadataOnlyKeysComeAndNoPathIsRecorded) {
    TemporaryFolder noDevices;
    WaylandInputMonitor monitor(noDevices.path());
    EXPECT_EQ(monitor.deviceCount(), 0u);
    monitor.setCaptureArea({{0, 0}, {1280, 720}});
    monitor.setCursorMetadata(false);
    Heard heard;
    heard.listen(monitor);
    monitor.followCursor(at(100, 20, 1));   // a stray sample changes nothing
    for (auto type : {InputEventType::leftMouseDown, InputEventType::leftMouseUp, InputEventType::scrollWheel,
                      InputEventType::rightMouseDown, InputEventType::keyDown, InputEventType::keyUp})
        monitor.deliver(event(type, 2));
    EXPECT_FALSE(monitor.recordsPointerPath());
    EXPECT_FALSE(monitor.hasPointerLocation());
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(heard.events[0].type, InputEventType::keyDown);
    EXPECT_EQ(heard.events[1].type, InputEventType::keyUp);
}

}  // namespace
}  // namespace vorlane
