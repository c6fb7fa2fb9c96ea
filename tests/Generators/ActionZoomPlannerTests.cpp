#include "Generators/ActionZoomPlanner.h"

#include "GeneratorFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
using Type = ClickEventData::ClickType;

constexpr TransformValue kIdentity{1, {0.5, 0.5}};

std::vector<CameraSegment> plan(const std::vector<ClickEventData>& clicks, const std::vector<double>& keys,
                                const std::vector<MousePositionData>& positions, const std::vector<TimeRange>& cuts,
                                double duration) {
    return ActionZoomPlanner::segments(clicks, keys, positions, cuts, duration, sequentialUuidSource());
}

void expectContinuousAndOrdered(const std::vector<CameraSegment>& segments) {
    for (std::size_t i = 0; i < segments.size(); ++i) {
        EXPECT_LT(segments[i].startTime, segments[i].endTime) << "segment " << i;
        EXPECT_TRUE(segments[i].kind.isManual());
        if (i > 0) {
            EXPECT_LE(segments[i - 1].endTime, segments[i].startTime + 1e-12) << "segment " << i;
        }
    }
}

TEST(ActionZoomPlanner, NothingToShowGivesNoSegments) {
    const std::vector<MousePositionData> resting = glide(0, 10, {0.5, 0.5}, {0.5, 0.5});
    const struct {
        const char* name;
        std::vector<ClickEventData> clicks;
        std::vector<double> keys;
        std::vector<TimeRange> cuts;
        double duration;
    } cases[] = {
        {"no clicks or keys", {}, {}, {}, 10},
        {"every action inside a cut", {click(2, 0.3, 0.3)}, {4.0}, {{1, 5}}, 10},
        {"duration zero", {click(2, 0.3, 0.3)}, {}, {}, 0},
        {"cuts cover the whole take", {click(2, 0.3, 0.3)}, {}, {{0, 6}, {5, 10}}, 10},
        {"releases and double clicks only",
         {click(2, 0.3, 0.3, Type::leftUp), click(3, 0.3, 0.3, Type::rightUp), click(4, 0.3, 0.3, Type::doubleClick)},
         {},
         {},
         10},
        {"clicks outside the frame", {click(2, -0.01, 0.5), click(3, 0.5, 1.01)}, {}, {}, 10},
        {"click exactly on a cut's start", {click(2, 0.3, 0.3)}, {}, {{2, 3}}, 10},
        {"click exactly on a cut's end", {click(3, 0.3, 0.3)}, {}, {{2, 3}}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(plan(c.clicks, c.keys, resting, c.cuts, c.duration), ::testing::IsEmpty());
    }
}

TEST(ActionZoomPlanner, OneClickZoomsInAheadOfItAndHoldsToTheEnd) {
    const auto segments = plan({click(2.0, 0.4, 0.6)}, {}, glide(0, 10, {0.4, 0.6}, {0.4, 0.6}), {}, 10);
    ASSERT_EQ(segments.size(), 2u);
    const auto m = moves(segments);
    EXPECT_DOUBLE_EQ(m[0].start, firstStepAtOrAfter(1.4));
    EXPECT_DOUBLE_EQ(m[0].end, 2.0);
    EXPECT_EQ(m[0].from, kIdentity);
    EXPECT_EQ(m[0].to, (TransformValue{1.8, {0.4, 0.6}}));
    EXPECT_DOUBLE_EQ(m[1].start, 2.0);
    EXPECT_DOUBLE_EQ(m[1].end, 10.0);
    EXPECT_EQ(m[1].from, m[0].to);
    EXPECT_EQ(m[1].to, m[0].to);
    EXPECT_NE(segments[0].id, segments[1].id);
}

TEST(ActionZoomPlanner, ZoomInTimingAndCentreClamp) {
    const struct {
        const char* name;
        ClickEventData click;
        double expectedStart;
        double expectedEnd;
        NormalizedPoint expectedCentre;
    } cases[] = {
        {"early click keeps the shortest zoom-in", click(0.1, 0.5, 0.5), 0, 0.2, {0.5, 0.5}},
        {"negative time counts as 0", click(-1, 0.5, 0.5), 0, 0.2, {0.5, 0.5}},
        {"corner click keeps the view inside the frame", click(3, 0.05, 0.95), firstStepAtOrAfter(2.4), 3,
         {0.2777777777777778, 0.7222222222222222}},
        {"click after the end happens at the end", click(12, 0.5, 0.5), firstStepAtOrAfter(9.4), 10, {0.5, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = moves(plan({c.click}, {}, {}, {}, 10));
        ASSERT_FALSE(m.empty());
        EXPECT_DOUBLE_EQ(m[0].start, c.expectedStart);
        EXPECT_DOUBLE_EQ(m[0].end, c.expectedEnd);
        EXPECT_DOUBLE_EQ(m[0].to.center.x, c.expectedCentre.x);
        EXPECT_DOUBLE_EQ(m[0].to.center.y, c.expectedCentre.y);
        EXPECT_LE(m.back().end, 10.0);
    }
}

TEST(ActionZoomPlanner, RightButtonPressesCountAsClicks) {
    const auto m = moves(plan({click(2, 0.4, 0.4, Type::rightDown)}, {}, {}, {}, 10));
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].to, (TransformValue{1.8, {0.4, 0.4}}));
}

TEST(ActionZoomPlanner, FarSecondClickIsReachedThroughAWideDetour) {
    const auto positions = glide(0, 2, {0.3, 0.3}, {0.3, 0.3}) + glide(2, 2.5, {0.3, 0.3}, {0.7, 0.7}) +
                           glide(2.5, 10, {0.7, 0.7}, {0.7, 0.7});
    const auto segments = plan({click(2.0, 0.3, 0.3), click(2.5, 0.7, 0.7)}, {}, positions, {}, 10);
    expectContinuousAndOrdered(segments);
    const auto m = moves(segments);
    const auto wide = std::find_if(m.begin(), m.end(), [](const Move& move) { return move.to.zoom == 1.3; });
    ASSERT_NE(wide, m.end());
    ASSERT_NE(wide + 1, m.end());
    EXPECT_EQ(wide->from, (TransformValue{1.8, {0.3, 0.3}}));
    EXPECT_EQ(wide->to, (TransformValue{1.3, {0.5, 0.5}}));
    EXPECT_EQ((wide + 1)->from, wide->to);
    EXPECT_EQ((wide + 1)->to, (TransformValue{1.8, {0.7, 0.7}}));
    EXPECT_DOUBLE_EQ(wide->end, (wide + 1)->start);
    EXPECT_DOUBLE_EQ(wide->end, (wide->start + (wide + 1)->end) / 2);   // switches at the middle of the move
    EXPECT_GE((wide + 1)->end, 2.5);
}

TEST(ActionZoomPlanner, NearbyOrPassedActionsCauseNoMove) {
    const struct {
        const char* name;
        std::vector<ClickEventData> clicks;
        NormalizedPoint expectedCentre;
    } cases[] = {
        // 0.05 lies within 0.3/1.8 of the centre on both axes.
        {"second click near the centre", {click(2.0, 0.5, 0.5), click(2.5, 0.55, 0.55)}, {0.5, 0.5}},
        // The second click passes while the first zoom-in (0…0.2 s) runs.
        {"second click during the zoom-in", {click(0.1, 0.3, 0.3), click(0.15, 0.7, 0.7)}, {0.3, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = moves(plan(c.clicks, {}, {}, {}, 3));
        ASSERT_FALSE(m.empty());
        for (const Move& move : m) {
            if (move.to == kIdentity) continue;
            EXPECT_EQ(move.to, (TransformValue{1.8, c.expectedCentre}));
        }
    }
}

TEST(ActionZoomPlanner, ZoomsOutOnceThePointerHasLeftAndSettled) {
    // The pointer rests on the click, leaves the view at 3 s and then rests (or keeps moving until 6 s).
    const auto atRest = glide(0, 2.99, {0.5, 0.5}, {0.5, 0.5}) + glide(3.0, 20, {0.95, 0.5}, {0.95, 0.5});
    const auto wandering = glide(0, 2.99, {0.5, 0.5}, {0.5, 0.5}) + glide(3.0, 6.0, {0.95, 0.0}, {0.95, 1.5}) +
                           glide(6.0, 20, {0.95, 1.5}, {0.95, 1.5});
    const struct {
        const char* name;
        std::vector<MousePositionData> positions;
        double earliest;
        double latest;
    } cases[] = {
        // Left at the 3.0 s step; away for 1.5 s and settled from then on.
        {"pointer at rest outside", atRest, 4.5 - 1e-9, 4.5 + 1.0 / 30 + 1e-9},
        // Moving 0.5 per second until 6 s: settled once 0.3 s back lies within 0.03, after 6.24 s.
        {"pointer still moving", wandering, 6.24, 6.3 + 1.0 / 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = moves(plan({click(1.0, 0.5, 0.5)}, {}, c.positions, {}, 20));
        const auto out = std::find_if(m.begin(), m.end(), [](const Move& move) { return move.to == kIdentity; });
        ASSERT_NE(out, m.end());
        EXPECT_GE(out->start, c.earliest);
        EXPECT_LE(out->start, c.latest);
        EXPECT_NEAR(out->end - out->start, 0.8, 1e-9);
        EXPECT_EQ(out + 1, m.end());   // nothing follows the zoom-out
    }
}

TEST(ActionZoomPlanner, AnActionAheadKeepsTheViewUntilItComes) {
    const auto positions = glide(0, 2.99, {0.5, 0.5}, {0.5, 0.5}) + glide(3.0, 20, {0.95, 0.5}, {0.95, 0.5});
    const auto m = moves(plan({click(1.0, 0.5, 0.5), click(5.5, 0.5, 0.5)}, {}, positions, {}, 20));
    for (const Move& move : m) {
        if (move.to == kIdentity) {
            EXPECT_GE(move.start, 5.5);
        }
    }
}

TEST(ActionZoomPlanner, TypingWithoutPointerSamplesZoomsWhereThePointerRests) {
    const struct {
        const char* name;
        std::vector<ClickEventData> clicks;
        NormalizedPoint expectedCentre;
    } cases[] = {
        {"no clicks: the frame centre", {}, {0.5, 0.5}},
        // Far enough from the frame centre that typing placed anywhere else would move the view.
        {"after a click: on that click", {click(1.0, 0.3, 0.7)}, {0.3, 0.7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = moves(plan(c.clicks, {5.0, 5.2}, {}, {}, 8));
        ASSERT_FALSE(m.empty());
        for (const Move& move : m) EXPECT_EQ(move.to, (TransformValue{1.8, c.expectedCentre}));
    }
}

TEST(ActionZoomPlanner, KeyDownWithThePointerOutsideTheFrameIsNoAction) {
    EXPECT_THAT(plan({}, {2.0}, glide(0, 5, {1.2, 0.5}, {1.2, 0.5}), {}, 5), ::testing::IsEmpty());
}

TEST(ActionZoomPlanner, OverlappingUnorderedCutsActLikeTheirUnion) {
    const std::vector<ClickEventData> clicks{click(1.0, 0.3, 0.3), click(8.0, 0.7, 0.6), click(12.0, 0.2, 0.8)};
    const auto positions = glide(0, 9, {0.3, 0.3}, {0.7, 0.6}) + glide(9, 15, {0.7, 0.6}, {0.2, 0.8});
    const auto tangled = plan(clicks, {11.0}, positions, {{5, 7}, {2, 4}, {3, 6}, {4, 4.5}}, 15);
    const auto merged = plan(clicks, {11.0}, positions, {{2, 7}}, 15);
    EXPECT_FALSE(merged.empty());
    EXPECT_EQ(tangled, merged);
}

TEST(ActionZoomPlanner, PlansInCutFreeTimeAndMapsBack) {
    // Cut 1…3: a click at 5 s happens at 3 s of cut-free time; the zoom-in starts 0.6 s earlier, at a
    // cut-free 2.4 s, which is 4.4 s of source time.
    const auto m = moves(plan({click(5.0, 0.5, 0.5)}, {}, {}, {{1, 3}}, 10));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0].start, 4.4, 1.0 / 30);
    EXPECT_DOUBLE_EQ(m[0].end, 5.0);
    EXPECT_DOUBLE_EQ(m[1].end, 10.0);

    // A click just after the cut: the zoom-in starts before the cut and ends after it.
    const auto spanning = moves(plan({click(3.5, 0.5, 0.5)}, {}, {}, {{1, 3}}, 10));
    ASSERT_FALSE(spanning.empty());
    EXPECT_LT(spanning[0].start, 1.0);
    EXPECT_DOUBLE_EQ(spanning[0].end, 3.5);

}

}  // namespace
}  // namespace vorlane
