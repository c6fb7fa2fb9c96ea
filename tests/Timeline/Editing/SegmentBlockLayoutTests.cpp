#include "EditingFixtures.h"
#include "Timeline/Editing/SegmentBlockLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace vorlane;
using namespace vorlane::testsupport;

TEST(SegmentBlock, IsNeverNarrowerThanSixPoints) {
    EXPECT_EQ(segmentBlockWidth(1, 1.05, 50), 6);     // 2.5 pt drawn 6 pt wide from its start
    EXPECT_EQ(segmentBlockWidth(1, 3, 50), 100);
    EXPECT_EQ(segmentBlockWidth(3, 1, 50), 6);
    EXPECT_EQ(segmentBlockLeft(1, 50), 50);
    EXPECT_EQ(segmentBlockTop(), 7);
}

TEST(SegmentBlock, GripsByWidthAndSelection) {
    const struct { double width; bool selected; double grip; } cases[] = {
        {6, true, 3},    {6, false, 0},     {9.9, false, 0},   {10, false, 3},  {15, false, 3},
        {19, true, 3},   {20, true, 4},     {25, false, 5},    {30, false, 6},  {39, true, 7.8},
        {40, false, 10}, {400, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.selected ? " selected" : ""));
        EXPECT_DOUBLE_EQ(segmentGripWidth(c.width, c.selected), c.grip);
    }
    // A narrow unselected block shows no grips even when hovered, but keeps its invisible 6-pt ends.
    EXPECT_FALSE(segmentGripsShown(false, true, segmentGripWidth(6, false)));
    EXPECT_EQ(segmentResizeZoneWidth(6, false, true), 6);
    EXPECT_FALSE(segmentGripsShown(false, false, 10));
    // A selected 6-pt block gets a 3-pt bar.
    EXPECT_EQ(segmentResizeZoneWidth(6, true, false), 3);
    EXPECT_EQ(invisibleResizeZoneWidth(100), 10);
    EXPECT_EQ(invisibleResizeZoneWidth(30), 7.5);
}

TEST(SegmentBlock, HandlesAreBarsOnNarrowBlocksAndStripsOnWideOnes) {
    const SegmentHandleLook bar = segmentHandleLook(1, true, 12);
    EXPECT_EQ(bar.shape, SegmentHandleLook::Shape::bar);
    EXPECT_EQ(bar.width, 2);
    EXPECT_EQ(bar.fillOpacity, 0.8);
    EXPECT_EQ(segmentHandleLook(3, false, 15.9).fillOpacity, 0.5);

    const SegmentHandleLook strip = segmentHandleLook(10, false, 80);
    EXPECT_EQ(strip.shape, SegmentHandleLook::Shape::strip);
    EXPECT_EQ(strip.width, 10);
    EXPECT_EQ(strip.fillOpacity, 0.12);
    EXPECT_EQ(strip.lineOpacity, 0.35);
    EXPECT_EQ(segmentHandleLook(10, true, 16).lineOpacity, 0.7);
}

TEST(SegmentBlock, FillAndBorderBySelectionAndHover) {
    EXPECT_EQ(segmentBlockFill(true, true).background, 0.38);
    EXPECT_EQ(segmentBlockFill(true, false).border, 0.9);
    EXPECT_EQ(segmentBlockFill(false, true).background, 0.22);
    EXPECT_EQ(segmentBlockFill(false, true).border, 0.55);
    EXPECT_EQ(segmentBlockFill(false, false).border, 0.3);
}

TEST(SegmentBlock, FadedOutsideTheTrimWindowTouchingCountsAsOutside) {
    const struct { double start; double end; double trimStart; std::optional<double> trimEnd; double opacity; } cases[] = {
        {2, 4, 1, 8.0, 1},
        {0, 1, 1, 8.0, 0.3},        // ends where the window starts
        {8, 9, 1, 8.0, 0.3},        // starts where it ends
        {0, 1.01, 1, 8.0, 1},
        {10, 11, 0, std::nullopt, 0.3},   // no trim end: the duration bounds the window
        {9, 10, 0, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "…" << c.end);
        EXPECT_EQ(segmentBlockOpacity(c.start, c.end, c.trimStart, c.trimEnd, 10), c.opacity);
    }
}

TEST(SegmentBlock, ContentShowsAboveItsWidthThresholds) {
    EXPECT_FALSE(showsCursorIcon(20));
    EXPECT_TRUE(showsCursorIcon(20.5));
    EXPECT_FALSE(showsCursorStyleName(60));
    EXPECT_TRUE(showsCursorStyleName(61));
    EXPECT_FALSE(showsCaptionLabel(30));
    EXPECT_TRUE(showsCaptionLabel(31));
}

TEST(SegmentBlock, ABodyDragOfThreePointsIsAMoveAndShorterIsAClick) {
    EXPECT_FALSE(isMoveDrag(2, 0));
    EXPECT_FALSE(isMoveDrag(-2, 2));
    EXPECT_TRUE(isMoveDrag(3, 0));
    EXPECT_TRUE(isMoveDrag(0, -3));
    EXPECT_TRUE(isMoveDrag(2.2, 2.2));
}

TEST(SegmentBlockHits, EndZonesComeBeforeTheBodyAndLaterBlocksLieOnTop) {
    // a: 100 pt wide at 50; b: 2.5 pt (drawn 6) at 200; c: at 203, over b's right half.
    const std::vector<SegmentRange> blocks = rangesOf({{1, 1, 3}, {2, 4, 4.05}, {3, 4.06, 5}});
    const SegmentBlockState plain;
    const struct { double x; double y; std::optional<SegmentBlockHit> hit; } cases[] = {
        {50, 18, SegmentBlockHit{0, SegmentBlockZone::resizeStart}},
        {59.9, 18, SegmentBlockHit{0, SegmentBlockZone::resizeStart}},   // invisible zones 10 pt wide
        {60, 18, SegmentBlockHit{0, SegmentBlockZone::body}},
        {145, 18, SegmentBlockHit{0, SegmentBlockZone::resizeEnd}},
        {150, 18, std::nullopt},                                     // right edges take no point
        {100, 6.9, std::nullopt},                                    // above the block
        {100, 7, SegmentBlockHit{0, SegmentBlockZone::body}},
        {197.5, 18, SegmentBlockHit{1, SegmentBlockZone::resizeStart}},   // b's zones reach past its ends
        {203.5, 18, SegmentBlockHit{2, SegmentBlockZone::resizeStart}},   // c lies over b's end zone
    };
    const SegmentBlockHitIndex index(blocks, 50);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(hitTestSegmentBlocks(blocks, 50, c.x, c.y, plain), c.hit);
        EXPECT_EQ(index.hitTest(c.x, c.y, plain), c.hit);
    }
    // Selected, a's grips are 10-pt strips; b's grips shrink to a 3-pt bar.
    SegmentBlockState selected{[](const Uuid& id) { return id == editingId(2); }, std::nullopt};
    EXPECT_EQ(index.hitTest(197.5, 18, selected), std::nullopt);
    EXPECT_EQ(index.hitTest(200.5, 18, selected), (SegmentBlockHit{1, SegmentBlockZone::resizeStart}));
}

TEST(SegmentBlockHits, TheIndexAnswersAsThePlainScanOnRandomRows) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Rows with gaps, touching neighbours, overlaps (keystrokes may overlap) and tiny segments.
        std::vector<SegmentRange> blocks;
        double t = 0;
        const int count = std::uniform_int_distribution(0, 40)(random);
        for (int i = 0; i < count; ++i) {
            t += std::uniform_int_distribution(-2, 6)(random) * 0.125;
            const double length = std::uniform_int_distribution(0, 3)(random) == 0
                                      ? 0.01 * std::uniform_int_distribution(1, 10)(random)
                                      : 0.125 * std::uniform_int_distribution(1, 16)(random);
            blocks.push_back({editingId(static_cast<uint8_t>(i + 1)), std::max(0.0, t), std::max(0.0, t) + length});
        }
        const double zoom = std::array{8.0, 20.0, 50.0, 64.0, 100.0}[std::uniform_int_distribution(0, 4)(random)];
        const auto selectedMod = std::uniform_int_distribution(2, 5)(random);
        SegmentBlockState state{[selectedMod](const Uuid& id) { return id.bytes[15] % selectedMod == 0; }, std::nullopt};
        if (count > 0) state.hovered = editingId(static_cast<uint8_t>(std::uniform_int_distribution(1, count)(random)));

        const SegmentBlockHitIndex index(blocks, zoom);
        const double right = (t + 4) * zoom;
        std::size_t step = 0;
        for (double x = -12; x < right; x += 0.25, ++step) {
            const double y = std::array{6.5, 7.0, 18.0, 28.9, 29.0}[step % 5];
            ASSERT_EQ(index.hitTest(x, y, state), hitTestSegmentBlocks(blocks, zoom, x, y, state)) << "x " << x;
        }
    }
}
