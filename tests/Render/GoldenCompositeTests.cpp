// Whole composites compared with reviewed pictures in tests/Render/Golden. The comparison forgives
// anti-aliased edges (where the reviewed picture changes sharply, a larger difference is allowed)
// and nothing else. To regenerate after a deliberate change of the look, run the tests with
// VORLANE_UPDATE_GOLDENS=1 and review the pictures before committing them.

#include "Render/Renderer.h"

#include "Platform/Imaging/ImageOps.h"
#include "RenderTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vorlane;
using namespace vorlane::rendertest;

namespace {

// A made-up screen: a light page with a title bar, text lines, a button and a dark sidebar.
Image syntheticScreen(int width, int height) {
    Image screen = solid(width, height, {236, 238, 242, 255});
    imaging::fill(screen, {0, 0, width, height / 12}, {52, 58, 70, 255});
    imaging::fill(screen, {0, height / 12, width / 5, height}, {40, 44, 54, 255});
    for (int i = 0; i < 8; ++i)
        imaging::fill(screen, {width / 4, height / 6 + i * height / 14, width / 2 - (i % 3) * width / 12, height / 40},
                      {90, 96, 110, 255});
    imaging::fill(screen, {width * 3 / 4, height * 3 / 4, width / 6, height / 10}, {37, 99, 235, 255});
    return screen;
}

Image cameraPicture() {
    Image camera = solid(64, 48, {200, 150, 120, 255});
    imaging::fill(camera, {20, 10, 24, 30}, {90, 60, 50, 255});
    return camera;
}

std::string goldenPath(const std::string& name) {
    return (std::filesystem::path(VORLANE_RENDER_GOLDEN_DIR) / (name + ".png")).string();
}

QImage toQImage(const Image& image) {
    QImage q(image.width(), image.height(), QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < image.height(); ++y) std::memcpy(q.scanLine(y), image.row(y), static_cast<std::size_t>(image.width()) * 4);
    return q;
}

void expectMatchesGolden(const Image& frame, const std::string& name) {
    const std::string path = goldenPath(name);
    if (std::getenv("VORLANE_UPDATE_GOLDENS")) {
        ASSERT_TRUE(toQImage(frame).save(QString::fromStdString(path), "PNG"));
        GTEST_SKIP() << "rewrote " << path;
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << "no golden picture at " << path;
    golden = golden.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(golden.width(), frame.width());
    ASSERT_EQ(golden.height(), frame.height());
    const auto at = [&](int x, int y, int c) { return static_cast<int>(golden.constScanLine(y)[4 * x + c]); };
    int failures = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // How sharply the golden picture changes here: an edge allows a larger difference.
            int edge = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, frame.width() - 1), ny = std::clamp(y + dy, 0, frame.height() - 1);
                    for (int c = 0; c < 4; ++c) edge = std::max(edge, std::abs(at(nx, ny, c) - at(x, y, c)));
                }
            const int allowed = edge > 48 ? 96 : 6;
            const uint8_t* p = frame.row(y) + 4 * x;
            for (int c = 0; c < 4; ++c) {
                if (std::abs(p[c] - at(x, y, c)) > allowed) {
                    ++failures;
                    break;
                }
            }
        }
    }
    EXPECT_LE(failures, frame.width() * frame.height() / 500) << name << ": " << failures << " pixels differ";
}

}  // namespace

TEST(GoldenComposites, ZoomedScreenWithCursorPillCaptionAndCamera) {
    RenderSettings settings;
    settings.webcam.isEnabled = true;
    MotionBlurSettings blur;
    Renderer renderer(RenderContext::forExport({640, 360}, Size{320, 180}), blur, false, settings);
    EvaluatedFrameState state;
    state.transform.zoom = 1.6;
    state.transform.center = {0.62, 0.35};
    state.transform.panVelocity = 0.6;
    state.transform.panDirection = 0.4;
    state.cursor.visible = true;
    state.cursor.position = {0.8, 0.2};
    state.cursor.scale = 1.5;
    state.keystrokes = {{"⌘⇧S", 1, 0.5, {0.3, 0.85}}};
    state.caption = ActiveCaption{"Save the file under a new name", 1};
    const Image camera = cameraPicture();
    expectMatchesGolden(renderer.render(syntheticScreen(640, 360), state, &camera), "zoomed-screen");
}

TEST(GoldenComposites, WindowOnAGradientWithCornersAndShadow) {
    RenderSettings settings;
    settings.canvasAspect = CanvasAspect::landscape;
    settings.backgroundEnabled = true;
    settings.backgroundStyle = BackgroundStyle::gradient(GradientStyle::sunset());
    settings.padding = 24;
    settings.cornerRadius = 24;
    settings.shadowRadius = 20;
    settings.shadowOpacity = 0.6f;
    settings.webcam.isEnabled = false;
    Renderer renderer(RenderContext::forExport({640, 400}, Size{320, 180}), std::nullopt, true, settings);
    EvaluatedFrameState state;
    state.cursor.visible = true;
    state.cursor.style = CursorStyle::pointer;
    state.cursor.position = {0.78, 0.22};
    state.regions = {{{Rect{{0.26, 0.55}, {0.4, 0.2}}}, RegionStyle::pixelate, 0.3, 1}};
    expectMatchesGolden(renderer.render(syntheticScreen(640, 400), state), "window-gradient");
}

TEST(GoldenComposites, SplitLayoutWithCamera) {
    RenderSettings settings;
    settings.canvasAspect = CanvasAspect::portrait;
    settings.webcam.isEnabled = true;
    settings.webcam.layout = WebcamLayout::splitTopBottom;
    settings.webcam.splitRatio = 0.4;
    Renderer renderer(RenderContext::forExport({640, 360}, Size{180, 320}), std::nullopt, false, settings);
    EvaluatedFrameState state;
    state.cursor.visible = true;
    state.cursor.position = {0.5, 0.5};
    state.caption = ActiveCaption{"Split", 1};
    const Image camera = cameraPicture();
    expectMatchesGolden(renderer.render(syntheticScreen(640, 360), state, &camera), "split-camera");
}
