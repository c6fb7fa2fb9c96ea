#include "Platform/X11/WindowPicking.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

WindowInfo window(uint32_t id, Rect frame, std::string title = "Editor", int pid = 100,
                  std::optional<WindowType> type = std::nullopt, bool skipsTaskbar = false) {
    WindowInfo w;
    w.windowId = id;
    w.frame = frame;
    w.title = std::move(title);
    w.processId = pid;
    w.type = type;
    w.skipsTaskbar = skipsTaskbar;
    return w;
}

constexpr int kOwn = 4242;
const Point kPoint{150, 150};

}  // namespace

TEST(WindowPicking, TheFrontMostPickableWindowUnderThePointWins) {
    const WindowInfo behind = window(2, {{0, 0}, {800, 600}}, "Behind");
    const struct {
        const char* why;
        WindowInfo front;
        uint32_t expected;
    } cases[] = {
        {"a plain window in front", window(1, {{100, 100}, {100, 100}}), 1},
        {"99 points wide is too small", window(1, {{100, 100}, {99, 300}}), 2},
        {"99 points high is too small", window(1, {{100, 100}, {300, 99}}), 2},
        {"a dialog counts", window(1, {{100, 100}, {200, 200}}, "Open", 100, WindowType::dialog), 1},
        {"a dock never", window(1, {{100, 100}, {200, 200}}, "panel", 100, WindowType::dock), 2},
        {"a utility palette never", window(1, {{100, 100}, {200, 200}}, "Tools", 100, WindowType::utility), 2},
        {"a skip-taskbar helper never", window(1, {{100, 100}, {200, 200}}, "Helper", 100, std::nullopt, true), 2},
        {"this program's own window never", window(1, {{100, 100}, {200, 200}}, "Tessary", kOwn), 2},
        {"a name beginning with \"display \"", window(1, {{100, 100}, {200, 200}}, "Display 1"), 2},
        {"\"display\" elsewhere in the name is fine", window(1, {{100, 100}, {200, 200}}, "My display settings"), 1},
        {"a name containing \"backstop\"", window(1, {{100, 100}, {200, 200}}, "Desktop BackStop"), 2},
        {"a window without a name passes", window(1, {{100, 100}, {200, 200}}, ""), 1},
        {"a window that does not contain the point", window(1, {{300, 300}, {200, 200}}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto found = detectWindow({c.front, behind}, kPoint, kOwn);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->windowId, c.expected);
    }
}

TEST(WindowPicking, NothingPickableUnderThePointIsNone) {
    EXPECT_FALSE(detectWindow({}, kPoint, kOwn));
    EXPECT_FALSE(detectWindow({window(1, {{100, 100}, {50, 50}}), window(2, {{0, 0}, {800, 600}}, "x", kOwn)}, kPoint, kOwn));
}

TEST(WindowPicking, TheListOrderDecidesNotTheSize) {
    // Front first: the small window over the large one is chosen, and the other way round.
    const WindowInfo small = window(1, {{120, 120}, {120, 120}});
    const WindowInfo large = window(2, {{0, 0}, {800, 600}});
    EXPECT_EQ(detectWindow({small, large}, kPoint, kOwn)->windowId, 1u);
    EXPECT_EQ(detectWindow({large, small}, kPoint, kOwn)->windowId, 2u);
}
