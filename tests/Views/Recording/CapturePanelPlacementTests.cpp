#include "Views/Recording/CapturePanelPlacement.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

// A 1920 × 1080 main screen with a 32-point task bar at the bottom, and a 1280 × 1024 screen to its
// right (global points, y up).
const PanelScreen kMain{{{0, 0}, {1920, 1080}}, {{0, 32}, {1920, 1048}}};
const PanelScreen kSecond{{{1920, 0}, {1280, 1024}}, {{1920, 0}, {1280, 1024}}};
const std::vector<PanelScreen> kScreens{kMain, kSecond};
const Size kToolbar{280, 56};

}  // namespace

TEST(CapturePanelPlacement, TheToolbarOpensOnTheScreenUnderThePointer) {
    const struct {
        const char* why;
        std::optional<Point> pointer;
        Point expected;
    } cases[] = {
        {"main screen: centred, 60 above the task bar", Point{500, 500}, {960 - 140, 32 + 60}},
        {"secondary screen: centred on it", Point{2500, 100}, {1920 + 640 - 140, 60}},
        {"pointer on no screen: the main screen", Point{-500, -500}, {960 - 140, 92}},
        {"pointer unknown: the main screen", std::nullopt, {960 - 140, 92}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto origin = toolbarOrigin(kScreens, c.pointer, kToolbar);
        ASSERT_TRUE(origin);
        EXPECT_EQ(*origin, c.expected);
    }
    EXPECT_FALSE(toolbarOrigin({}, Point{1, 1}, kToolbar));
}

TEST(CapturePanelPlacement, EveryOriginIsKeptOnTheScreenHoldingTheCentre) {
    const struct {
        const char* why;
        Point requested;
        Size size;
        Point expected;
    } cases[] = {
        {"inside: unchanged", {100, 100}, kToolbar, {100, 100}},
        {"over the task bar: pushed up", {100, 0}, kToolbar, {100, 32}},
        {"off the top: pushed down", {100, 1060}, kToolbar, {100, 1080 - 56}},
        {"half off the right of the secondary: back in", {3000, 500}, kToolbar, {3200 - 280, 500}},
        {"centre off every screen: the main screen's area", {-1000, 2000}, kToolbar, {0, 1080 - 56}},
        {"wider than the screen: ends at its right edge", {50, 100}, {2000, 56}, {1920 - 2000, 100}},
        {"taller than the screen: ends at its top edge", {50, 100}, {280, 1200}, {50, 1080 - 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(clampedOrigin(kScreens, c.requested, c.size), c.expected);
    }
    EXPECT_EQ(clampedOrigin({}, {-5000, 7}, kToolbar), (Point{-5000, 7})) << "no screen: as asked";
}
