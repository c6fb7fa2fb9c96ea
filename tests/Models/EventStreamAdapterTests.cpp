#include "Models/EventStreamAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ClickKind = ClickEventData::ClickType;
using Flags = KeyboardEventData::ModifierFlags;

constexpr int64_t S = 5'000'000;   // processTimeStartMs

StrandRecordingMetadata metadata(int64_t width = 1920, int64_t height = 1080, double scale = 2) {
    StrandRecordingMetadata m;
    m.processTimeStartMs = S;
    m.display = {width, height, scale};
    return m;
}

StrandMouseMoveEvent move(int64_t ms, double x, double y) { return {"mouseMoved", S + ms, 0, x, y, {}, {}, {}}; }

StrandMouseClickEvent click(const char* type, const char* button, int64_t ms, double x = 0, double y = 0) {
    StrandMouseClickEvent c;
    c.type = type;
    c.button = button;
    c.processTimeMs = S + ms;
    c.x = x;
    c.y = y;
    return c;
}

StrandKeystrokeEvent key(const char* type, std::optional<uint16_t> code, std::vector<std::string> modifiers,
                         std::optional<std::string> character = std::nullopt) {
    return {type, S + 10, 0, code, std::move(character), false, std::move(modifiers)};
}

EventStreamAdapter adapter(std::vector<StrandMouseMoveEvent> moves, std::vector<StrandMouseClickEvent> clicks,
                           std::vector<StrandKeystrokeEvent> keys = {},
                           const StrandRecordingMetadata& meta = metadata()) {
    return EventStreamAdapter(moves, clicks, keys, meta, 42, 30);
}

TEST(EventStreamAdapter, MovesBecomeSecondsAndNormalisedPointsWithYUp) {
    const auto source = adapter({move(1500, 960, 270), move(-20, -192, 1188)}, {});
    EXPECT_EQ(source.duration(), 42);
    EXPECT_EQ(source.frameRate(), 30);
    ASSERT_EQ(source.positions().size(), 2u);
    // In time order: the second record comes first.
    EXPECT_EQ(source.positions()[1], (MousePositionData{1.5, {0.5, 0.75}, std::nullopt, std::nullopt}));
    EXPECT_EQ(source.positions()[0].time, -0.02);
    EXPECT_NEAR(source.positions()[0].position.x, -0.1, 1e-12);   // not clamped
    EXPECT_NEAR(source.positions()[0].position.y, -0.1, 1e-12);
}

TEST(EventStreamAdapter, PressesAndReleasesByTypeAndButton) {
    const auto source = adapter({}, {
        click("mouseDown", "left", 100), click("mouseUp", "left", 200), click("mouseDown", "right", 300),
        click("mouseUp", "right", 400), click("mouseDown", "middle", 500), click("mouseDragged", "left", 600),
        click("MouseDown", "left", 700), click("mouseDown", "Left", 800),
    });
    std::vector<ClickKind> kinds;
    for (const auto& c : source.clicks()) kinds.push_back(c.clickType);
    EXPECT_THAT(kinds, ElementsAre(ClickKind::leftDown, ClickKind::leftUp, ClickKind::rightDown, ClickKind::rightUp));
    EXPECT_EQ(source.clicks()[3].time, 0.4);
}

TEST(EventStreamAdapter, ClickElementsNeedRoleAndFrame) {
    auto withElement = click("mouseDown", "left", 0);
    withElement.elementRole = "AXButton";
    withElement.elementFrameX = 1;
    withElement.elementFrameY = 2;
    withElement.elementFrameW = 3;
    withElement.elementFrameH = 4;
    withElement.elementAppName = "  Files \n";
    auto noHeight = withElement;
    noHeight.elementFrameH.reset();
    noHeight.elementAppName = " \t ";
    auto clickable = withElement;
    clickable.elementIsClickable = true;
    clickable.elementSubrole = "AXCloseButton";
    clickable.elementTitle = "Close";

    const auto source = adapter({}, {withElement, noHeight, clickable});
    const auto& clicks = source.clicks();
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0].elementInfo,
              (UIElementInfo{"AXButton", std::nullopt, {{1, 2}, {3, 4}}, std::nullopt, false, "  Files \n"}));
    EXPECT_EQ(clicks[0].appBundleID, "files");
    EXPECT_EQ(clicks[1].elementInfo, std::nullopt);
    EXPECT_EQ(clicks[1].appBundleID, std::nullopt);
    EXPECT_EQ(clicks[2].elementInfo,
              (UIElementInfo{"AXButton", "AXCloseButton", {{1, 2}, {3, 4}}, "Close", true, "  Files \n"}));
}

TEST(EventStreamAdapter, KeysReadCodesTypesAndModifiers) {
    const auto source = adapter({}, {}, {
        key("keyDown", 8, {"command", "capsLock", "function", "hyper"}, "c"),
        key("keyUp", std::nullopt, {"shift", "control", "option", "command"}),
        key("keydown", 36, {}),
        key("", 36, {}),
    });
    const auto& keys = source.keyboardEvents();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], (KeyboardEventData{0.01, 8, KeyboardEventData::EventType::keyDown, Flags{Flags::command}, "c"}));
    EXPECT_EQ(keys[1].keyCode, 0);
    EXPECT_EQ(keys[1].modifiers.rawValue, 15u);
    EXPECT_EQ(keys[2].eventType, KeyboardEventData::EventType::keyUp);
    EXPECT_EQ(keys[3].eventType, KeyboardEventData::EventType::keyUp);
}

TEST(EventStreamAdapter, MetadataWithoutAPositivePixelSizeMeansNoInput) {
    for (const auto& [width, height] : {std::pair{0, 1080}, {1920, 0}, {-1920, 1080}}) {
        const auto source = adapter({move(0, 1, 1), move(10, 500, 500)},
                                    {click("mouseDown", "left", 0), click("mouseUp", "left", 20)},
                                    {key("keyDown", 0, {})}, metadata(width, height));
        EXPECT_THAT(source.positions(), IsEmpty());
        EXPECT_THAT(source.clicks(), IsEmpty());
        EXPECT_THAT(source.keyboardEvents(), IsEmpty());
        EXPECT_THAT(source.dragEvents(), IsEmpty());
        EXPECT_EQ(source.duration(), 42);
    }
}

// Drags on a 1000 × 1000 pixel frame, so 20 pixels are 0.02 frame units.
std::vector<DragEventData> drags(std::vector<StrandMouseClickEvent> clicks, std::vector<StrandMouseMoveEvent> moves) {
    return EventStreamAdapter::synthesizeDragEvents(clicks, moves, 1000, 1000, S);
}

TEST(EventStreamAdapter, DragRebuild) {
    const auto press = click("mouseDown", "left", 1000, 100, 100);
    const auto release = click("mouseUp", "left", 3000, 900, 900);
    const auto edgePress = click("mouseDown", "left", 1000, 0, 100);   // at x = 0, distances along x are exact
    const struct {
        const char* name;
        std::vector<StrandMouseClickEvent> clicks;
        std::vector<StrandMouseMoveEvent> moves;
        std::vector<DragEventData> expected;
    } cases[] = {
        {"largest distance 0.019", {edgePress, release}, {move(1100, 10, 100), move(1200, 19, 100), move(1300, 5, 100)}, {}},
        {"largest distance 0.02 ends at the last move",
         {edgePress, release},
         {move(1100, 10, 100), move(1200, 20, 100), move(1300, 5, 100)},
         {{1, 3, {0, 0.9}, {0.005, 0.9}, DragEventData::DragType::selection}}},
        {"one move is not enough", {press, release}, {move(1500, 800, 800)}, {}},
        {"moves at the press and release times count",
         {press, release},
         {move(500, 900, 900), move(1000, 100, 100), move(3000, 500, 100), move(3001, 900, 900)},
         {{1, 3, {0.1, 0.9}, {0.5, 0.9}, DragEventData::DragType::selection}}},
        {"right buttons never drag",
         {click("mouseDown", "right", 1000, 100, 100), click("mouseUp", "right", 3000)},
         {move(1100, 500, 500), move(1200, 600, 600)}, {}},
        {"only the first left release is tried",
         {press, click("mouseUp", "left", 1050), click("mouseUp", "left", 3000)},
         {move(1100, 500, 500), move(1200, 600, 600)}, {}},
        {"two presses share the first release",
         {click("mouseDown", "left", 1000, 100, 100), click("mouseDown", "left", 1500, 500, 500),
          click("mouseUp", "left", 2000), click("mouseUp", "left", 9000)},
         {move(1100, 100, 100), move(1600, 500, 500), move(1900, 530, 500), move(8000, 0, 0)},
         {{1, 2, {0.1, 0.9}, {0.53, 0.5}, DragEventData::DragType::selection},
          {1.5, 2, {0.5, 0.5}, {0.53, 0.5}, DragEventData::DragType::selection}}},
        {"a release before its press has no moves", {press, click("mouseUp", "left", 500)},
         {move(600, 500, 500), move(900, 600, 600)}, {}},
        {"no release", {press}, {move(1100, 500, 500), move(1200, 600, 600)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = drags(c.clicks, c.moves);
        ASSERT_EQ(result.size(), c.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_DOUBLE_EQ(result[i].startTime, c.expected[i].startTime);
            EXPECT_DOUBLE_EQ(result[i].endTime, c.expected[i].endTime);
            EXPECT_DOUBLE_EQ(result[i].startPosition.x, c.expected[i].startPosition.x);
            EXPECT_DOUBLE_EQ(result[i].startPosition.y, c.expected[i].startPosition.y);
            EXPECT_DOUBLE_EQ(result[i].endPosition.x, c.expected[i].endPosition.x);
            EXPECT_DOUBLE_EQ(result[i].endPosition.y, c.expected[i].endPosition.y);
        }
    }
}

// The rule read literally: every move scanned for every press.
std::vector<DragEventData> dragsByScanning(const std::vector<StrandMouseClickEvent>& clicks,
                                           const std::vector<StrandMouseMoveEvent>& moves, double w, double h) {
    std::vector<DragEventData> out;
    auto norm = [&](double x, double y) { return NormalizedPoint{x / w, 1 - y / h}; };
    for (std::size_t a = 0; a < clicks.size(); ++a) {
        if (clicks[a].type != "mouseDown" || clicks[a].button != "left") continue;
        std::size_t r = a + 1;
        while (r < clicks.size() && !(clicks[r].type == "mouseUp" && clicks[r].button == "left")) ++r;
        if (r == clicks.size()) continue;
        std::vector<const StrandMouseMoveEvent*> between;
        for (const auto& m : moves)
            if (m.processTimeMs >= clicks[a].processTimeMs && m.processTimeMs <= clicks[r].processTimeMs)
                between.push_back(&m);
        if (between.size() < 2) continue;
        const NormalizedPoint p = norm(clicks[a].x, clicks[a].y);
        double farthest = 0;
        for (const auto* m : between) {
            const NormalizedPoint q = norm(m->x, m->y);
            farthest = std::max(farthest, std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y)));
        }
        if (farthest < 0.02) continue;
        out.push_back({(clicks[a].processTimeMs - S) / 1000.0, (clicks[r].processTimeMs - S) / 1000.0, p,
                       norm(between.back()->x, between.back()->y), DragEventData::DragType::selection});
    }
    return out;
}

TEST(EventStreamAdapter, DragRebuildMatchesAFullScanOnRandomStreams) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int64_t> time(0, 5000);
        std::uniform_real_distribution<double> coordinate(0, 1000);
        std::vector<StrandMouseMoveEvent> moves;
        for (int i = 0; i < 300; ++i) moves.push_back(move(round % 2 ? time(random) : i * 17, coordinate(random), coordinate(random)));
        if (round % 4 == 1) std::shuffle(moves.begin(), moves.end(), random);   // files made elsewhere
        std::vector<StrandMouseClickEvent> clicks;
        const char* types[] = {"mouseDown", "mouseUp"};
        const char* buttons[] = {"left", "left", "right"};
        for (int i = 0; i < 40; ++i)
            clicks.push_back(click(types[random() % 2], buttons[random() % 3], time(random), coordinate(random),
                                   coordinate(random)));
        const auto expected = dragsByScanning(clicks, moves, 1000, 800);
        EXPECT_EQ(EventStreamAdapter::synthesizeDragEvents(clicks, moves, 1000, 800, S), expected);
        std::vector<EventStreamMovePoint> points;
        for (const auto& m : moves) points.push_back({m.processTimeMs, m.x, m.y});
        EXPECT_EQ(EventStreamAdapter::synthesizeDragEvents(clicks, points, 1000, 800, S), expected);
    }
}

TEST(UIStateSamples, NormalisePointsThroughPixelsAndKeepAccessibilityRects) {
    StrandUIStateEvent bare;
    bare.processTimeMs = S + 2500;
    bare.cursorX = 480;
    bare.cursorY = 135;
    StrandUIStateEvent full = bare;
    full.elementRole = "AXTextArea";
    full.elementFrameX = 10;
    full.elementFrameY = 20;
    full.elementFrameW = 300;
    full.elementFrameH = 200;
    full.caretX = 40;
    full.caretY = 50;
    full.caretW = 1;
    full.caretH = 16;
    StrandUIStateEvent partialCaret = bare;
    partialCaret.caretX = 1;
    partialCaret.caretY = 1;
    partialCaret.caretW = 1;

    const auto samples = uiStateSamples({bare, full, partialCaret}, metadata(1920, 1080, 2), sequentialUuidSource());
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].timestamp, 2.5);
    EXPECT_EQ(samples[0].cursorPosition, (Point{0.5, 0.75}));
    EXPECT_EQ(samples[0].elementInfo, std::nullopt);
    EXPECT_EQ(samples[0].caretBounds, std::nullopt);
    EXPECT_EQ(samples[1].elementInfo,
              (UIElementInfo{"AXTextArea", std::nullopt, {{10, 20}, {300, 200}}, std::nullopt, false, std::nullopt}));
    EXPECT_EQ(samples[1].caretBounds, (Rect{{40, 50}, {1, 16}}));
    EXPECT_EQ(samples[2].caretBounds, std::nullopt);
    EXPECT_NE(samples[0].id, samples[1].id);

    EXPECT_THAT(uiStateSamples({bare}, metadata(0, 1080, 2)), IsEmpty());
}

}  // namespace
}  // namespace vorlane
