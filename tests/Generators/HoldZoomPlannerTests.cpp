#include "Generators/HoldZoomPlanner.h"

#include "GeneratorFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
using Type = ClickEventData::ClickType;

constexpr TransformValue kIdentity{1, {0.5, 0.5}};

std::vector<Move> plan(const std::vector<ClickEventData>& clicks, const std::vector<MousePositionData>& positions,
                       double duration) {
    return moves(HoldZoomPlanner::segments(clicks, positions, duration, sequentialUuidSource()));
}

std::vector<ClickEventData> hold(double press, double release, NormalizedPoint at) {
    return {click(press, at.x, at.y, Type::leftDown), click(release, at.x, at.y, Type::leftUp)};
}

std::vector<ClickEventData> operator+(std::vector<ClickEventData> a, const std::vector<ClickEventData>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HoldZoomPlanner, AStillHoldZoomsInLingersAndZoomsOut) {
    const TransformValue zoomed{2.0, {0.3, 0.4}};
    const auto m = plan(hold(2.0, 3.0, {0.3, 0.4}), glide(0, 20, {0.3, 0.4}, {0.3, 0.4}), 20);
    ASSERT_EQ(m.size(), 3u);
    expectMove(m[0], 2.0, 2.5, kIdentity, zoomed);
    expectMove(m[1], 2.5, 6.0, zoomed, zoomed);
    expectMove(m[2], 6.0, 6.6, zoomed, kIdentity);
}

TEST(HoldZoomPlanner, OnlyLongStillLeftPressesAreHolds) {
    const NormalizedPoint p{0.5, 0.5};
    const struct {
        const char* name;
        std::vector<ClickEventData> clicks;
        std::vector<MousePositionData> positions;
        bool isHold;
    } cases[] = {
        {"held exactly 0.8 s", hold(1.0, 1.8, p), {}, true},   // 1.8 − 1.0 is exactly the double 0.8
        {"held 0.79 s", hold(1.0, 1.79, p), {}, false},
        {"pointer moved 0.011 (a drag)", hold(2.0, 3.0, p), {pointer(2.5, 0.511, 0.5)}, false},
        {"pointer moved 0.009", hold(2.0, 3.0, p), {pointer(2.5, 0.509, 0.5)}, true},
        {"a sample exactly at the press time counts", hold(2.0, 3.0, p), {pointer(2.0, 0.5, 0.52)}, false},
        {"a sample exactly at the release time counts", hold(2.0, 3.0, p), {pointer(3.0, 0.5, 0.52)}, false},
        {"samples outside the hold are ignored", hold(2.0, 3.0, p),
         {pointer(1.99, 0.9, 0.9), pointer(3.01, 0.9, 0.9)}, true},
        {"samples out of time order are still all seen", hold(2.0, 3.0, p),
         {pointer(3.5, 0.5, 0.5), pointer(2.5, 0.52, 0.5), pointer(1.0, 0.5, 0.5)}, false},
        {"release moved away from the press", {click(2.0, 0.5, 0.5), click(3.0, 0.52, 0.5, Type::leftUp)}, {}, false},
        {"right button, however long", {click(2.0, 0.5, 0.5, Type::rightDown), click(5.0, 0.5, 0.5, Type::rightUp)},
         {}, false},
        {"release without a press", {click(3.0, 0.5, 0.5, Type::leftUp)}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!plan(c.clicks, c.positions, 20).empty(), c.isHold);
    }
}

TEST(HoldZoomPlanner, ASecondPressReplacesAnUnreleasedOne) {
    const auto m = plan({click(1.0, 0.2, 0.2), click(2.0, 0.7, 0.7), click(3.0, 0.7, 0.7, Type::leftUp)}, {}, 20);
    ASSERT_FALSE(m.empty());
    expectMove(m[0], 2.0, 2.5, kIdentity, {2.0, {0.7, 0.7}});
}

TEST(HoldZoomPlanner, APressDuringTheLingerGlidesToTheNewPoint) {
    const TransformValue first{2.0, {0.3, 0.3}};
    const TransformValue second{2.0, {0.7, 0.6}};
    // Released at 3.0; the next press at 4.0 comes before the linger ends at 6.0.
    const auto m = plan(hold(2.0, 3.0, {0.3, 0.3}) + hold(4.0, 5.0, {0.7, 0.6}), {}, 20);
    ASSERT_EQ(m.size(), 5u);
    expectMove(m[0], 2.0, 2.5, kIdentity, first);
    expectMove(m[1], 2.5, 4.0, first, first);
    expectMove(m[2], 4.0, 4.5, first, second);
    expectMove(m[3], 4.5, 8.0, second, second);
    expectMove(m[4], 8.0, 8.6, second, kIdentity);
}

TEST(HoldZoomPlanner, APressDuringTheZoomOutTurnsBackFromWhereTheViewGot) {
    const TransformValue first{2.0, {0.3, 0.3}};
    const TransformValue second{2.0, {0.7, 0.6}};
    // The linger ends at 6.0; the next press at 6.3 cuts the zoom-out half-way (p = 0.5, eased 0.5).
    const TransformValue halfWay{1.5, {0.4, 0.4}};
    const auto m = plan(hold(2.0, 3.0, {0.3, 0.3}) + hold(6.3, 7.3, {0.7, 0.6}), {}, 20);
    ASSERT_EQ(m.size(), 6u);
    expectMove(m[1], 2.5, 6.0, first, first);
    expectMove(m[2], 6.0, 6.3, first, halfWay);
    expectMove(m[3], 6.3, 6.8, halfWay, second);
    expectMove(m[4], 6.8, 10.3, second, second);

    // A press 0.6 s or more after the linger finds the view fully out.
    const auto late = plan(hold(2.0, 3.0, {0.3, 0.3}) + hold(7.0, 8.0, {0.7, 0.6}), {}, 20);
    ASSERT_EQ(late.size(), 6u);
    expectMove(late[2], 6.0, 6.6, first, kIdentity);
    expectMove(late[3], 7.0, 7.5, kIdentity, second);
}

TEST(HoldZoomPlanner, TheEndOfTheVideoClipsAndDrops) {
    const TransformValue zoomed{2.0, {0.02, 0.5}};   // centres are not clamped
    // The hold ends 1 s before the end: the linger is clipped and no zoom-out is left.
    const auto m = plan(hold(2.0, 9.0, {0.02, 0.5}), {}, 10);
    ASSERT_EQ(m.size(), 2u);
    expectMove(m[0], 2.0, 2.5, kIdentity, zoomed);
    expectMove(m[1], 2.5, 10.0, zoomed, zoomed);

    EXPECT_THAT(plan(hold(10.0, 11.0, {0.5, 0.5}), {}, 10), ::testing::IsEmpty());
    EXPECT_THAT(plan(hold(12.0, 13.0, {0.5, 0.5}), {}, 10), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vorlane
