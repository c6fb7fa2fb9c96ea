#include "Analysis/FrameMeasures.h"
#include "Platform/Imaging/OpenCvBridge.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace vorlane {
namespace {

struct Field {
    int width, height;
    std::vector<float> values;
    Field(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w) * h * 2, 0.f) {}
    void set(int x, int y, float dx, float dy) {
        values[(static_cast<std::size_t>(y) * width + x) * 2] = dx;
        values[(static_cast<std::size_t>(y) * width + x) * 2 + 1] = dy;
    }
    template <class F> Field& fill(F f) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto [dx, dy] = f(x, y);
                set(x, y, dx, dy);
            }
        return *this;
    }
    FlowFieldView view() const { return {values.data(), width, height, static_cast<std::size_t>(width) * 2}; }
};

TEST(AverageMotion, ReadsAGridOfAboutFiftySamplesAlongTheShorterSide) {
    const float nan = std::nanf("");
    const struct {
        const char* name;
        Field field;
        MotionAverage expected;
    } cases[] = {
        {"uniform", Field(100, 60).fill([](int, int) { return std::pair{3.f, 4.f}; }), {3, 4, 1}},
        {"no numbers at all", Field(80, 80).fill([&](int, int) { return std::pair{nan, nan}; }), {0, 0, 0}},
        {"non-numbers skipped", Field(60, 60).fill([&](int x, int) { return x % 2 ? std::pair{nan, 0.f} : std::pair{2.f, 0.f}; }),
         {2, 0, 1}},
        {"a mean of length 1 has no coherence", Field(60, 60).fill([](int, int) { return std::pair{0.f, -1.f}; }), {0, -1, 0}},
        // 40 pixels on the shorter side: every pixel is read, so odd columns count too.
        {"every pixel below 50", Field(40, 100).fill([](int x, int) { return std::pair{x % 2 ? 4.f : 0.f, 0.f}; }), {2, 0, 0.5}},
        // 1080 × 1920 is read every 21 pixels: only the grid's own samples point right.
        {"every 21st pixel of 1080p", Field(1080, 1920).fill([](int x, int y) {
             return (x % 21 == 0 && y % 21 == 0) ? std::pair{10.f, 0.f} : std::pair{-10.f, 0.f};
         }),
         {10, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MotionAverage got = averageMotion(c.field.view());
        EXPECT_NEAR(got.dx, c.expected.dx, 1e-5);
        EXPECT_NEAR(got.dy, c.expected.dy, 1e-5);
        EXPECT_NEAR(got.coherence, c.expected.coherence, 1e-9);
    }

    // Four of five samples along the mean.
    Field mixed(50, 50);
    mixed.fill([](int x, int) { return x % 5 == 4 ? std::pair{-1.f, 0.f} : std::pair{5.f, 0.f}; });
    EXPECT_NEAR(averageMotion(mixed.view()).coherence, 0.8, 1e-9);
}

TEST(ScrollingMotion, BothThresholdsAreStrict) {
    const struct {
        double dx, dy, coherence;
        bool scrolling;
    } cases[] = {
        {0, 50, 0.9, false},   // exactly the motion threshold
        {0, 50.5, 0.8, false}, // exactly the coherence threshold
        {0, 50.5, 0.81, true},
        {-30, -40.1, 0.95, true},
        {0, 500, 0.5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isScrollingMotion(c.dx, c.dy, c.coherence, 50, 0.8), c.scrolling) << c.dy << " " << c.coherence;
    }
}

Image solid(int width, int height, uint8_t value) {
    Image image = Image::allocate(width, height);
    image.fill({value, value, value, 255});
    return image;
}

TEST(FrameDifference, IsTheMeanColourDifference) {
    const Image black = solid(64, 48, 0);
    const Image white = solid(64, 48, 255);
    Image half = solid(64, 48, 0);
    cv::Mat halfPixels = asMat(half);
    halfPixels(cv::Rect(0, 0, 32, 48)).setTo(cv::Scalar(255, 255, 255, 255));

    EXPECT_DOUBLE_EQ(frameDifference(black, black), 0);
    EXPECT_DOUBLE_EQ(frameDifference(white, black), 1);
    EXPECT_DOUBLE_EQ(frameDifference(half, black), 0.5);
    EXPECT_DOUBLE_EQ(frameDifference(solid(32, 24, 255), black), 1);   // scaled to the previous size
}

// A dark picture with one bright disc, optionally over regular stripes that a saliency measure
// should see through.
Image blobPicture(double cx, double cy, bool stripes) {
    Image image = solid(480, 270, 20);
    cv::Mat pixels = asMat(image);
    if (stripes) {
        for (int x = 0; x < 480; x += 12) cv::rectangle(pixels, cv::Rect(x, 0, 6, 270), cv::Scalar(70, 70, 70, 255), cv::FILLED);
    }
    cv::circle(pixels, cv::Point(static_cast<int>(cx * 480), static_cast<int>(cy * 270)), 22,
               cv::Scalar(250, 250, 250, 255), cv::FILLED, cv::LINE_AA);
    return image;
}

TEST(Saliency, FindsTheBrightBlob) {
    const struct {
        double x, y;
        bool stripes;
    } cases[] = {{0.75, 0.3, false}, {0.2, 0.7, false}, {0.5, 0.5, false}, {0.8, 0.75, true}, {0.3, 0.25, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (c.stripes ? " over stripes" : ""));
        const auto centre = saliencyCenter(GrayPicture::from(blobPicture(c.x, c.y, c.stripes), 640));
        ASSERT_TRUE(centre);
        EXPECT_NEAR(centre->x, c.x, 0.06);
        EXPECT_NEAR(centre->y, c.y, 0.06);
    }
    EXPECT_FALSE(saliencyCenter(GrayPicture::from(solid(320, 200, 128), 640)));
}

// Screen content: flat, hard-edged rectangles (dialogs, buttons, windows), light on dark and dark
// on light, alone or beside a fainter one, seen at the size the analysis uses and at full HD.
TEST(Saliency, FindsTheCentreOfHardEdgedRectangles) {
    const struct {
        const char* label;
        double x, y, width, height;   // the rectangle, normalised, centre and size
        uint8_t background, fill;
        bool fainterNeighbour;        // a small square barely off the background elsewhere
        bool panel;                   // a dark bar along the top of the screen
    } cases[] = {
        {"light dialog right of centre", 0.78, 0.4, 0.25, 0.3, 40, 235, false, false},
        {"dark button on a light window", 0.79, 0.7, 0.06, 0.04, 200, 60, false, false},
        {"dialog at the upper left", 0.2, 0.3, 0.3, 0.25, 40, 235, false, false},
        {"window in the middle", 0.5, 0.5, 0.3, 0.3, 40, 235, false, false},
        {"wide banner at the top", 0.6, 0.25, 0.4, 0.3, 60, 240, false, false},
        {"tall dark sidebar", 0.3, 0.6, 0.2, 0.35, 235, 50, false, false},
        {"small tile in a corner", 0.85, 0.15, 0.1, 0.1, 30, 220, false, false},
        {"dialog beside a faint square", 0.75, 0.45, 0.25, 0.3, 40, 235, true, false},
        {"window under a desktop panel", 0.3, 0.55, 0.35, 0.4, 90, 240, false, true},
    };
    for (const int width : {480, 1920}) {
        const int height = width * 9 / 16;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << " at " << width << " pixels");
            Image image = solid(width, height, c.background);
            cv::Mat pixels = asMat(image);
            const auto box = [&](double x, double y, double w, double h) {
                return cv::Rect(static_cast<int>(std::lround((x - w / 2) * width)),
                                static_cast<int>(std::lround((y - h / 2) * height)),
                                static_cast<int>(std::lround(w * width)), static_cast<int>(std::lround(h * height)));
            };
            pixels(box(c.x, c.y, c.width, c.height)).setTo(cv::Scalar(c.fill, c.fill, c.fill, 255));
            if (c.fainterNeighbour) {
                const uint8_t faint = c.background + 25;
                pixels(box(0.15, 0.2, 0.05, 0.05)).setTo(cv::Scalar(faint, faint, faint, 255));
            }
            if (c.panel) pixels(cv::Rect(0, 0, width, height * 3 / 100)).setTo(cv::Scalar(20, 20, 20, 255));

            const auto centre = saliencyCenter(GrayPicture::from(image, 480));
            ASSERT_TRUE(centre);
            EXPECT_NEAR(centre->x, c.x, 0.06);
            EXPECT_NEAR(centre->y, c.y, 0.06);
        }
    }
}

TEST(PerceptualHash, AlikePicturesAreCloseAndDifferentOnesFar) {
    const Image a = blobPicture(0.3, 0.4, true);
    Image brighter = a.clone();
    cv::Mat brighterPixels = asMat(brighter);
    brighterPixels += cv::Scalar(12, 12, 12, 0);
    const Image elsewhere = blobPicture(0.7, 0.6, false);

    const uint64_t hash = perceptualHash(GrayPicture::from(a, 640));
    EXPECT_EQ(hashDistance(hash, perceptualHash(GrayPicture::from(a.clone(), 640))), 0);
    EXPECT_LT(hashDistance(hash, perceptualHash(GrayPicture::from(brighter, 640))), 0.1);
    EXPECT_GT(hashDistance(hash, perceptualHash(GrayPicture::from(elsewhere, 640))), 0.25);
}

}  // namespace
}  // namespace vorlane
