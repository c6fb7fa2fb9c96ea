#include "Render/Renderer.h"

#include "Render/CanvasComposition.h"

#include "Platform/Imaging/ImageOps.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vorlane;
using namespace vorlane::rendertest;

namespace {

EvaluatedFrameState stateWith(double zoom = 1, NormalizedPoint center = {0.5, 0.5}) {
    EvaluatedFrameState s;
    s.transform.zoom = zoom;
    s.transform.center = center;
    return s;
}

EvaluatedFrameState withCursor(EvaluatedFrameState s, NormalizedPoint at, double scale = 1) {
    s.cursor.visible = true;
    s.cursor.position = at;
    s.cursor.scale = scale;
    return s;
}

Renderer screenRenderer(Size source, Size output, std::optional<MotionBlurSettings> blur = std::nullopt) {
    RenderSettings settings;
    settings.webcam.isEnabled = false;
    return Renderer(RenderContext::forExport(source, output), blur, false, settings);
}

// A left half red, right half blue picture.
Image halves(int width, int height) {
    Image image = solid(width, height, kBlue);
    imaging::fill(image, {0, 0, width / 2, height}, kRed);
    return image;
}

}  // namespace

TEST(RenderContext, PreviewFramesAreCappedAtNineteenTwentyOnTheLongSide) {
    const struct { Size canvas; double scale; double expected; Size output; } cases[] = {
        {{3840, 2160}, 1, 0.5, {1920, 1080}},
        {{1280, 720}, 1, 1, {1280, 720}},
        {{1080, 1920}, 1, 1, {1080, 1920}},
        {{1920, 1080}, 0.5, 0.5, {960, 540}},
    };
    for (const auto& c : cases) {
        const RenderContext context = RenderContext::forPreview({100, 100}, c.scale, c.canvas);
        EXPECT_DOUBLE_EQ(context.previewScale, c.expected);
        EXPECT_EQ(context.outputSize, c.output);
        EXPECT_TRUE(context.isPreview);
    }
    const RenderContext exported = RenderContext::forExport({1280, 800}, std::nullopt);
    EXPECT_EQ(exported.outputSize, (Size{1280, 800}));
    EXPECT_DOUBLE_EQ(exported.previewScale, 1);
}

TEST(RenderContext, PaddingFollowsTheFrameInPreviewAndExport) {
    RenderSettings settings;
    settings.canvasAspect = CanvasAspect::landscape;
    settings.outputResolution = OutputResolution::uhd4k();
    settings.padding = 80;
    CaptureMeta display;
    display.displayID = 1;
    // A 3840-wide canvas previewed at 1920: the padding halves with the frame, as in the export.
    const auto preview = RenderPipelineFactory::createPreviewRenderer(settings, display, {3840, 2160}, 1);
    EXPECT_DOUBLE_EQ(preview->settings()->padding, 40);
    EXPECT_TRUE(preview->isWindowMode());
    // An export at half the canvas width halves it too.
    const auto exported = RenderPipelineFactory::createExportRenderer(settings, display, {3840, 2160}, Size{1920, 1080});
    EXPECT_DOUBLE_EQ(exported->settings()->padding, 40);
    // A 1080p canvas previewed in a view 696 wide is drawn on 696 × 392 pixels (391.5 rows rounded):
    // the content is still the export's scaled by 0.3625, neither grown nor squeezed by that half row.
    settings.outputResolution = OutputResolution::fhd1080();
    settings.padding = 48;
    const auto hd = RenderPipelineFactory::createPreviewRenderer(settings, display, {1280, 720}, 0.3625);
    ASSERT_EQ(hd->context().outputPixels(), (ImageSize{696, 392}));
    const Rect shown = CanvasComposition::contentRect({1280, 720}, {696, 392}, hd->settings()->padding, settings.canvasContentMode);
    const Rect exportedContent = CanvasComposition::contentRect({1280, 720}, {1920, 1080}, 48, settings.canvasContentMode);
    EXPECT_NEAR(shown.size.width, exportedContent.size.width * 0.3625, 1e-9);
    EXPECT_NEAR(shown.size.height, exportedContent.size.height * 0.3625, 1e-9);
    // A window recording is composed on a canvas even on the source aspect.
    settings.canvasAspect = CanvasAspect::source;
    EXPECT_TRUE(RenderPipelineFactory::createExportRenderer(settings, CaptureMeta{}, {800, 600}, std::nullopt)->isWindowMode());
    EXPECT_FALSE(RenderPipelineFactory::createExportRenderer(settings, display, {800, 600}, std::nullopt)->isWindowMode());
}

TEST(FrameCompositor, IdentityPassesTheFrameThroughAndZoomCropsTheSource) {
    Image source = Image::allocate(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) put(source, x, y, {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 7, 255});
    Renderer same = screenRenderer({64, 48}, {64, 48});
    const Image out = same.render(source, stateWith());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(out.pixel(x, y), source.pixel(x, y));

    // Zoom 2 at (0.1, 0.5): the crop's origin is held at 0, so the left half fills the frame.
    Renderer zoomed = screenRenderer({200, 100}, {200, 100});
    const Image left = zoomed.render(halves(200, 100), stateWith(2, {0.1, 0.5}));
    EXPECT_EQ(left.pixel(5, 50), kRed);
    EXPECT_EQ(left.pixel(197, 50), kRed);
    EXPECT_EQ(left.pixel(5, 5), kRed);
}

TEST(FrameCompositor, MotionBlurRadiusFromTheCameraSpeeds) {
    MotionBlurSettings blur{true, 1, 0.5, 0.1, 20};
    const auto of = [&](double vz, double vp, double direction = 0) {
        TransformState t;
        t.zoom = 2;
        t.zoomVelocity = vz;
        t.panVelocity = vp;
        t.panDirection = direction;
        return Renderer::motionBlurOf(t, blur);
    };
    EXPECT_EQ(of(0.7, 0).first, 0);                          // 1.6 is at most 2: no blur
    EXPECT_DOUBLE_EQ(of(1.0, 0).first, 4);
    EXPECT_DOUBLE_EQ(of(1.0, 0.2, 1.2).second, 0);           // 0.2 is not above 0.3 × 1.0: zoom blur
    EXPECT_DOUBLE_EQ(of(0, 0.5, 1.2).first, 12);             // (0.5 − 0.1) × 30
    EXPECT_DOUBLE_EQ(of(0, 0.5, 1.2).second, 1.2);
    EXPECT_DOUBLE_EQ(of(0, 5).first, 20);                    // capped

    // Drawn on the zoomed screen only: a red/blue edge at the crop's middle is smeared along x.
    Renderer renderer = screenRenderer({200, 100}, {200, 100}, blur);
    EvaluatedFrameState moving = stateWith(2, {0.5, 0.5});
    moving.transform.zoomVelocity = 2;   // radius 12
    const Image out = renderer.render(halves(200, 100), moving);
    EXPECT_GT(out.pixel(106, 50).r, 60);
    EXPECT_GT(out.pixel(94, 50).b, 60);
}

TEST(FrameCompositor, CursorSizeFollowsZoomScaleAndClicks) {
    Renderer renderer = screenRenderer({400, 300}, {400, 300});
    EXPECT_DOUBLE_EQ(renderer.cursorPlacement(withCursor(stateWith(), {0.5, 0.5})).pixelHeight, 28);
    EXPECT_DOUBLE_EQ(renderer.cursorPlacement(withCursor(stateWith(2), {0.5, 0.5})).pixelHeight, 56);
    EvaluatedFrameState pressed = withCursor(stateWith(4), {0.5, 0.5});
    pressed.cursor.clickScaleModifier = 0.75;   // at zoom 4: 1 − 2 × 0.25
    EXPECT_DOUBLE_EQ(renderer.cursorPlacement(pressed).pixelHeight, 28 * 4 * 0.5);
    // A larger output scales the cursor with it.
    Renderer doubled = screenRenderer({400, 300}, {800, 600});
    EXPECT_DOUBLE_EQ(doubled.cursorPlacement(withCursor(stateWith(), {0.5, 0.5})).pixelHeight, 56);
}

TEST(FrameCompositor, TheArrowTipLandsOnTheCursorPosition) {
    // On a 200 × 200 white screen, the cursor at (0.3, 0.6) (bottom-left origin) puts the tip on
    // pixel (60, 80) counted from the top; the arrow's body lies below and to the right of it.
    Renderer renderer = screenRenderer({200, 200}, {200, 200});
    const Image out = renderer.render(solid(200, 200, kWhite), withCursor(stateWith(), {0.3, 0.6}, 2));
    // 56 px tall: 2.24 px per design unit; the body point (4, 10) lies (5.6, 20.2) px from the tip.
    EXPECT_LT(out.pixel(65, 100).r, 40);
    EXPECT_EQ(out.pixel(53, 100), kWhite);     // left of the arrow's straight edge
    EXPECT_EQ(out.pixel(58, 76), kWhite);      // above the tip
    // The black body starts just under the tip, inside its white outline.
    int firstDark = -1;
    for (int y = 70; y < 100 && firstDark < 0; ++y)
        if (out.pixel(63, y).r < 100) firstDark = y;
    EXPECT_GE(firstDark, 80);
    EXPECT_LE(firstDark, 87);
}

TEST(FrameCompositor, TheCursorStaysSharpOverAMotionBlurredZoomAndOnACanvas) {
    // Zoomed and blurred by a fast zoom, the cursor is drawn after the blur: its body is as dark
    // as on a still frame, at the same place relative to its position.
    Renderer blurred = screenRenderer({400, 300}, {400, 300}, MotionBlurSettings{true, 1, 0.5, 0.1, 20});
    EvaluatedFrameState moving = withCursor(stateWith(2, {0.5, 0.5}), {0.5, 0.5});
    moving.transform.zoomVelocity = 3;
    const Image out = blurred.render(halves(400, 300), moving);
    const auto tip = blurred.cursorPlacement(moving);
    EXPECT_DOUBLE_EQ(tip.pixelHeight, 56);
    const int x = static_cast<int>(tip.position.x), top = 300 - static_cast<int>(tip.position.y);
    EXPECT_LT(out.pixel(x + 5, top + 20).r + out.pixel(x + 5, top + 20).b, 40);   // black body
    EXPECT_GT(out.pixel(x + 5, top - 10).r, 40);                                    // above the tip: the red and
    EXPECT_GT(out.pixel(x + 5, top - 10).b, 40);                                    // blue halves smeared together

    // On a canvas with padding the tip follows the window's placement.
    RenderSettings window;
    window.canvasAspect = CanvasAspect::landscape;
    window.padding = 40;
    window.backgroundEnabled = true;
    window.backgroundStyle = BackgroundStyle::solid({1, 1, 1, 1});
    window.shadowOpacity = 0;
    window.webcam.isEnabled = false;
    Renderer canvas(RenderContext::forExport({400, 300}, Size{480, 270}), std::nullopt, true, window);
    const EvaluatedFrameState pointed = withCursor(stateWith(), {0.25, 0.75}, 2);
    const Image framed = canvas.render(solid(400, 300, kWhite), pointed);
    const auto at = canvas.cursorPlacement(pointed);
    const int cx = static_cast<int>(at.position.x), ctop = 270 - static_cast<int>(at.position.y);
    EXPECT_LT(framed.pixel(cx + static_cast<int>(at.pixelHeight * 0.1), ctop + static_cast<int>(at.pixelHeight * 0.36)).r, 40);
    EXPECT_EQ(framed.pixel(cx - 8, ctop + static_cast<int>(at.pixelHeight * 0.36)), kWhite);
}

TEST(FrameCompositor, CursorAgreesWithTheSourceToOutputMapInEveryLayout) {
    RenderSettings window;
    window.canvasAspect = CanvasAspect::landscape;
    window.padding = 30;
    window.webcam.isEnabled = false;
    Renderer canvas(RenderContext::forExport({400, 300}, Size{480, 270}), std::nullopt, true, window);
    Renderer screen = screenRenderer({400, 300}, {480, 270});
    for (Renderer* renderer : {&canvas, &screen}) {
        for (const auto& state : {withCursor(stateWith(), {0.3, 0.7}), withCursor(stateWith(2, {0.4, 0.6}), {0.45, 0.55})}) {
            const Point mapped = renderer->sourceToOutputTransform(state).apply({state.cursor.position.x, state.cursor.position.y});
            const Point drawn = renderer->cursorPlacement(state).position;
            EXPECT_NEAR(drawn.x, mapped.x * 480, 1e-6);
            EXPECT_NEAR(drawn.y, mapped.y * 270, 1e-6);
        }
    }
}

TEST(FrameCompositor, CameraOverlayAndCaptionSitWhereTheyBelong) {
    RenderSettings settings;
    settings.webcam.isEnabled = true;
    settings.webcam.position = WebcamPosition::bottomRight;
    Renderer renderer(RenderContext::forExport({320, 180}, Size{320, 180}), std::nullopt, false, settings);
    const Image camera = solid(64, 48, kGreen);
    EvaluatedFrameState state = stateWith();
    state.caption = ActiveCaption{"Caption", 1};
    const Image out = renderer.render(solid(320, 180, kWhite), state, &camera);
    // The camera circle: 0.22 × 180 = 39.6 wide, a margin of 4.5, so its centre is at
    // (320 − 4.5 − 19.8, 4.5 + 19.8) from the bottom left.
    const Rect window = WebcamGeometry::frame(settings.webcam, {320, 180});
    EXPECT_EQ(pixelFromBottom(out, static_cast<int>(window.midX()), static_cast<int>(window.midY())), kGreen);
    EXPECT_EQ(pixelFromBottom(out, static_cast<int>(window.minX()) + 1, static_cast<int>(window.minY()) + 1), kWhite);
    // The caption box: dark pixels 6 % of the height (11 px) above the bottom, centred.
    EXPECT_LT(pixelFromBottom(out, 160, 12).r, 200);
    EXPECT_EQ(pixelFromBottom(out, 160, 8), kWhite);
}

TEST(FrameCompositor, SplitLayoutDrawsTheCameraPartBlackWithoutACamera) {
    RenderSettings settings;
    settings.webcam.isEnabled = true;
    settings.webcam.layout = WebcamLayout::splitTopBottom;
    settings.webcam.cameraFirst = true;
    Renderer renderer(RenderContext::forExport({200, 100}, Size{180, 320}), std::nullopt, false, settings);
    const Image none = renderer.render(solid(200, 100, kBlue), stateWith());
    ASSERT_EQ(none.size(), (ImageSize{180, 320}));
    EXPECT_EQ(none.pixel(90, 40), kBlack);     // the top half: the camera part
    EXPECT_EQ(none.pixel(90, 240), kBlue);     // the bottom half: the screen, filled
    const Image camera = solid(40, 30, kGreen);
    const Image with = renderer.render(solid(200, 100, kBlue), stateWith(), &camera);
    EXPECT_EQ(with.pixel(90, 80), kGreen);
}

TEST(FrameCompositor, FramesComeFromThePoolAndAllocateNothingOnceWarm) {
    Renderer renderer = screenRenderer({160, 90}, {320, 180});
    const Image source = halves(160, 90);
    EvaluatedFrameState state = withCursor(stateWith(2, {0.3, 0.4}), {0.3, 0.4});
    state.keystrokes = {{"⌘K", 1, 0, {0.5, 0.9}}};
    for (int i = 0; i < 4; ++i) renderer.render(source, state);
    EXPECT_EQ(renderer.context().pool->allocationCount(), 1u);
}

TEST(FrameCompositor, OutputColourSpacesConvertPrimariesOnlyForWideGamuts) {
    Image frame = solid(2, 1, kRed);
    Renderer::convertForOutput(frame, OutputColorSpace::sRGB);
    EXPECT_EQ(frame.pixel(0, 0), kRed);
    Renderer::convertForOutput(frame, OutputColorSpace::displayP3);
    EXPECT_NEAR(frame.pixel(0, 0).r, 231, 1);   // through the BT.709 curve the stream is tagged with
    EXPECT_NEAR(frame.pixel(0, 0).g, 35, 1);
    Image wide = solid(1, 1, kGreen);
    Renderer::convertForOutput(wide, OutputColorSpace::bt2020);
    EXPECT_LT(wide.pixel(0, 0).g, 255);
    EXPECT_GT(wide.pixel(0, 0).r, 100);
}

// A frame composed as its screen layer with the overlays laid over it is the frame composed in one
// go, and the overlays change no pixel outside the rectangle they report: the export redraws and
// converts only that rectangle when nothing else changed. Cursors at the edges, pressed and large,
// pills, a caption, zoomed, and on a canvas with a camera window.
TEST(Renderer, TheOverlaysChangeOnlyTheRectangleTheyReport) {
    const Size size{320, 180};
    Image source = halves(320, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; x += 7) put(source, x, y, {uint8_t(x % 256), uint8_t(y), 90, 255});
    auto cursorAt = [](NormalizedPoint at, double scale = 1) { return withCursor(stateWith(), at, scale); };
    const struct {
        const char* name;
        EvaluatedFrameState state;
    } cases[] = {
        {"nothing laid over", stateWith()},
        {"a cursor inside", cursorAt({0.4, 0.6})},
        {"a cursor at the left edge", cursorAt({0.0, 0.5})},
        {"a cursor at the bottom right", cursorAt({0.999, 0.001})},
        {"a large cursor pressed", [&] {
             EvaluatedFrameState s = cursorAt({0.5, 0.5}, 3.3);
             s.cursor.isClicking = true;
             s.cursor.clickScaleModifier = 0.83;
             return s;
         }()},
        {"a cursor, zoomed", withCursor(stateWith(2, {0.3, 0.7}), {0.31, 0.69})},
        {"pills and a caption", [&] {
             EvaluatedFrameState s = cursorAt({0.2, 0.8});
             s.keystrokes = {{"\u2318S", 0.6, 0.4, {0.5, 0.9}}, {"\u21E7\u2318Z", 1, 0.1, {0.98, 0.02}}};
             s.caption = ActiveCaption{"Open the menu and choose Save", 0.7};
             return s;
         }()},
    };
    // On the canvas, with a camera window (drawn over the cursor and the pills).
    RenderSettings canvasSettings = RenderSettings::newProject();
    canvasSettings.webcam.isEnabled = true;
    const Image cameraPicture = halves(64, 48);
    for (const bool onCanvas : {false, true}) {
        const Image* camera = onCanvas ? &cameraPicture : nullptr;
        Renderer renderer = onCanvas ? Renderer(RenderContext::forExport(size, size), std::nullopt, true, canvasSettings)
                                     : screenRenderer(size, size);
        ASSERT_TRUE(renderer.composesInLayers());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (onCanvas ? ", on a canvas" : ""));
            const Image whole = renderer.render(source, c.state, camera);
            const Image screen = renderer.renderScreen(source, c.state);
            Image layered = screen.clone();
            std::vector<PixelRect> changed;
            renderer.drawOverlays(c.state, camera, layered, changed);
            ASSERT_EQ(whole.size(), layered.size());
            int differing = 0, outside = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x) {
                    differing += whole.pixel(x, y) == layered.pixel(x, y) ? 0 : 1;
                    const bool inside = std::ranges::any_of(changed, [&](const PixelRect& r) {
                        return x >= r.x && x < r.right() && y >= r.y && y < r.bottom();
                    });
                    outside += !inside && !(layered.pixel(x, y) == screen.pixel(x, y)) ? 1 : 0;
                }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(changed.empty(), c.state == stateWith() && !camera);
        }
    }
}
