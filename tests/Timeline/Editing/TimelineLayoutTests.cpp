#include "Timeline/Editing/TimelineLayout.h"
#include "Timeline/Editing/TimelineMetrics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlane;
using ::testing::ElementsAre;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace

TEST(TimelineZoom, StepsStayWithinTheirBounds) {
    const struct { double from; double in; double out; } cases[] = {
        {1, 1.5, 1},            // zoom out at 1 stays 1
        {2000, 2000, 2000 / 1.5},
        {1000, 1500, 1000 / 1.5},
        {2400, 2000, 1600},     // a fit above the slider's end comes down to 2,000
        {0, 50, 50},            // a zoom that cannot be used starts over
        {kNaN, 50, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_DOUBLE_EQ(zoomedIn(c.from), c.in);
        EXPECT_DOUBLE_EQ(zoomedOut(c.from), c.out);
    }
}

TEST(TimelineZoom, TheSliderMovesOnALogarithmicScale) {
    EXPECT_EQ(zoomSliderRange().lower, 0);
    EXPECT_NEAR(zoomSliderRange().upper, 10.97, 0.01);
    EXPECT_DOUBLE_EQ(logZoom(64), 6);
    EXPECT_DOUBLE_EQ(*pixelsPerSecondForLogZoom(std::log2(400.0)), 400);
    EXPECT_DOUBLE_EQ(*pixelsPerSecondForLogZoom(12), 4096);   // unclamped
    EXPECT_FALSE(pixelsPerSecondForLogZoom(kNaN));
    EXPECT_FALSE(pixelsPerSecondForLogZoom(-kInfinity));
}

TEST(TimelineZoom, FitShowsTheWholeVideo) {
    const struct { double duration; double area; std::optional<double> zoom; } cases[] = {
        {10, 800, 80},
        {12, 0, 50},          // not measured yet: 600 pt
        {12, -3, 50},
        {0.5, 1200, 2400},    // no upper bound
        {10000, 800, 1},      // not below 1
        {0, 800, std::nullopt},
        {-4, 800, std::nullopt},
        {kNaN, 800, std::nullopt},
        {kInfinity, 800, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s in " << c.area << " pt");
        EXPECT_EQ(fitToView(c.duration, c.area), c.zoom);
    }
    EXPECT_EQ(zoomedIn(*fitToView(0.5, 1200)), 2000);
}

TEST(TimelineLayout, ContentSizeFollowsTheAreaTheZoomAndTheTracks) {
    EXPECT_EQ(trackAreaWidth(1049), 924);
    EXPECT_EQ(contentWidth(924, 0, 50), 924);      // a zero-length video: exactly the area
    EXPECT_EQ(contentWidth(924, 10, 50), 924);
    EXPECT_EQ(contentWidth(924, 100, 50), 5000);
    EXPECT_EQ(contentWidth(924, kInfinity, 50), 924);
    EXPECT_EQ(contentHeight(0), 25);
    EXPECT_EQ(contentHeight(4), 173);
}

TEST(TimelineLayout, ADoubleClickAddsWithinTheVideo) {
    EXPECT_EQ(timeAtRowPoint(0, 50, 10), 0);
    EXPECT_EQ(timeAtRowPoint(125, 50, 10), 2.5);
    EXPECT_EQ(timeAtRowPoint(900, 50, 10), 10);   // past the video's end
    EXPECT_EQ(timeAtRowPoint(-5, 50, 10), 0);
    EXPECT_EQ(timeAtRowPoint(125, 0, 10), 0);
    EXPECT_EQ(timeAtRowPoint(kNaN, 50, 10), 0);
}

TEST(TimelineGrid, LinesEverySecondFrom30PointsPerSecondAndEveryFiveBelow) {
    EXPECT_THAT(gridLineXs(29, 0, 300), ElementsAre(0, 145, 290));
    EXPECT_THAT(gridLineXs(30, 0, 100), ElementsAre(0, 30, 60, 90));
    // Scrolled: only lines inside the row, at their scrolled places.
    EXPECT_THAT(gridLineXs(30, 45, 100), ElementsAre(15, 45, 75));
    EXPECT_TRUE(gridLineXs(0, 0, 100).empty());
    EXPECT_TRUE(gridLineXs(kNaN, 0, 100).empty());
}

TEST(TimelineGrid, CutShadingIsAtLeastOnePointWide) {
    const TimeRange cuts[] = {{1, 3}, {4, 4.001}, {6, 6}};
    EXPECT_EQ(cutShadingRects(cuts, 50),
              (std::vector<CutShadingRect>{{50, 100}, {200, 1}, {300, 1}}));
}

TEST(TrimWindow, HandleDragsKeepTheWindowAtLeastATenthOfASecond) {
    EXPECT_EQ(draggedTrimEnd(2000.0 / 50, 0, 20), 20);    // the end handle stops at the duration
    EXPECT_DOUBLE_EQ(draggedTrimEnd(3, 5, 20), 5.1);      // and 0.1 s after the start
    EXPECT_DOUBLE_EQ(draggedTrimEnd(25, 19.95, 20), 20.05);   // the 0.1 s wins over the duration
    EXPECT_DOUBLE_EQ(draggedTrimStart(9, 8), 7.9);
    EXPECT_EQ(draggedTrimStart(-1, 8), 0);
    EXPECT_EQ(draggedTrimStart(0.02, 0.05), 0.05 - 0.1);  // and over 0
}

TEST(TrimWindow, DimsOnlyWhatLiesOutside) {
    const TrimOverlayLayout untrimmed = trimOverlayLayout(0, std::nullopt, 20, 50);
    EXPECT_FALSE(untrimmed.leftDimWidth);
    EXPECT_FALSE(untrimmed.rightDim);
    EXPECT_EQ(untrimmed.startHandleLeft, -6);   // half outside the content
    EXPECT_EQ(untrimmed.endHandleLeft, 994);

    const TrimOverlayLayout atEnd = trimOverlayLayout(2, 20.0, 20, 50);
    EXPECT_EQ(atEnd.leftDimWidth, 100);
    EXPECT_FALSE(atEnd.rightDim);

    const TrimOverlayLayout trimmed = trimOverlayLayout(2, 15.0, 20, 50);
    ASSERT_TRUE(trimmed.rightDim);
    EXPECT_EQ(trimmed.rightDim->x, 750);
    EXPECT_EQ(trimmed.rightDim->width, 250);
}

TEST(TimelineWheel, MainlyVerticalMovementScrollsSidewaysWithinTheContent) {
    const struct { double origin; double dx; double dy; double document; double visible; std::optional<double> x; } cases[] = {
        {100, 0, -30, 2000, 800, 130},
        {100, 0, 30, 2000, 800, 70},
        {10, 0, 30, 2000, 800, 0},             // stops at the start
        {1190, 0, -30, 2000, 800, 1200},       // and at the end
        {0, 0, -30, 500, 800, 0},              // narrower content: nowhere to go
        {100, 20, -20, 2000, 800, std::nullopt},   // diagonal: the scroller's own
        {100, 0, 0, 2000, 800, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << " dy " << c.dy);
        EXPECT_EQ(wheelScrolledX(c.origin, c.dx, c.dy, c.document, c.visible), c.x);
    }
}

TEST(ResizeCursor, PushedOnceAndPoppedOnceForOverlappingEdges) {
    ResizeCursorCounter counter;
    EXPECT_TRUE(counter.enter());
    EXPECT_FALSE(counter.enter());
    EXPECT_FALSE(counter.leave());
    EXPECT_TRUE(counter.leave());
    // A leave that was never entered pops nothing that is not ours.
    EXPECT_FALSE(counter.leave());
    EXPECT_EQ(counter.count(), 0);

    counter.enter();
    counter.enter();
    EXPECT_EQ(counter.reset(), 2);
    EXPECT_EQ(counter.count(), 0);
}
