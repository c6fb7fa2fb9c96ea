#include "Render/RegionRenderer.h"

#include "Platform/Imaging/ImageOps.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::rendertest;

namespace {

// A 100 × 80 frame; the box (0.3, 0.25, 0.4, 0.5) covers pixels x 30…70 and rows 20…60 (top-down).
const Rect kBox{{0.3, 0.25}, {0.4, 0.5}};

ActiveRegion region(RegionStyle style, double strength = 1, double opacity = 1, std::vector<Rect> boxes = {kBox}) {
    return {std::move(boxes), style, strength, opacity};
}

// One-pixel black and white checks: any blur or averaging changes them.
Image checks(int width, int height) {
    Image image = Image::allocate(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(image, x, y, (x + y) % 2 ? kWhite : kBlack);
    return image;
}

bool unchangedOutside(const Image& before, const Image& after, PixelRect keep) {
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const bool inside = x >= keep.x && x < keep.right() && y >= keep.y && y < keep.bottom();
            if (!inside && !(before.pixel(x, y) == after.pixel(x, y))) return false;
        }
    return true;
}

}  // namespace

TEST(RegionEffects, NothingAppliesWithoutOpacityOrBoxes) {
    EXPECT_FALSE(RegionRenderer::changesAnything({}));
    EXPECT_FALSE(RegionRenderer::changesAnything({region(RegionStyle::blur, 1, 0)}));
    EXPECT_FALSE(RegionRenderer::changesAnything({region(RegionStyle::dim, 1, 1, {})}));
    EXPECT_TRUE(RegionRenderer::changesAnything({region(RegionStyle::dim, 1, 1, {}), region(RegionStyle::blur)}));

    const Image before = checks(100, 80);
    Image frame = before.clone();
    RegionRenderer renderer;
    renderer.apply({region(RegionStyle::blur, 1, 0), region(RegionStyle::dim, 0)}, frame);
    EXPECT_TRUE(unchangedOutside(before, frame, {}));   // strength 0 dims with an invisible veil
}

TEST(RegionEffects, BlendFillsTheBoxWithTheMeanOfItsRingOnly) {
    Image frame = solid(100, 80, {100, 100, 100, 255});
    imaging::fill(frame, {24, 14, 52, 52}, {40, 80, 120, 255});   // the 6-pixel ring
    imaging::fill(frame, {30, 20, 40, 40}, kWhite);                // the box's own content
    RegionRenderer renderer;
    renderer.apply({region(RegionStyle::blend, 1, 0.5)}, frame);   // opacity plays no part for masks
    EXPECT_EQ(frame.pixel(50, 40), (Rgba8{40, 80, 120, 255}));
    EXPECT_EQ(frame.pixel(36, 21), (Rgba8{40, 80, 120, 255}));
    EXPECT_GT(frame.pixel(30, 20).r, 40);                          // the corner, rounded by 6
    EXPECT_EQ(frame.pixel(27, 40), (Rgba8{40, 80, 120, 255}));     // the ring itself stays

    // A box over the whole frame takes the mean of its own content.
    Image whole = solid(10, 10, kBlack);
    imaging::fill(whole, {0, 0, 5, 10}, kWhite);
    renderer.apply({region(RegionStyle::blend, 1, 1, {Rect{{0, 0}, {1, 1}}})}, whole);
    EXPECT_NEAR(whole.pixel(5, 5).r, 128, 1);
}

TEST(RegionEffects, BlurAndPixelateStayInsideTheBox) {
    for (const RegionStyle style : {RegionStyle::blur, RegionStyle::pixelate}) {
        SCOPED_TRACE(rawValue(style));
        const Image before = checks(100, 80);
        Image frame = before.clone();
        RegionRenderer renderer;
        renderer.apply({region(style, 0.5)}, frame);
        EXPECT_TRUE(unchangedOutside(before, frame, {30, 20, 40, 40}));
        // Inside, the one-pixel checks are gone: every pixel is close to their mean.
        for (int x = 32; x < 68; x += 7) EXPECT_NEAR(frame.pixel(x, 40).r, 128, 24) << x;
    }
}

TEST(RegionEffects, DimVeilsOutsideTheHolesAtSixTenthsOfTheStrength) {
    Image frame = solid(100, 80, kWhite);
    RegionRenderer renderer;
    renderer.apply({region(RegionStyle::dim, 1, 1)}, frame);
    EXPECT_EQ(frame.pixel(5, 5), (Rgba8{102, 102, 102, 255}));   // 255 × (1 − 0.6)
    EXPECT_EQ(frame.pixel(50, 40), kWhite);
    EXPECT_GT(frame.pixel(32, 22).r, 102);                        // the hole's rounded corner (radius 8)
    EXPECT_LT(frame.pixel(32, 22).r, 255);
    EXPECT_EQ(frame.pixel(30, 20).r, 102);

    Image faded = solid(100, 80, kWhite);
    renderer.apply({region(RegionStyle::dim, 1, 0.5)}, faded);
    EXPECT_NEAR(faded.pixel(5, 5).r, 178.5, 1);
}

TEST(RegionEffects, BlurOutsideLeavesTheHoleAndTreatsTheRest) {
    const Image before = checks(100, 80);
    Image frame = before.clone();
    RegionRenderer renderer;
    renderer.apply({region(RegionStyle::blurOutside, 1, 1)}, frame);
    EXPECT_EQ(frame.pixel(50, 40), before.pixel(50, 40));
    EXPECT_EQ(frame.pixel(40, 30), before.pixel(40, 30));
    EXPECT_NEAR(frame.pixel(5, 5).r, 128, 30);
    EXPECT_NEAR(frame.pixel(95, 75).r, 128, 30);
}

TEST(RegionEffects, BoxesOfOneMaskRegionAreTreatedFromTheFrameAsItEntered) {
    // Two overlapping blend boxes: the second box's ring lies partly on the first box, but it is
    // sampled from the frame before the first was filled, so it sees only the grey.
    Image frame = solid(100, 80, {100, 100, 100, 255});
    imaging::fill(frame, {30, 20, 20, 40}, {250, 0, 0, 255});
    RegionRenderer renderer;
    const Rect first{{0.3, 0.25}, {0.2, 0.5}};    // x 30…50: the red area
    const Rect second{{0.56, 0.25}, {0.2, 0.5}};  // x 56…76: its ring reaches x 50
    renderer.apply({region(RegionStyle::blend, 1, 1, {first, second})}, frame);
    EXPECT_EQ(frame.pixel(66, 40), (Rgba8{100, 100, 100, 255}));
}
