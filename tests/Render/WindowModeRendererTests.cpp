#include "Render/WindowModeRenderer.h"

#include "RenderTestSupport.h"
#include "support/TemporaryFolder.h"

#include <QImage>

#include <cstring>

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::rendertest;

namespace {

RenderSettings canvas(double padding, double radius, float shadowOpacity, CanvasContentMode mode = CanvasContentMode::fit) {
    RenderSettings s;
    s.canvasAspect = CanvasAspect::landscape;
    s.canvasContentMode = mode;
    s.backgroundEnabled = true;
    s.backgroundStyle = BackgroundStyle::solid({1, 0, 0, 1});
    s.padding = padding;
    s.cornerRadius = radius;
    s.shadowRadius = 10;
    s.shadowOpacity = shadowOpacity;
    return s;
}

TransformState zoomAt(double zoom, double x = 0.5, double y = 0.5) {
    TransformState t;
    t.zoom = zoom;
    t.center = {x, y};
    return t;
}

std::string fileUrl(const std::filesystem::path& p) { return "file://" + p.string(); }

}  // namespace

TEST(WindowMode, PlacesTheWindowInsideThePaddingWithScaledCornersAndShadow) {
    // A 400 × 200 recording on a 300 × 200 canvas with padding 50: fitted into 200 × 100 at
    // (50, 50), drawn at half size, so a radius of 12 rounds by 6 and the shadow drops 5 px.
    const WindowPlacement p = WindowModeRenderer::placement(zoomAt(1), {400, 200}, {300, 200}, canvas(50, 12, 0.5f));
    EXPECT_EQ(p.window, (RoundedRect{50, 50, 200, 100, 6}));
    EXPECT_DOUBLE_EQ(p.scale, 0.5);
    EXPECT_DOUBLE_EQ(p.shadowOffset, 5);
    EXPECT_DOUBLE_EQ(p.shadowRadius, 5);

    WindowModeRenderer renderer(false);
    const Image source = solid(400, 200, kBlue);
    Image out = Image::allocate(300, 200);
    renderer.render(source, zoomAt(1), canvas(50, 12, 0), out);
    EXPECT_EQ(out.pixel(49, 100), kRed);      // padding
    EXPECT_EQ(out.pixel(50, 100), kBlue);     // the window's left edge, pixel-aligned
    EXPECT_EQ(out.pixel(50, 50), kRed);       // the corner, cut by the radius of 6
    EXPECT_EQ(out.pixel(52, 52), kBlue);
    EXPECT_EQ(out.pixel(249, 149), kRed);     // the opposite corner

    // The shadow darkens below the window more than above it.
    Image shadowed = Image::allocate(300, 200);
    renderer.render(source, zoomAt(1), canvas(50, 12, 0.5f), shadowed);
    EXPECT_LT(shadowed.pixel(150, 152).r, shadowed.pixel(150, 47).r);
    EXPECT_LT(shadowed.pixel(150, 152).r, 255);
    EXPECT_EQ(shadowed.pixel(150, 100), kBlue);
}

TEST(WindowMode, BackgroundAndShadowAreDrawnAgainOnlyWhenTheWindowMoves) {
    // Frames through one renderer, the window still, zoomed, then still again, with the picture
    // changing every frame: each matches a fresh renderer's frame, and the background with its
    // shadow is drawn once per window geometry.
    const RenderSettings settings = canvas(40, 12, 0.6f);
    WindowModeRenderer renderer(false);
    // Zoomed in twice as far the window covers the canvas: no shadow shows, none is drawn.
    const TransformState moves[] = {zoomAt(1), zoomAt(1), zoomAt(1.5, 0.4, 0.6), zoomAt(1), zoomAt(3), zoomAt(3, 0.45, 0.5)};
    const int layersAfter[] = {1, 1, 2, 3, 3, 3};
    for (int i = 0; i < 6; ++i) {
        const Image source = solid(400, 200, i % 2 ? kBlue : Rgba8{0, 200, 0, 255});
        Image out = Image::allocate(300, 200);
        Image fresh = Image::allocate(300, 200);
        renderer.render(source, moves[i], settings, out);
        WindowModeRenderer(false).render(source, moves[i], settings, fresh);
        for (int y = 0; y < 200; ++y)
            ASSERT_EQ(std::memcmp(out.row(y), fresh.row(y), 300 * 4), 0) << "frame " << i << ", row " << y;
        EXPECT_EQ(renderer.frameLayerRenders(), layersAfter[i]) << i;
    }
    // Without a shadow there is no layer to draw: the background serves as it is.
    WindowModeRenderer plain(false);
    Image out = Image::allocate(300, 200);
    plain.render(solid(400, 200, kBlue), zoomAt(1), canvas(40, 12, 0), out);
    EXPECT_EQ(plain.frameLayerRenders(), 0);
}

TEST(WindowMode, ZoomCentresTheCameraAndFillModeClipsToThePaddedCanvas) {
    // At zoom 2 the window is 400 × 200 around the canvas centre; fit lets it spread over the
    // padding to the frame edge, fill keeps it inside the padded rectangle.
    const Image source = solid(400, 200, kBlue);
    WindowModeRenderer renderer(false);
    Image fit = Image::allocate(300, 200);
    renderer.render(source, zoomAt(2), canvas(50, 0, 0), fit);
    EXPECT_EQ(fit.pixel(5, 100), kBlue);
    const WindowPlacement p = WindowModeRenderer::placement(zoomAt(2), {400, 200}, {300, 200}, canvas(50, 0, 0));
    EXPECT_EQ(p.window, (RoundedRect{-50, 0, 400, 200, 0}));

    Image fill = Image::allocate(300, 200);
    renderer.render(source, zoomAt(2), canvas(50, 0, 0, CanvasContentMode::fill), fill);
    EXPECT_EQ(fill.pixel(5, 100), kRed);
    EXPECT_EQ(fill.pixel(55, 100), kBlue);
    EXPECT_EQ(fill.pixel(150, 45), kRed);
}

TEST(WindowMode, InsetAndOversizedPaddingRules) {
    // An inset larger than half the frame is not applied; padding of half the canvas or more
    // leaves the picture unscaled at the bottom left.
    const WindowPlacement inset = WindowModeRenderer::placement(zoomAt(1), {400, 200}, {400, 200}, [] {
        RenderSettings s = canvas(0, 0, 0);
        s.windowInset = 150;
        return s;
    }());
    EXPECT_EQ(inset.window, (RoundedRect{0, 0, 400, 200, 0}));
    const WindowPlacement trimmed = WindowModeRenderer::placement(zoomAt(1), {400, 200}, {400, 200}, [] {
        RenderSettings s = canvas(0, 0, 0);
        s.windowInset = 50;
        return s;
    }());
    EXPECT_DOUBLE_EQ(trimmed.picture.offsetX, -50 * trimmed.picture.scaleX);
    EXPECT_DOUBLE_EQ(trimmed.window.width, 400);
    const WindowPlacement unscaled = WindowModeRenderer::placement(zoomAt(1), {40, 20}, {100, 100}, canvas(50, 0, 0));
    EXPECT_EQ(unscaled.window, (RoundedRect{0, 80, 40, 20, 0}));
}

TEST(WindowMode, BackgroundsByStyleAndTheFallbacks) {
    WindowModeRenderer exporting(false);
    WindowModeRenderer previewing(true);
    RenderSettings off = canvas(0, 0, 0);
    off.backgroundEnabled = false;
    off.canvasAspect = CanvasAspect::source;
    EXPECT_EQ(exporting.getOrCreateBackground(exporting.backgroundStyle(off), {4, 4}).pixel(0, 0), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(previewing.getOrCreateBackground(previewing.backgroundStyle(off), {4, 4}).pixel(0, 0), (Rgba8{41, 41, 41, 255}));
    off.canvasAspect = CanvasAspect::landscape;
    EXPECT_EQ(exporting.getOrCreateBackground(exporting.backgroundStyle(off), {4, 4}).pixel(0, 0), (Rgba8{41, 41, 41, 255}));

    Image target = Image::allocate(8, 2);
    BackgroundRenderer::renderGradient({{}, {0, 0}, {1, 0}}, target);
    EXPECT_EQ(target.pixel(7, 1), kBlack);
    BackgroundRenderer::renderGradient({{{0.2, 0.4, 0.6, 1}}, {0, 0}, {1, 0}}, target);
    EXPECT_EQ(target.pixel(0, 0), target.pixel(7, 1));
    // Black to white along x, interpolated in linear light: pixel 0 is 1/16 of the way (linear
    // 0.0625, sRGB 0.277), pixel 4 is 9/16 (0.775).
    BackgroundRenderer::renderGradient({{{0, 0, 0, 1}, {1, 1, 1, 1}}, {0, 0}, {1, 0}}, target);
    EXPECT_NEAR(target.pixel(0, 0).r, 71, 1);
    EXPECT_NEAR(target.pixel(4, 0).r, 198, 1);
}

TEST(WindowMode, APictureBackgroundCoversTheCanvasCentredAndIsDecodedOncePerStyle) {
    // A 10 × 5 picture whose column x has red 20·x, on a 12 × 8 canvas: scaled by 1.6 to 16 wide,
    // 2 px cropped on each side; output pixel x samples picture column (x + 2.5) / 1.6 − 0.5.
    TemporaryFolder folder;
    const auto file = folder.path() / "backdrop.png";
    QImage picture(10, 5, QImage::Format_RGBA8888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) picture.setPixelColor(x, y, QColor(20 * x, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));

    WindowModeRenderer renderer(false);
    const BackgroundStyle style = BackgroundStyle::image(fileUrl(file));
    const Image& background = renderer.getOrCreateBackground(style, {12, 8});
    EXPECT_NEAR(background.pixel(0, 4).r, 20 * (2.5 / 1.6 - 0.5), 1);
    EXPECT_NEAR(background.pixel(11, 4).r, 20 * (13.5 / 1.6 - 0.5), 1);

    renderer.getOrCreateBackground(style, {12, 8});
    EXPECT_EQ(renderer.backgroundRenders(), 1);   // same style and size: reused
    renderer.getOrCreateBackground(style, {24, 16});
    EXPECT_EQ(renderer.backgroundRenders(), 2);   // a new size: remade …
    EXPECT_EQ(renderer.pictureDecodes(), 1);      // … from the picture decoded before
    renderer.getOrCreateBackground(BackgroundStyle::solid({0, 0, 1, 1}), {24, 16});
    EXPECT_EQ(renderer.backgroundRenders(), 3);

    // A picture that cannot be read gives black, never a failed frame.
    const Image& missing = renderer.getOrCreateBackground(BackgroundStyle::image(fileUrl(folder.path() / "gone.png")), {4, 4});
    EXPECT_EQ(missing.pixel(2, 2), kBlack);
}
