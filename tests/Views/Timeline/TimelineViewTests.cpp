#include "TimelineHarness.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/Components/DoubleSlider.h"
#include "Timeline/Editing/TimelineLayout.h"
#include "Views/Timeline/PlayheadLine.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::DoubleEq;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

constexpr int kAreaLeft = TimelineCanvas::kAreaLeft;

Uuid segmentId(const Timeline& timeline, std::size_t track, std::size_t index) {
    return segmentRanges(timeline.track(track)).at(index).id;
}

}  // namespace

// ---- zoom and layout ----------------------------------------------------------------------------

TEST(TimelineViewZoom, FitsOnShowOnWidthChangeAndWhenTheDurationArrives) {
    TimelineHarness harness(Timeline(), 10);
    TimelineView& view = harness.show(800 + kAreaLeft, 204);
    EXPECT_EQ(harness.canvas().timelineAreaWidth(), 800);
    EXPECT_EQ(view.pixelsPerSecond(), 80);

    view.zoomIn();
    view.resize(1000 + kAreaLeft, 204);   // widening replaces the user's zoom
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(view.pixelsPerSecond(), harness.canvas().timelineAreaWidth() / 10);

    // A duration of 0 leaves the zoom alone and the content exactly as wide as the area.
    TimelineHarness empty(Timeline(), 0);
    TimelineView& emptyView = empty.show();
    EXPECT_EQ(emptyView.pixelsPerSecond(), 50);
    EXPECT_EQ(empty.canvas().contentWidth(), empty.canvas().timelineAreaWidth());
    empty.duration = 12;
    emptyView.refresh();
    EXPECT_DOUBLE_EQ(emptyView.pixelsPerSecond(), empty.canvas().timelineAreaWidth() / 12);
}

TEST(TimelineViewZoom, ButtonsAndTheSliderStepWithinTheirBounds) {
    TimelineHarness harness(smallSampleTimeline(), 0.5);
    TimelineView& view = harness.show(1200 + kAreaLeft, 204);
    EXPECT_DOUBLE_EQ(view.pixelsPerSecond(), harness.canvas().timelineAreaWidth() / 0.5);   // 2,400: above the bound
    view.zoomInButton()->click();
    EXPECT_EQ(view.pixelsPerSecond(), 2000);
    view.zoomInButton()->click();
    EXPECT_EQ(view.pixelsPerSecond(), 2000);
    EXPECT_NEAR(view.zoomSlider()->shownValue(), std::log2(2000.0), 0.01);

    view.setLogZoom(std::log2(1000.0));
    view.zoomInButton()->click();
    EXPECT_NEAR(view.pixelsPerSecond(), 1500, 1e-9);
    view.setLogZoom(0);
    view.zoomOutButton()->click();
    EXPECT_EQ(view.pixelsPerSecond(), 1);
    view.fitButton()->click();
    EXPECT_DOUBLE_EQ(view.pixelsPerSecond(), harness.canvas().timelineAreaWidth() / 0.5);
    EXPECT_EQ(view.fitButton()->toolTip(), QStringLiteral("Fit timeline to view"));
}

TEST(TimelineViewZoom, ContentHeightIsThirtySevenPerTrackPlusTheRulerBand) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show();
    EXPECT_EQ(harness.canvas().contentHeight(), 8 * 37 + 25);
    TimelineHarness none(Timeline(), 20);
    none.show();
    EXPECT_EQ(none.canvas().contentHeight(), 25);
}

// ---- ruler and playhead -------------------------------------------------------------------------

TEST(TimelineViewRuler, PressAndDragSeekWithinTheVideo) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 400, 50.0);
    harness.press(harness.at(4, -1));
    EXPECT_DOUBLE_EQ(harness.currentTime, 4);
    harness.dragTo(QPointF(kAreaLeft - 40, 12));   // left of time 0
    EXPECT_EQ(harness.currentTime, 0);
    harness.dragTo(harness.at(30, -1));            // past the end
    EXPECT_EQ(harness.currentTime, 20);
    harness.release(harness.at(30, -1));
    QApplication::processEvents();   // the seeks run as tasks of their own
    EXPECT_THAT(harness.seeks, ElementsAre(4, 0, 20));
    EXPECT_EQ(harness.canvas().playheadLine()->currentTime(), 20);
}

TEST(TimelineViewRuler, ThePlayheadLineTakesNoClicks) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.currentTime = 2;
    harness.show(1400, 400, 50.0);
    EXPECT_TRUE(harness.canvas().playheadLine()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A click at the playhead on the zoom block under it, through the window, selects that block.
    QTest::mouseClick(&harness.viewport(), Qt::LeftButton, {}, harness.at(2, 0).toPoint());
    ASSERT_EQ(harness.selects.size(), 1u);
    EXPECT_EQ(harness.selects[0].second, segmentId(harness.timeline, 0, 0));
}

// ---- sideways scrolling -------------------------------------------------------------------------

TEST(TimelineViewWheel, AVerticalWheelScrollsSidewaysClampedAndIsConsumed) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 204, 200.0);   // 4,000 pt of content
    TimelineCanvas& canvas = harness.canvas();
    const QPointF overRows(kAreaLeft + 300, TimelineCanvas::rowCentreY(0));

    const struct {
        double from;
        QPoint delta;
        bool pixels;
        double to;
    } cases[] = {
        {100, {0, -30}, true, 130},
        {100, {0, 30}, true, 70},
        {10, {0, 30}, true, 0},
        {100, {0, -120}, false, 100 + TimelineCanvas::kWheelPointsPerNotch},   // one notch of a plain wheel
        {canvas.contentWidth() - canvas.timelineAreaWidth() - 5, {0, -30}, true,
         canvas.contentWidth() - canvas.timelineAreaWidth()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        canvas.setScrollX(c.from);
        ASSERT_EQ(canvas.scrollX(), c.from);
        EXPECT_TRUE(harness.wheel(overRows, c.delta, c.pixels));
        EXPECT_EQ(canvas.scrollX(), c.to);
        EXPECT_EQ(canvas.horizontalScrollBar()->value(), c.to);
    }
    // |dx| = |dy| is not ours to convert: the scroll area hands it to its vertical scroller, and the
    // timeline stays where it was sideways.
    canvas.setScrollX(100);
    harness.wheel(overRows, {20, 20});
    EXPECT_EQ(canvas.scrollX(), 100);
    EXPECT_EQ(canvas.horizontalScrollBar()->value(), 100);

    // Content narrower than the area stays at 0.
    TimelineHarness narrow(smallSampleTimeline(), 20);
    narrow.show(1400, 204, 10.0);
    narrow.wheel(QPointF(kAreaLeft + 50, TimelineCanvas::rowCentreY(0)), {0, -30});
    EXPECT_EQ(narrow.canvas().scrollX(), 0);
}

TEST(TimelineViewWheel, OverTheHeaderTheWheelScrollsTheRows) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 204, 200.0);
    TimelineCanvas& canvas = harness.canvas();
    ASSERT_GT(canvas.verticalScrollBar()->maximum(), 0);   // 8 rows do not fit in 204 px
    harness.wheel(QPointF(40, 60), {0, -120}, false);
    EXPECT_GT(canvas.scrollY(), 0);
    EXPECT_EQ(canvas.scrollX(), 0);
    // The rows, their headers' buttons and the playhead line move together.
    EXPECT_EQ(canvas.visibilityButton(0)->y() + canvas.scrollY(),
              static_cast<int>(TimelineCanvas::rowCentreY(0)) - 8);
    EXPECT_EQ(canvas.playheadLine()->y(), 24 - canvas.scrollY());
}

// ---- clicks on rows and blocks ------------------------------------------------------------------

TEST(TimelineViewClicks, DoubleClickOnAnEmptyPartOfARowAdds) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 400, 50.0);
    harness.timeline.editTrack(2, [](AnySegmentTrack& track) { track.setEnabled(false); });   // hidden rows too
    harness.view->refresh();

    harness.doubleClick(harness.at(10, 0));
    harness.doubleClick(harness.at(15, 2));
    harness.doubleClick(QPointF(kAreaLeft + 1200, TimelineCanvas::rowCentreY(1)));   // past the video's end
    harness.doubleClick(harness.at(0.5, 0));
    EXPECT_THAT(harness.adds, ElementsAre(Pair(TrackType::transform, 10), Pair(TrackType::keystroke, 15),
                                          Pair(TrackType::cursor, 20), Pair(TrackType::transform, 0.5)));
}

TEST(TimelineViewClicks, ClicksSelectToggleAndEmptyTheSelection) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 400, 50.0);
    const Uuid zoomBlock = segmentId(harness.timeline, 0, 2);
    harness.selection = SegmentSelection::just(zoomBlock, TrackType::transform);
    harness.view->refresh();

    harness.click(harness.at(7.5, 0));
    harness.click(harness.at(7.5, 0), Qt::ShiftModifier);
    harness.click(harness.at(10.5, 5), Qt::ShiftModifier);   // the highlight block reports its own kind
    EXPECT_THAT(harness.selects, ElementsAre(Pair(TrackType::transform, zoomBlock)));
    EXPECT_THAT(harness.toggles, ElementsAre(Pair(TrackType::transform, zoomBlock),
                                             Pair(TrackType::highlight, segmentId(harness.timeline, 5, 0))));
    EXPECT_FALSE(harness.selection.segments.empty());

    harness.click(harness.at(15, 0), Qt::ShiftModifier);   // an empty part of a row, Shift or not
    EXPECT_TRUE(harness.selection.segments.empty());
    EXPECT_TRUE(harness.adds.empty());
}

// ---- moving and resizing blocks -----------------------------------------------------------------

TEST(TimelineViewDrags, ADragPreviewsAndCommitsOnceAtItsEnd) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 400, 50.0);
    const Uuid block = segmentId(harness.timeline, 0, 2);   // zoom 6…9 s
    harness.press(harness.at(7, 0));
    harness.dragTo(harness.at(7, 0) + QPointF(2, 0));   // under the move distance: nothing yet
    EXPECT_FALSE(harness.canvas().activeSegmentInteraction());
    for (int step = 1; step <= 5; ++step) harness.dragTo(harness.at(7, 0) + QPointF(10 * step, 0));
    ASSERT_TRUE(harness.canvas().activeSegmentInteraction());
    EXPECT_DOUBLE_EQ(harness.canvas().activeSegmentInteraction()->previewStart, 7);
    EXPECT_TRUE(harness.rangeChanges.empty());   // nothing written during the drag
    harness.release(harness.at(8, 0));
    ASSERT_EQ(harness.rangeChanges.size(), 1u);
    EXPECT_EQ(harness.rangeChanges[0], std::make_tuple(block, 7.0, 10.0));
    EXPECT_FALSE(harness.canvas().activeSegmentInteraction());

    // An end zone's drag starts on the press; a press without movement still commits (the same range).
    harness.rangeChanges.clear();
    harness.press(harness.at(9, 0) - QPointF(2, 0));
    ASSERT_TRUE(harness.canvas().activeSegmentInteraction());
    EXPECT_EQ(harness.canvas().activeSegmentInteraction()->mode, SegmentInteractionMode::resizeEnd);
    harness.release(harness.at(9, 0) - QPointF(2, 0));
    EXPECT_THAT(harness.rangeChanges, ElementsAre(std::make_tuple(block, 6.0, 9.0)));
}

TEST(TimelineViewDrags, AGroupMoveCommitsOneBatch) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 400, 50.0);
    const Uuid zoom = segmentId(harness.timeline, 0, 2);      // 6…9
    const Uuid highlight = segmentId(harness.timeline, 5, 0); // 10…11
    harness.selection.segments = {{zoom, TrackType::transform}, {highlight, TrackType::highlight}};
    harness.view->refresh();
    harness.press(harness.at(7, 0));
    harness.dragTo(harness.at(7.5, 0));
    harness.release(harness.at(7.5, 0));
    ASSERT_EQ(harness.batchChanges.size(), 1u);
    EXPECT_THAT(harness.batchChanges[0], ElementsAre(SegmentTimeRangeChange{zoom, 6.5, 9.5},
                                                     SegmentTimeRangeChange{highlight, 10.5, 11.5}));
    EXPECT_TRUE(harness.rangeChanges.empty());
}

TEST(TimelineViewDrags, ALostGrabOrAHiddenPaneLeavesNothingBehind) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 400, 50.0);
    harness.press(harness.at(7, 0));
    harness.dragTo(harness.at(8, 0));
    ASSERT_TRUE(harness.canvas().activeSegmentInteraction());
    harness.hover(harness.at(8.5, 0));   // the button went up elsewhere
    EXPECT_FALSE(harness.canvas().activeSegmentInteraction());
    harness.release(harness.at(8.5, 0));
    EXPECT_TRUE(harness.rangeChanges.empty());
    EXPECT_TRUE(harness.selects.empty());

    harness.trimEnd = 15;
    harness.view->refresh();
    harness.press(harness.at(15, 3));
    harness.dragTo(harness.at(12, 3));
    ASSERT_TRUE(harness.canvas().isDraggingTrimEnd());
    EXPECT_EQ(harness.trimEnd, 12);
    harness.view->hide();
    EXPECT_FALSE(harness.canvas().isDraggingTrimEnd());
    EXPECT_EQ(harness.trimEnd, 15);   // the window as it was
    EXPECT_TRUE(harness.trimChanges.empty());
}

// ---- trim window --------------------------------------------------------------------------------

TEST(TimelineViewTrim, HandleDragsKeepTheWindowWithinTheVideoAndReportOnce) {
    AppearanceState::instance().setReduceMotion(true);   // the handles' opacity changes at once
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.show(1400, 400, 50.0);

    // The end handle dragged to 2,000 pt at 50 pt/s stops at the video's end.
    harness.press(harness.at(20, 2));
    EXPECT_TRUE(harness.canvas().isDraggingTrimEnd());
    EXPECT_EQ(harness.canvas().trimEndHandleOpacity(), 1.0);
    harness.dragTo(harness.canvas().viewportPoint(2000, TimelineCanvas::rowCentreY(2)));
    EXPECT_EQ(harness.trimEnd, 20);
    harness.release(harness.canvas().viewportPoint(2000, TimelineCanvas::rowCentreY(2)));
    EXPECT_FALSE(harness.canvas().isDraggingTrimEnd());
    EXPECT_THAT(harness.trimChanges, ElementsAre(Pair(0.0, std::optional<double>(20))));

    // Before a 5-s start it stops 0.1 s after it.
    harness.trimStart = 5;
    harness.view->refresh();
    harness.press(harness.at(20, 4));
    harness.dragTo(harness.at(3, 4));
    harness.release(harness.at(3, 4));
    EXPECT_DOUBLE_EQ(*harness.trimEnd, 5.1);
    EXPECT_EQ(harness.trimChanges.size(), 2u);

    // A press and release on the start handle trims to the time under the pointer, reports once (no
    // end while there is none) and does not seek, though the handle reaches over the ruler.
    harness.trimChanges.clear();
    harness.trimEnd = std::nullopt;
    harness.view->refresh();
    const QPointF onStart = harness.at(5, -1) + QPointF(4, 0);
    harness.press(onStart);
    harness.release(onStart);
    EXPECT_DOUBLE_EQ(harness.trimStart, 254 / 50.0);
    EXPECT_THAT(harness.trimChanges, ElementsAre(Pair(DoubleEq(254 / 50.0), std::optional<double>())));
    EXPECT_EQ(harness.canvas().trimStartHandleOpacity(), 0.8);
    EXPECT_EQ(harness.currentTime, 0);
    QApplication::processEvents();
    EXPECT_TRUE(harness.seeks.empty());
    AppearanceState::instance().setReduceMotion(false);
}

// ---- headers and cursors ------------------------------------------------------------------------

TEST(TimelineViewHeaders, HideFlipsOnlyThatTrack) {
    TimelineHarness harness(sampleTimeline({{{1, 2}}, {{1, 2}}, {{1, 2}}}, 10), 10);
    harness.show();
    ASSERT_EQ(harness.timeline.trackCount(), 8u);
    const Timeline before = harness.timeline;
    QAbstractButton* hide = harness.canvas().visibilityButton(1);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->toolTip(), QStringLiteral("Hide track"));
    EXPECT_EQ(hide->accessibleName(), QStringLiteral("Hide Cursor track"));
    hide->click();
    EXPECT_EQ(harness.timelineWrites, 1);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(harness.timeline.track(i).isEnabled(), i != 1);
        if (i != 1) {
            EXPECT_EQ(harness.timeline.track(i), before.track(i));
        }
    }
    EXPECT_EQ(hide->toolTip(), QStringLiteral("Show track"));
    EXPECT_EQ(harness.canvas().visibilityButton(0)->accessibleName(), QStringLiteral("Hide Zoom track"));
    hide->click();
    EXPECT_EQ(harness.timeline, before);
}

TEST(TimelineViewCursor, TheResizeCursorShowsOverEdgesAndHandlesOnly) {
    TimelineHarness harness(smallSampleTimeline(), 20);
    harness.trimEnd = 18;
    harness.show(1400, 400, 50.0);
    QWidget& viewport = harness.viewport();
    const struct {
        const char* where;
        QPointF pos;
        Qt::CursorShape shape;
    } cases[] = {
        {"a block's body", harness.at(7.5, 0), Qt::ArrowCursor},
        {"a block's end", harness.at(9, 0) - QPointF(2, 0), Qt::SizeHorCursor},
        {"a block's start", harness.at(6, 0) + QPointF(2, 0), Qt::SizeHorCursor},
        {"an empty part of a row", harness.at(16, 0), Qt::ArrowCursor},
        {"the trim end handle", harness.at(18, 4), Qt::SizeHorCursor},
        {"the ruler", harness.at(11, -1), Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        harness.hover(c.pos);
        EXPECT_EQ(viewport.cursor().shape(), c.shape);
    }
    harness.hover(harness.at(9, 0) - QPointF(2, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&viewport, &leave);
    EXPECT_EQ(viewport.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(harness.canvas().hoveredSegmentID());

    // From one edge straight onto another, the cursor stays; hidden while over an edge, the pane
    // takes it down and keeps nothing counted: back on screen, a body shows the arrow again.
    harness.hover(harness.at(9, 0) - QPointF(2, 0));
    harness.hover(harness.at(6, 0) + QPointF(2, 0));
    EXPECT_EQ(viewport.cursor().shape(), Qt::SizeHorCursor);
    harness.canvas().hide();
    EXPECT_EQ(viewport.cursor().shape(), Qt::ArrowCursor);
    harness.canvas().show();
    harness.hover(harness.at(7.5, 0));
    EXPECT_EQ(viewport.cursor().shape(), Qt::ArrowCursor);
    harness.hover(harness.at(9, 0) - QPointF(2, 0));
    EXPECT_EQ(viewport.cursor().shape(), Qt::SizeHorCursor);
}

// ---- bad input ----------------------------------------------------------------------------------

TEST(TimelineViewBadInput, DegenerateProjectsPaintWithoutError) {
    SampleTracks longName;
    longName.zoom = {{0, 1}};
    Timeline named = sampleTimeline(longName, 5);
    named.editTrack(1, [](AnySegmentTrack& track) {
        track.visit([](auto& stored) { stored.name = std::string(10000, 'n'); });
    });
    const struct {
        const char* name;
        Timeline timeline;
        double duration;
    } cases[] = {
        {"no duration", smallSampleTimeline(), 0},
        {"ten thousand segments in a track", denseTimeline(600, 70000, 0), 600},
        {"a name of ten thousand characters", named, 5},
        {"no tracks", Timeline(), 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineHarness harness(c.timeline, c.duration);
        harness.show();
        for (const double zoom : {1.0, 50.0, 2000.0}) {
            harness.canvas().setPixelsPerSecond(zoom);
            harness.canvas().setScrollX(1e9);
            const QImage image = harness.view->grab().toImage();
            EXPECT_EQ(image.size(), QSize(1400, 204));
        }
    }
}
