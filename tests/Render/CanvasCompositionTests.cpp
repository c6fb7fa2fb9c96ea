#include "Render/CanvasComposition.h"
#include "Platform/Imaging/OpenCvBridge.h"

#include <opencv2/core.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace vorlane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MATCHER_P(IsRect, expected, "") {
    const Rect& r = arg;
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    *result_listener << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
    return near(r.origin.x, expected.origin.x) && near(r.origin.y, expected.origin.y) &&
           near(r.size.width, expected.size.width) && near(r.size.height, expected.size.height);
}

Rect rect(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

WebcamSettings settingsWith(auto change) {
    WebcamSettings s;
    change(s);
    return s;
}

Image solidImage(int width, int height, Rgba8 colour) {
    Image image = Image::allocate(width, height);
    image.fill(colour);
    return image;
}

// A camera picture of four coloured quarters, top-left red, top-right green, bottom-left blue,
// bottom-right yellow (rows top-down, as images are stored).
Image quarteredCamera(int width, int height) {
    Image camera = Image::allocate(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const Rgba8 c = !bottom ? (right ? Rgba8{0, 255, 0, 255} : Rgba8{255, 0, 0, 255})
                                    : (right ? Rgba8{255, 255, 0, 255} : Rgba8{0, 0, 255, 255});
            std::memcpy(camera.row(y) + x * 4, &c, 4);
        }
    return camera;
}

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
constexpr Rgba8 kYellow{255, 255, 0, 255};
constexpr Rgba8 kGrey{128, 128, 128, 255};

}  // namespace

TEST(WebcamGeometry, PlacesTheOverlayWindow) {
    const Size hd{1920, 1080};
    const struct {
        const char* name;
        WebcamSettings settings;
        Size output;
        Rect expected;
    } cases[] = {
        {"default circle", {}, hd, rect(1655.4, 27, 237.6, 237.6)},
        {"rounded rectangle", settingsWith([](auto& s) { s.shape = WebcamShape::roundedRectangle; }), hd,
         rect(1655.4, 27, 237.6, 178.2)},
        {"centre", settingsWith([](auto& s) { s.customCenter = NormalizedPoint{0.5, 0.5}; }), hd,
         rect(841.2, 421.2, 237.6, 237.6)},
        {"centre at the corner is kept inside the margin",
         settingsWith([](auto& s) { s.customCenter = NormalizedPoint{1, 1}; }), hd, rect(1655.4, 815.4, 237.6, 237.6)},
        {"NaN centre uses the position",
         settingsWith([](auto& s) { s.customCenter = NormalizedPoint{kNaN, 0.5}; }), hd, rect(1655.4, 27, 237.6, 237.6)},
        {"top left", settingsWith([](auto& s) { s.position = WebcamPosition::topLeft; }), hd,
         rect(27, 815.4, 237.6, 237.6)},
        {"size below the range", settingsWith([](auto& s) { s.size = 0.05; }), hd, rect(1785, 27, 108, 108)},
        {"size above the range", settingsWith([](auto& s) { s.size = 0.8; }), hd, rect(1353, 27, 540, 540)},
        {"NaN size", settingsWith([](auto& s) { s.size = kNaN; }), hd, rect(1655.4, 27, 237.6, 237.6)},
        {"empty output", {}, Size{0, 1080}, Rect{}},
        {"NaN output", {}, Size{kNaN, 1080}, Rect{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(WebcamGeometry::frame(c.settings, c.output), IsRect(c.expected));
    }
    EXPECT_NEAR(WebcamGeometry::cornerRadius({}, rect(1655.4, 27, 237.6, 237.6)), 118.8, 1e-9);
    const auto rounded = settingsWith([](auto& s) { s.shape = WebcamShape::roundedRectangle; });
    EXPECT_NEAR(WebcamGeometry::cornerRadius(rounded, rect(1655.4, 27, 237.6, 178.2)), 32.076, 1e-9);
}

TEST(WebcamGeometry, SplitsOnlyAPortraitOutputWithTheTopBottomLayout) {
    const Size portrait{1080, 1920};
    const auto split = settingsWith([](auto& s) { s.layout = WebcamLayout::splitTopBottom; });
    EXPECT_TRUE(WebcamGeometry::usesSplitLayout(split, portrait));
    EXPECT_THAT(WebcamGeometry::cameraFrame(split, portrait), IsRect(rect(0, 960, 1080, 960)));
    EXPECT_THAT(WebcamGeometry::screenFrame(split, portrait), IsRect(rect(0, 0, 1080, 960)));

    auto screenFirst = split;
    screenFirst.cameraFirst = false;
    EXPECT_THAT(WebcamGeometry::cameraFrame(screenFirst, portrait), IsRect(rect(0, 0, 1080, 960)));
    EXPECT_THAT(WebcamGeometry::screenFrame(screenFirst, portrait), IsRect(rect(0, 960, 1080, 960)));

    auto tall = split;
    tall.splitRatio = 0.9;   // drawn as 0.7
    EXPECT_THAT(WebcamGeometry::cameraFrame(tall, portrait), IsRect(rect(0, 576, 1080, 1344)));
    EXPECT_THAT(WebcamGeometry::screenFrame(tall, portrait), IsRect(rect(0, 0, 1080, 576)));
    tall.splitRatio = kNaN;
    EXPECT_THAT(WebcamGeometry::cameraFrame(tall, portrait), IsRect(rect(0, 960, 1080, 960)));

    const struct {
        const char* name;
        WebcamSettings settings;
        Size output;
    } noSplit[] = {
        {"landscape", split, {1920, 1080}},
        {"square", split, {1080, 1080}},
        {"left-right layout", settingsWith([](auto& s) { s.layout = WebcamLayout::splitLeftRight; }), portrait},
        {"disabled camera", settingsWith([](auto& s) {
             s.layout = WebcamLayout::splitTopBottom;
             s.isEnabled = false;
         }), portrait},
        {"NaN height", split, {1080, kNaN}},
    };
    for (const auto& c : noSplit) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(WebcamGeometry::usesSplitLayout(c.settings, c.output));
        if (std::isfinite(c.output.height)) {
            EXPECT_THAT(WebcamGeometry::screenFrame(c.settings, c.output),
                        IsRect(rect(0, 0, c.output.width, c.output.height)));
            EXPECT_THAT(WebcamGeometry::cameraFrame(c.settings, c.output),
                        IsRect(WebcamGeometry::frame(c.settings, c.output)));
        }
    }
}

TEST(CanvasComposition, ContentRectFitsOrFillsInsideThePadding) {
    const Size hd{1920, 1080};
    const struct {
        Size source;
        double padding;
        CanvasContentMode mode;
        Rect expected;
    } cases[] = {
        {{2880, 1800}, 40, CanvasContentMode::fit, rect(160, 40, 1600, 1000)},
        {{2880, 1800}, 40, CanvasContentMode::fill, rect(40, -35, 1840, 1150)},
        {{1920, 1080}, 1000, CanvasContentMode::fit, rect(960, 540, 0, 0)},   // padding clamped to 540
        {{1920, 1080}, -5, CanvasContentMode::fit, rect(0, 0, 1920, 1080)},
        {{1920, 1080}, kNaN, CanvasContentMode::fit, rect(0, 0, 1920, 1080)},
        {{0, 1080}, 40, CanvasContentMode::fit, Rect{}},
        {{1920, kNaN}, 40, CanvasContentMode::fill, Rect{}},
    };
    for (const auto& c : cases) EXPECT_THAT(CanvasComposition::contentRect(c.source, hd, c.padding, c.mode), IsRect(c.expected));
    EXPECT_EQ(CanvasComposition::contentRect({100, 100}, {0, 10}, 0, CanvasContentMode::fit), Rect{});
}

// ---- drawing ---------------------------------------------------------------------------------------

// A 40 × 30 frame; a circle of size 0.5 is 15 px wide at (24.25, 0.75) from the bottom left, i.e.
// image columns 24.25…39.25 and rows 14.25…29.25.
TEST(CameraOverlay, DrawsTheCameraInsideTheCircleAndLeavesTheRestAlone) {
    Image frame = solidImage(40, 30, kBlue);
    auto settings = settingsWith([](auto& s) { s.size = 0.5; });
    CanvasComposition::overlay(solidImage(8, 6, kRed), frame, settings);

    EXPECT_EQ(frame.pixel(31, 21), kRed);        // the centre
    EXPECT_EQ(frame.pixel(0, 0), kBlue);
    EXPECT_EQ(frame.pixel(24, 14), kBlue);       // inside the window's square, outside the circle
    EXPECT_EQ(frame.pixel(39, 29), kBlue);
    EXPECT_EQ(frame.pixel(31, 13), kBlue);       // just above the window

    double covered = 0;
    int partial = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Rgba8 p = frame.pixel(x, y);
            EXPECT_NEAR(p.r + p.b, 255, 1) << x << "," << y;   // red over blue, nothing else
            EXPECT_EQ(p.a, 255);
            covered += p.r / 255.0;
            if (p.r != 0 && p.r != 255) ++partial;
        }
    EXPECT_NEAR(covered, M_PI * 7.5 * 7.5, 1.0);   // anti-aliased, not a jagged or square window
    EXPECT_GT(partial, 20);
}

TEST(CameraOverlay, KeepsThePictureUprightAndMirrorsItOnRequest) {
    // A square window over a 16:12 camera shows its middle, scaled up; each quarter lands in its
    // own quarter of the window.
    const auto draw = [](bool mirrored) {
        Image frame = solidImage(40, 30, kGrey);
        auto settings = settingsWith([&](auto& s) {
            s.size = 0.5;
            s.shape = WebcamShape::roundedRectangle;
            s.mirrored = mirrored;
        });
        CanvasComposition::overlay(quarteredCamera(16, 12), frame, settings);
        return frame;
    };
    // The rounded window is 15 × 11.25 at image columns 24.25…39.25, rows 18…29.25.
    const Image plain = draw(false);
    EXPECT_EQ(plain.pixel(27, 20), kRed);
    EXPECT_EQ(plain.pixel(36, 20), kGreen);
    EXPECT_EQ(plain.pixel(27, 27), kBlue);
    EXPECT_EQ(plain.pixel(36, 27), kYellow);
    EXPECT_EQ(plain.pixel(27, 16), kGrey);

    const Image mirrored = draw(true);
    EXPECT_EQ(mirrored.pixel(27, 20), kGreen);
    EXPECT_EQ(mirrored.pixel(36, 20), kRed);
    EXPECT_EQ(mirrored.pixel(27, 27), kYellow);
    EXPECT_EQ(mirrored.pixel(36, 27), kBlue);
}

TEST(CameraOverlay, BlendsATranslucentCameraAsPremultipliedColour) {
    Image frame = solidImage(40, 30, {0, 0, 200, 255});
    CanvasComposition::overlay(solidImage(8, 6, {100, 0, 0, 128}), frame, settingsWith([](auto& s) { s.size = 0.5; }));
    EXPECT_EQ(frame.pixel(31, 21), (Rgba8{100, 0, 100, 255}));   // 100 + 0, 0, 200 × 127/255, 255
}

TEST(CameraOverlay, LeavesTheFrameAsItWasWhenThereIsNothingToDraw) {
    const struct {
        const char* name;
        WebcamSettings settings;
        bool emptyCamera;
    } cases[] = {
        {"disabled", settingsWith([](auto& s) { s.isEnabled = false; }), false},
        {"no camera picture", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image frame = solidImage(40, 30, kBlue);
        CanvasComposition::overlay(c.emptyCamera ? Image{} : solidImage(8, 6, kRed), frame, c.settings);
        EXPECT_EQ(cv::countNonZero(asMat(frame).reshape(1) != asMat(solidImage(40, 30, kBlue)).reshape(1)), 0);
    }
}

TEST(CameraOverlay, TheCachedMaskNeverLeaksIntoAnotherGeometry) {
    const auto draw = [](int width, int height, WebcamShape shape) {
        Image frame = solidImage(width, height, kBlue);
        CanvasComposition::overlay(solidImage(8, 6, kRed), frame, settingsWith([&](auto& s) {
                                       s.size = 0.4;
                                       s.shape = shape;
                                   }));
        return frame;
    };
    const Image first = draw(40, 30, WebcamShape::circle);
    for (int round = 0; round < 3; ++round) {   // more geometries than the cache holds, then back
        draw(64, 48, WebcamShape::circle);
        draw(40, 30, WebcamShape::roundedRectangle);
        draw(50, 30, WebcamShape::circle);
        draw(40, 31, WebcamShape::circle);
        draw(30, 40, WebcamShape::circle);
    }
    const Image again = draw(40, 30, WebcamShape::circle);
    EXPECT_EQ(cv::norm(asMat(first), asMat(again), cv::NORM_INF), 0);
    const Image rounded = draw(40, 30, WebcamShape::roundedRectangle);
    EXPECT_GT(cv::norm(asMat(first), asMat(rounded), cv::NORM_INF), 0);
}

TEST(CameraOverlay, ShrinksALargeCameraByAveragingNotBySkippingPixels) {
    // A 1-pixel checkerboard of black and white shrinks to mid grey; sampling every n-th pixel would
    // give pure black or white.
    Image camera = Image::allocate(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            const Rgba8 c{v, v, v, 255};
            std::memcpy(camera.row(y) + x * 4, &c, 4);
        }
    Image frame = solidImage(400, 300, kBlue);
    CanvasComposition::overlay(camera, frame, settingsWith([](auto& s) { s.size = 0.2; }));
    // The 60 px circle sits at image columns 332.5…392.5, rows 232.5…292.5.
    const Rgba8 centre = frame.pixel(362, 262);
    EXPECT_NEAR(centre.r, 128, 3);
    EXPECT_EQ(centre.r, centre.b);
}

TEST(CanvasComposition, FillCameraCoversItsPartOfASplit) {
    const Size portrait{10, 20};
    const auto split = settingsWith([](auto& s) { s.layout = WebcamLayout::splitTopBottom; });
    Image frame = solidImage(10, 20, kGrey);
    CanvasComposition::fillCamera(quarteredCamera(16, 12), WebcamGeometry::cameraFrame(split, portrait),
                                  split.mirrored, frame);
    // The top half of the output (image rows 0…9) shows the camera's middle; the rest is untouched.
    EXPECT_EQ(frame.pixel(1, 1), kRed);
    EXPECT_EQ(frame.pixel(8, 1), kGreen);
    EXPECT_EQ(frame.pixel(1, 8), kBlue);
    EXPECT_EQ(frame.pixel(8, 8), kYellow);
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(frame.pixel(x, y), kGrey) << x << "," << y;
}

TEST(CameraOverlay, DrawsTheSameFromSeveralThreadsAtOnce) {
    // The preview and an export draw at the same time, each with its own geometry.
    const Image camera = quarteredCamera(64, 48);
    const auto draw = [&](int width, bool mirrored) {
        Image frame = solidImage(width, 90, kGrey);
        CanvasComposition::overlay(camera, frame, settingsWith([&](auto& s) {
                                       s.size = 0.3;
                                       s.mirrored = mirrored;
                                   }));
        return frame;
    };
    std::vector<Image> expected;
    for (int t = 0; t < 6; ++t) expected.push_back(draw(120 + 10 * t, t % 2 == 1));

    std::vector<int> mismatches(6, 0);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i)
                    if (cv::norm(asMat(draw(120 + 10 * t, t % 2 == 1)), asMat(expected[t]), cv::NORM_INF) != 0)
                        ++mismatches[t];
            });
    }
    EXPECT_THAT(mismatches, ::testing::Each(0));
}
