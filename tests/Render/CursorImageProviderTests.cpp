#include "Render/CursorImageProvider.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorlane;
using namespace vorlane::rendertest;

TEST(CursorImages, RasterHeightIsTheNextWholePixelAndAtLeastEight) {
    const struct { double wanted; int height; } cases[] = {
        {3.2, 8}, {8, 8}, {27.01, 28}, {27.9, 28}, {28, 28}, {56.0001, 57},
        {std::numeric_limits<double>::quiet_NaN(), 8}, {std::numeric_limits<double>::infinity(), 8},
    };
    for (const auto& c : cases) EXPECT_EQ(CursorImageProvider::rasterHeight(c.wanted), c.height) << c.wanted;
}

TEST(CursorImages, RastersAreExactlyTheAskedHeight) {
    // Width ceil(design width × H / design height); the height is H itself, never H + 1.
    const struct { CursorStyle style; int width; } at28[] = {
        {CursorStyle::arrow, 20},    {CursorStyle::pointer, 23},  {CursorStyle::iBeam, 16},
        {CursorStyle::crosshair, 28}, {CursorStyle::openHand, 28}, {CursorStyle::closedHand, 28},
        {CursorStyle::contextMenu, 28},
    };
    for (const auto& c : at28) {
        const Image image = CursorImageProvider::rasterize(c.style, 28);
        EXPECT_EQ(image.size(), (ImageSize{c.width, 28})) << rawValue(c.style);
    }
    for (int height = 8; height <= 80; ++height)
        ASSERT_EQ(CursorImageProvider::rasterize(CursorStyle::arrow, height).height(), height);
}

TEST(CursorImages, TheArrowTipSitsAtItsHotspotAndTheCrosshairHasAWhiteCentre) {
    // At 100 px the arrow's tip (1.5, 1) of its 17 × 25 grid lands on pixel (6, 4): the outline's
    // white covers it, and the body below it is black.
    const Image arrow = CursorImageProvider::rasterize(CursorStyle::arrow, 100);
    const Point hot = CursorImageProvider::hotspot(CursorStyle::arrow);
    EXPECT_NEAR(hot.x * arrow.width(), 1.5 * 4 * 69.0 / 68.0, 0.5);   // 3/34 of the 69-pixel width
    EXPECT_GT(arrow.pixel(6, 4).a, 200);
    EXPECT_EQ(arrow.pixel(12, 40).r, 0);     // inside the body
    EXPECT_GT(arrow.pixel(12, 40).a, 250);
    EXPECT_LT(arrow.pixel(60, 10).a, 10);    // right of the arrow: clear

    const Image cross = CursorImageProvider::rasterize(CursorStyle::crosshair, 88);   // 4 px per unit
    const Rgba8 centre = cross.pixel(44, 44);
    EXPECT_GT(centre.r, 200);
    EXPECT_GT(centre.a, 200);
    EXPECT_LT(cross.pixel(36, 36).a, 10);   // between the bars, off the centre dot
    EXPECT_GT(cross.pixel(44, 20).a, 200);  // on the upper bar
}

TEST(CursorImages, CacheKeepsTheSixtyFourMostRecentlyUsed) {
    CursorImageProvider provider;
    const Image* first = provider.cursorImage(CursorStyle::arrow, 27.01);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(provider.cursorImage(CursorStyle::arrow, 27.9), first);   // one raster for both
    provider.cursorImage(CursorStyle::pointer, 28);                     // same height, another style
    EXPECT_EQ(provider.cacheSize(), 2u);

    for (int h = 30; provider.cacheSize() < 64; ++h) provider.cursorImage(CursorStyle::iBeam, h);
    provider.cursorImage(CursorStyle::arrow, 28);   // a hit: the arrow becomes the most recent
    provider.cursorImage(CursorStyle::iBeam, 500);  // the 65th: the pointer goes, not the arrow
    EXPECT_EQ(provider.cacheSize(), 64u);
    const auto& order = provider.accessOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), CursorImageProvider::CacheKey{CursorStyle::pointer, 28}), 0);
    EXPECT_EQ(order[order.size() - 2], (CursorImageProvider::CacheKey{CursorStyle::arrow, 28}));
}
