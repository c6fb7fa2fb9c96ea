// The input handlers' own rules, fed with events as the input monitor delivers them. The timestamp
// provider stands for the take's clock: host milliseconds are recorded seconds / 1000, and the
// stretch the test marks as paused has no recorded time.
#include "Take/Recording/EventHandlers/ClickEventHandler.h"
#include "Take/Recording/EventHandlers/DragEventHandler.h"
#include "Take/Recording/EventHandlers/KeyboardEventHandler.h"
#include "Take/Recording/EventHandlers/ScrollEventHandler.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

constexpr int64_t kMs = 1'000'000;

struct Take {
    int64_t pausedFromMs = -1;   // [pausedFromMs, pausedToMs) has no recorded time
    int64_t pausedToMs = -1;
    CoordinateConverter converter{{{100, 50}, {800, 600}}, 1080, 1};

    RecordedTimestampProvider timestamps() const {
        return [this](int64_t hostNs) -> std::optional<double> {
            const int64_t ms = hostNs / kMs;
            if (ms >= pausedFromMs && ms < pausedToMs) return std::nullopt;
            return double(ms) / 1000;
        };
    }
    CoordinateConverterProvider converterProvider() const {
        return [this] { return std::optional(converter); };
    }
};

InputEvent event(InputEventType type, int64_t ms, Point location = {300, 250}) {
    InputEvent e;
    e.type = type;
    e.hostTimeNs = ms * kMs;
    e.location = location;
    return e;
}

const Rect kBounds{{100, 50}, {800, 600}};

}  // namespace

TEST(ClickEventHandler, PairsPressesWithReleasesOfTheSameButton) {
    Take take;
    ClickEventHandler clicks(nullptr, take.converterProvider(), take.timestamps());
    clicks.handleMouseUp(event(InputEventType::leftMouseUp, 500));   // no press: nothing
    clicks.handleMouseDown(event(InputEventType::leftMouseDown, 1000, {300, 250}), kBounds);
    clicks.handleMouseDown(event(InputEventType::rightMouseDown, 1100, {400, 350}), kBounds);
    clicks.handleMouseUp(event(InputEventType::leftMouseUp, 1010));    // 0.01 s: at least 0.05
    clicks.handleMouseUp(event(InputEventType::rightMouseUp, 1400));   // 0.3 s
    clicks.handleMouseDown(event(InputEventType::otherMouseDown, 1500), kBounds);   // not monitored
    clicks.handleMouseUp(event(InputEventType::otherMouseUp, 1600));

    const auto recorded = clicks.clicks();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].type, ClickType::left);
    EXPECT_DOUBLE_EQ(recorded[0].timestamp, 1.0);
    EXPECT_DOUBLE_EQ(recorded[0].duration, 0.05);
    EXPECT_EQ((Point{recorded[0].x, recorded[0].y}), (Point{200, 200}));   // relative to the capture origin
    EXPECT_EQ(recorded[1].type, ClickType::right);
    EXPECT_NEAR(recorded[1].duration, 0.3, 1e-9);
    EXPECT_EQ(recorded[1].targetElement, std::nullopt);
    EXPECT_NE(recorded[0].id, recorded[1].id);
}

TEST(ClickEventHandler, APauseClosesHeldButtonsAndDropsWhatHappensInside) {
    Take take;
    take.pausedFromMs = 2000;
    take.pausedToMs = 3000;
    ClickEventHandler clicks(nullptr, take.converterProvider(), take.timestamps());
    clicks.handleMouseDown(event(InputEventType::leftMouseDown, 1990), kBounds);   // held across the pause
    clicks.finalizePendingClicks(1.992);
    clicks.handleMouseUp(event(InputEventType::leftMouseUp, 3100));               // after the resume: nothing more
    clicks.handleMouseDown(event(InputEventType::rightMouseDown, 2500), kBounds);  // pressed inside the pause
    clicks.handleMouseUp(event(InputEventType::rightMouseUp, 3200));

    const auto recorded = clicks.clicks();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_DOUBLE_EQ(recorded[0].timestamp, 1.99);
    EXPECT_DOUBLE_EQ(recorded[0].duration, 0.05);
}

TEST(ScrollEventHandler, IgnoresTinyDeltasAndPlacesScrollsInTheCapture) {
    Take take;
    ScrollEventHandler scrolls(take.converterProvider(), take.timestamps());
    const struct { double dx, dy; bool recorded; } cases[] = {
        {0.1, -0.1, false}, {0.1, 0.11, true}, {0, -1, true}, {-0.05, 0, false},
    };
    int64_t ms = 100;
    for (const auto& c : cases) {
        InputEvent e = event(InputEventType::scrollWheel, ms += 100, {150, 60});
        e.scrollDeltaX = c.dx;
        e.scrollDeltaY = c.dy;
        scrolls.handleScroll(e, kBounds);
    }
    const auto recorded = scrolls.scrollEvents();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_DOUBLE_EQ(recorded[0].deltaY, 0.11);
    EXPECT_DOUBLE_EQ(recorded[1].deltaY, -1);
    EXPECT_EQ((Point{recorded[0].x, recorded[0].y}), (Point{50, 10}));

    // Without a converter the screen bounds given with the event place it.
    ScrollEventHandler withoutConverter([] { return std::optional<CoordinateConverter>(); }, take.timestamps());
    InputEvent e = event(InputEventType::scrollWheel, 900, {150, 60});
    e.scrollDeltaY = 2;
    withoutConverter.handleScroll(e, {{0, 0}, {10, 10}});
    EXPECT_EQ(withoutConverter.scrollEvents().at(0).x, 150);
}

TEST(DragEventHandler, KeepsOneDragPerStretchWhenItsEndsAreTenPointsApart) {
    Take take;
    Point pointer;
    DragEventHandler drags(take.converterProvider(), take.timestamps(), [&] { return pointer; });
    const struct { double distance; bool recorded; } cases[] = {{9.9, false}, {10, true}};
    int64_t ms = 0;
    for (const auto& c : cases) {
        drags.handleDrag(event(InputEventType::leftMouseDragged, ms += 1000, {200, 100}), kBounds);
        pointer = {200 + c.distance, 100};
        drags.finalizePendingDrag(kBounds, double(ms) / 1000 + 0.5);
    }
    auto recorded = drags.dragEvents();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_DOUBLE_EQ(recorded[0].startTimestamp, 2.0);
    EXPECT_DOUBLE_EQ(recorded[0].endTimestamp, 2.5);
    EXPECT_EQ((Point{recorded[0].startX, recorded[0].startY}), (Point{100, 50}));
    EXPECT_EQ((Point{recorded[0].endX, recorded[0].endY}), (Point{110, 50}));
    EXPECT_EQ(recorded[0].type, DragType::selection);

    // Press, drag, release, press, drag, release, stop: one drag from the first drag event.
    drags.handleDrag(event(InputEventType::leftMouseDragged, 5000, {200, 100}), kBounds);
    drags.handleDrag(event(InputEventType::leftMouseDragged, 6000, {400, 300}), kBounds);
    pointer = {600, 400};
    drags.finalizePendingDrag(kBounds, 7.0);
    recorded = drags.dragEvents();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_DOUBLE_EQ(recorded[1].startTimestamp, 5.0);
    EXPECT_EQ((Point{recorded[1].endX, recorded[1].endY}), (Point{500, 350}));
}

TEST(KeyboardEventHandler, RecordsKeysWithModifiersAndNothingOfSecretInput) {
    Take take;
    bool passwordFocused = false;
    KeyboardEventHandler keys(nullptr, take.timestamps(), [&] { return passwordFocused; });
    auto key = [&](int64_t ms, uint16_t code, const char* text, uint32_t flags = 0) {
        InputEvent e = event(InputEventType::keyDown, ms);
        e.keyCode = code;
        if (text) e.characters = text;
        e.modifierFlags = flags;
        keys.handleKeyboardEvent(e);
    };
    key(1000, 0, "A", ModifierFlag::shift);
    key(1100, 8, "c", ModifierFlag::command | ModifierFlag::option | ModifierFlag::control | ModifierFlag::capsLock);
    key(1200, 35, nullptr);   // no characters
    passwordFocused = true;   // focused before any notice
    key(1300, 13, "w");
    passwordFocused = false;
    key(1400, 1, "s");
    key(1500, 2, "d");
    keys.handleKeyboardEvent(event(InputEventType::leftMouseDown, 1600));   // not a key: ignored

    auto recorded = keys.keyboardEvents();
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded[0].character, "A");
    EXPECT_EQ(recorded[0].modifiers, (KeyModifiers{false, true, false, false, false, false}));
    EXPECT_EQ(recorded[1].modifiers, (KeyModifiers{true, false, true, true, false, true}));
    EXPECT_EQ(recorded[2].character, std::nullopt);
    EXPECT_EQ(recorded[2].keyCode, 35);
    EXPECT_EQ(recorded[3].character, "s");

    // The notice that a password field has the focus came late: what came since the margin goes,
    // and nothing is kept until the focus leaves it.
    keys.beginSecretInput(1450 * kMs);
    key(1700, 3, "f");
    recorded = keys.keyboardEvents();
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[3].character, "s");
    keys.endSecretInput();
    key(1800, 4, "h");
    recorded = keys.keyboardEvents();
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded[4].character, "h");
    EXPECT_EQ(recorded[4].keyCode, 4);
}

// A key-up whose key-down was not recorded (typed in the password field, or dropped by a late notice)
// would tell a key of the password: it is never recorded on its own.
TEST(KeyboardEventHandler, NeverRecordsAKeyUpWithoutItsKeyDown) {
    Take take;
    KeyboardEventHandler keys(nullptr, take.timestamps());
    auto key = [&](InputEventType type, int64_t ms, uint16_t code) {
        InputEvent e = event(type, ms);
        e.keyCode = code;
        keys.handleKeyboardEvent(e);
    };
    const InputEventType down = InputEventType::keyDown, up = InputEventType::keyUp;
    key(down, 1000, 1);
    key(up, 1050, 1);
    key(up, 1060, 1);        // a second release (xdotool sends some): no press left for it
    key(down, 1100, 2);      // pressed before the focus moved, released in the password field
    keys.beginSecretInput(1150 * kMs);
    key(up, 1200, 2);
    key(down, 1250, 36);     // Return in the password field
    keys.endSecretInput();
    key(up, 1300, 36);       // released after the focus left
    key(down, 1400, 3);
    keys.beginSecretInput(1380 * kMs);   // a late notice takes the press back…
    keys.endSecretInput();
    key(up, 1450, 3);        // …so its release goes too
    key(down, 1500, 4);
    key(up, 1550, 4);

    std::vector<std::pair<KeyEventType, uint16_t>> recorded;
    for (const auto& k : keys.keyboardEvents()) recorded.emplace_back(k.type, k.keyCode);
    using Key = KeyEventType;
    EXPECT_EQ(recorded, (std::vector<std::pair<KeyEventType, uint16_t>>{
                            {Key::keyDown, 1}, {Key::keyUp, 1}, {Key::keyDown, 2}, {Key::keyDown, 4}, {Key::keyUp, 4}}));
}

TEST(KeyboardEventHandler, WithoutAnInputSourceStartRefusesAndStopDoesNothing) {
    Take take;
    KeyboardEventHandler keys(nullptr, take.timestamps());
    EXPECT_FALSE(keys.start());
    keys.stop();
    EXPECT_TRUE(keys.keyboardEvents().empty());
}
