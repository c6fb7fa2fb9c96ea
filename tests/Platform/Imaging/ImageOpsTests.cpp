#include "Platform/Imaging/ImageOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vorlane;

namespace {

constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};

Image solid(int width, int height, Rgba8 colour) {
    Image image = Image::allocate(width, height);
    image.fill(colour);
    return image;
}

void put(Image& image, int x, int y, Rgba8 c) { std::memcpy(image.row(y) + 4 * x, &c, 4); }

// 255 × the standard normal distribution function.
double stepAt(double distance, double sigma) { return 255 * 0.5 * std::erfc(-distance / (sigma * std::sqrt(2.0))); }

}  // namespace

TEST(ImagePlacement, DoublesAPictureBilinearlyAndMirrorsIt) {
    // Two pixels, 0 and 200, drawn twice as large: pixel centres of the result fall at source
    // positions 0.25 and 0.75 of each pixel, so the inner pair mixes a quarter of the neighbour in.
    Image source = Image::allocate(2, 1);
    put(source, 0, 0, {0, 0, 0, 255});
    put(source, 1, 0, {200, 200, 200, 255});
    Image out = solid(4, 1, kWhite);
    imaging::drawPlaced(source, {2, 2, 0, 0}, out, PixelRect::of(out.size()), BlendMode::replace, EdgeMode::extend);
    const int expected[] = {0, 50, 150, 200};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(out.pixel(x, 0).r, expected[x], 1) << x;

    imaging::drawPlaced(source, {-2, 2, 4, 0}, out, PixelRect::of(out.size()), BlendMode::replace, EdgeMode::extend);
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(out.pixel(x, 0).r, expected[3 - x], 1) << x;
}

TEST(ImagePlacement, WritesOnlyInsideItsClipAndSoftensTransparentEdges) {
    Image source = solid(4, 4, kBlack);
    Image out = solid(10, 10, kWhite);
    // Placed at (2.5, 2.5): the pixels along its edges are half covered.
    imaging::drawPlaced(source, {1, 1, 2.5, 2.5}, out, {0, 0, 10, 5}, BlendMode::sourceOver, EdgeMode::transparent);
    EXPECT_EQ(out.pixel(4, 4), kBlack);                       // wholly inside
    EXPECT_NEAR(out.pixel(2, 4).r, 128, 2);                   // the left edge, half covered
    EXPECT_EQ(out.pixel(1, 4), kWhite);                       // outside
    EXPECT_EQ(out.pixel(4, 5), kWhite);                       // inside the picture, outside the clip
    EXPECT_EQ(out.pixel(4, 4).a, 255);
}

TEST(ImagePlacement, AStrongReductionAveragesInsteadOfSkipping) {
    // One-pixel stripes reduced eight times: every output pixel is the mean grey, never a stripe.
    Image source = Image::allocate(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) put(source, x, y, x % 2 ? kWhite : kBlack);
    Image out = Image::allocate(8, 1);
    imaging::drawPlaced(source, {0.125, 0.125, 0, 0}, out, PixelRect::of(out.size()), BlendMode::replace,
                        EdgeMode::extend);
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(out.pixel(x, 0).r, 128, 3) << x;
}

TEST(ImagePlacement, APictureAtOneToOneOnWholePixelsLandsInItsShapeUnchanged) {
    // Every pixel different, one of them translucent: at scale 1 on whole pixels the picture is
    // laid in its rounded shape exactly as the same pixels laid through the shape directly, and
    // each opaque pixel inside is the source's own.
    Image source = Image::allocate(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) put(source, x, y, {uint8_t(20 * x), uint8_t(25 * y), uint8_t(7 * x * y), 255});
    put(source, 5, 4, {40, 30, 20, 128});
    const RoundedRect shape{3, 2, 12, 9, 4};
    Image drawn = solid(20, 14, {90, 90, 90, 255});
    Image reference = solid(20, 14, {90, 90, 90, 255});
    imaging::drawPlacedInShape(source, {1, 1, 3, 2}, shape, drawn, PixelRect::of(drawn.size()));
    imaging::compositeInShape(source, 3, 2, shape, reference);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(drawn.pixel(x, y), reference.pixel(x, y)) << x << ", " << y;
    EXPECT_EQ(drawn.pixel(3 + 6, 2 + 4), source.pixel(6, 4));
    EXPECT_NE(drawn.pixel(3 + 5, 2 + 4), source.pixel(5, 4));   // translucent: over the grey
    EXPECT_EQ(drawn.pixel(3, 2), (Rgba8{90, 90, 90, 255}));     // cut off by the corner

    // Half a pixel off, the picture is resampled: the same shape, other pixels.
    Image shifted = solid(20, 14, {90, 90, 90, 255});
    imaging::drawPlacedInShape(source, {1, 1, 3.5, 2}, shape, shifted, PixelRect::of(shifted.size()));
    EXPECT_NE(shifted.pixel(3 + 6, 2 + 4), source.pixel(6, 4));

    // Laid over a picture given beneath, into a destination holding anything: the same pixels as
    // the destination filled with it first, everywhere, the translucent pixel included.
    const Image grey = solid(20, 14, {90, 90, 90, 255});
    for (const auto& [placement, expected] : {std::pair{ImagePlacement{1, 1, 3, 2}, &drawn}, {{1, 1, 3.5, 2}, &shifted}}) {
        Image over = solid(20, 14, {1, 2, 3, 4});
        imaging::drawPlacedInShape(source, placement, shape, over, PixelRect::of(over.size()), &grey);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(over.pixel(x, y), expected->pixel(x, y)) << x << ", " << y;
    }
}

TEST(ImagePlacement, AScaledPictureIsTheBilinearMeanOfItsNeighbours) {
    // Every channel of every pixel different, odd sizes, placements that shrink, enlarge, shift by
    // fractions and reach past the picture's edges: each drawn pixel within one and a half levels of the
    // bilinear mean computed here in doubles, whether placed alone or laid in a rounded shape.
    Image source = Image::allocate(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            put(source, x, y, {uint8_t(7 * x + 3 * y), uint8_t(255 - 6 * x), uint8_t(11 * y + x * y % 50), 255});
    auto reference = [&](double fx, double fy, EdgeMode edge, int channel) {
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        double sum = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                int x = x0 + dx, y = y0 + dy;
                if (edge == EdgeMode::transparent && (x < 0 || y < 0 || x >= 37 || y >= 23)) continue;
                x = std::clamp(x, 0, 36);
                y = std::clamp(y, 0, 22);
                const uint8_t* p = source.row(y) + 4 * x;
                sum += p[channel] * (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty);
            }
        return sum;
    };
    struct Case {
        ImagePlacement placement;
        EdgeMode edge;
    };
    const Case cases[] = {{{0.95, 0.95, 1.3, 0.7}, EdgeMode::extend},      // the import look's padding
                          {{0.6, 0.8, -2.25, 3.5}, EdgeMode::extend},      // past the left edge
                          {{1.37, 1.9, -7.6, -4.1}, EdgeMode::extend},     // enlarged past both far edges
                          {{0.95, 0.95, 4.5, 2.5}, EdgeMode::transparent},
                          {{1.5, 1.25, -3.3, 1.6}, EdgeMode::transparent}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placement.scaleX << " x " << c.placement.scaleY);
        Image drawn = solid(41, 29, {90, 90, 90, 255});
        imaging::drawPlaced(source, c.placement, drawn, PixelRect::of(drawn.size()), BlendMode::replace, c.edge);
        Image inShape = solid(41, 29, {90, 90, 90, 255});
        const RoundedRect shape{2, 2, 37, 25, 3};
        if (c.edge == EdgeMode::extend)
            imaging::drawPlacedInShape(source, c.placement, shape, inShape, PixelRect::of(inShape.size()));
        for (int j = 0; j < 29; ++j)
            for (int i = 0; i < 41; ++i) {
                const double fx = (i + 0.5 - c.placement.offsetX) / c.placement.scaleX - 0.5;
                const double fy = (j + 0.5 - c.placement.offsetY) / c.placement.scaleY - 0.5;
                for (int channel = 0; channel < 4; ++channel) {
                    const double expected = reference(fx, fy, c.edge, channel);
                    ASSERT_NEAR(drawn.row(j)[4 * i + channel], expected, 1.5) << i << ", " << j << " channel " << channel;
                    // Wholly inside the shape (clear of its corners) the picture's own pixels land.
                    if (c.edge == EdgeMode::extend && i >= 5 && i < 36 && j >= 5 && j < 24) {
                        ASSERT_NEAR(inShape.row(j)[4 * i + channel], expected, 1.5) << i << ", " << j << " in the shape";
                    }
                }
            }
    }
}

TEST(ImageShapes, RoundedCornersCoverageAtTheCorner) {
    // A 10 × 10 square at (2, 2) with radius 4: pixel (2, 2)'s centre lies 0.95 px outside the arc,
    // pixel (3, 3)'s 0.46 px inside, the middle of the top edge is half covered by the half-pixel rule.
    GrayImage mask(14, 14);
    imaging::drawShapeCoverage(mask, {2, 2, 10, 10, 4}, 0, 0, false);
    EXPECT_EQ(mask.at(2, 2), 0);
    EXPECT_EQ(mask.at(3, 3), 246);
    EXPECT_EQ(mask.at(7, 2), 255);
    EXPECT_EQ(mask.at(7, 1), 0);
    EXPECT_EQ(mask.at(7, 7), 255);

    Image layer = solid(14, 14, kBlack);
    Image out = solid(14, 14, kWhite);
    imaging::compositeInShape(layer, 0, 0, {2, 2, 10, 10, 4}, out);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) ASSERT_EQ(out.pixel(x, y).r, 255 - mask.at(x, y)) << x << "," << y;
}

TEST(ImageFilters, LargeBlurMatchesTheGaussianOfAStep) {
    // A vertical black-to-white step at x = 200, sigma 40: the reduced-copy blur still follows the
    // normal distribution function across the edge.
    Image step = solid(400, 60, kBlack);
    imaging::fill(step, {200, 0, 200, 60}, kWhite);
    Image out;
    imaging::gaussianBlur(step, {0, 0, 400, 60}, 40, out);
    for (int x : {120, 170, 200, 230, 280}) EXPECT_NEAR(out.pixel(x, 30).r, stepAt(x + 0.5 - 200, 40), 3) << x;
    EXPECT_EQ(out.pixel(0, 0).a, 255);

    // A small sigma is worked at full size; an area past the picture sees its edge repeated.
    Image near;
    imaging::gaussianBlur(step, {190, 20, 40, 10}, 2, near);
    EXPECT_NEAR(near.pixel(10, 5).r, stepAt(0.5, 2), 2);
    Image past;
    imaging::gaussianBlur(step, {390, 50, 30, 30}, 5, past);
    EXPECT_EQ(past.pixel(29, 29), kWhite);
}

TEST(ImageFilters, PixelateFillsEachCellWithItsMean) {
    // Cells of 2 anchored at (1, 0): the cell of pixels 1–2 mixes 0 and 100, the next 3–4 mixes
    // 200 and 40; pixel 0 belongs to the cell −1…0 that only it covers.
    Image source = Image::allocate(5, 2);
    const uint8_t values[] = {10, 0, 100, 200, 40};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) put(source, x, y, {values[x], values[x], values[x], 255});
    Image out;
    imaging::pixelate(source, {0, 0, 5, 2}, 2, 1, 0, out);
    const int expected[] = {10, 50, 50, 120, 120};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out.pixel(x, 1).r, expected[x]) << x;
}

TEST(ImageMeasures, MeanColourOfARingLeavesTheHoleOut) {
    Image picture = solid(20, 20, {100, 0, 0, 255});
    imaging::fill(picture, {5, 5, 10, 10}, {0, 0, 250, 255});
    const auto ring = imaging::meanColour(picture, {3, 3, 14, 14}, {5, 5, 10, 10});
    ASSERT_TRUE(ring);
    EXPECT_DOUBLE_EQ((*ring)[0], 100);
    EXPECT_DOUBLE_EQ((*ring)[2], 0);
    EXPECT_FALSE(imaging::meanColour(picture, {5, 5, 10, 10}, {0, 0, 20, 20}));
}

TEST(ImageFilters, MotionBlurSpreadsAlongItsDirectionOnly) {
    // A white dot on black, blurred with radius 5: along x it spreads over 11 pixels at 1/11 each;
    // at 45° along the rising diagonal (y up), so up-right and down-left in the picture.
    Image dot = solid(41, 41, kBlack);
    put(dot, 20, 20, kWhite);
    Image alongX = dot.clone();
    imaging::motionBlur(alongX, PixelRect::of(alongX.size()), 5, 0);
    EXPECT_NEAR(alongX.pixel(15, 20).r, 255 / 11.0, 1);
    EXPECT_NEAR(alongX.pixel(25, 20).r, 255 / 11.0, 1);
    EXPECT_EQ(alongX.pixel(26, 20).r, 0);
    EXPECT_EQ(alongX.pixel(20, 21).r, 0);

    Image diagonal = dot.clone();
    imaging::motionBlur(diagonal, PixelRect::of(diagonal.size()), 5, M_PI / 4);
    EXPECT_GT(diagonal.pixel(22, 18).r, 10);   // up and to the right
    EXPECT_GT(diagonal.pixel(18, 22).r, 10);
    EXPECT_EQ(diagonal.pixel(22, 22).r, 0);    // across the line: nothing
    EXPECT_EQ(diagonal.pixel(18, 18).r, 0);
}

TEST(ImageShapes, ShadowFallsBelowAndFadesWithDistance) {
    Image out = solid(100, 100, kWhite);
    const RoundedRect shape{30, 30, 40, 40, 0};
    imaging::drawShadow(out, shape, 4, 1, 10, PixelRect::of(out.size()), {30, 30, 40, 40});
    EXPECT_EQ(out.pixel(50, 50), kWhite);                          // the skipped window itself
    EXPECT_NEAR(out.pixel(50, 79).r, 255 - stepAt(0.5, 4), 6);    // the moved bottom edge, half dark
    EXPECT_EQ(out.pixel(50, 20).r, 255);                           // far above: the shadow went down
    EXPECT_NEAR(out.pixel(50, 75).r, 255 - stepAt(4.5, 4), 6);    // 4.5 px inside the moved edge
}

TEST(ImageColour, PrimariesConversionKeepsGreyAndMovesSaturatedColours) {
    // sRGB primaries in Display P3 coordinates (linear light).
    const std::array<double, 9> toP3{0.8225, 0.1774, 0, 0.0332, 0.9669, 0, 0.0171, 0.0724, 0.8958};
    Image picture = Image::allocate(3, 1);
    put(picture, 0, 0, {255, 0, 0, 255});
    put(picture, 1, 0, {128, 128, 128, 255});
    put(picture, 2, 0, {0, 0, 0, 0});
    imaging::convertPrimaries(picture, toP3);
    EXPECT_NEAR(picture.pixel(0, 0).r, 231, 1);   // BT.709 curve: 0.8225, 0.0332, 0.0171 in linear light
    EXPECT_NEAR(picture.pixel(0, 0).g, 35, 1);
    EXPECT_NEAR(picture.pixel(0, 0).b, 20, 1);
    EXPECT_NEAR(picture.pixel(1, 0).r, 128, 1);
    EXPECT_EQ(picture.pixel(2, 0), (Rgba8{0, 0, 0, 0}));
}

TEST(ImageBlending, MaskAndVeilFollowTheirCoverage) {
    Image picture = solid(4, 1, kWhite);
    const Image other = solid(4, 1, kBlack);
    GrayImage mask(4, 1);
    const uint8_t coverage[] = {255, 0, 128, 64};
    std::memcpy(mask.row(0), coverage, 4);
    imaging::blendWithMask(picture, other, mask, PixelRect::of(picture.size()));
    EXPECT_EQ(picture.pixel(0, 0).r, 255);
    EXPECT_EQ(picture.pixel(1, 0).r, 0);
    EXPECT_EQ(picture.pixel(2, 0).r, 128);

    Image veiled = solid(4, 1, kWhite);
    imaging::veil(veiled, PixelRect::of(veiled.size()), {0, 0, 0, 153}, &mask);   // black at 0.6, holes in the mask
    EXPECT_EQ(veiled.pixel(0, 0).r, 255);
    EXPECT_EQ(veiled.pixel(1, 0).r, 102);
    EXPECT_EQ(veiled.pixel(1, 0).a, 255);
}
