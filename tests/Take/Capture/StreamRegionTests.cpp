// A region take in a Wayland session: the region cut out of the shared display's frames, and the
// stream's pointer placed in the cut-out picture.

#include "Platform/Wayland/PipeWireScreenStream.h"
#include "Take/Capture/StreamRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorlane {
namespace {

TEST(StreamRegion, TheRegionScaledOntoTheStreamCutToItEvenSized) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Rect region;
        double displayWidth, displayHeight;
        int streamWidth, streamHeight;
        std::optional<StreamRegion> expected;
    };
    const std::vector<Case> cases = {
        {"a stream as large as its display", {{100, 50}, {640, 360}}, 1280, 720, 1280, 720, StreamRegion{100, 50, 640, 360}},
        {"a display at twice the pixels", {{100, 50}, {640, 360}}, 1280, 720, 2560, 1440, StreamRegion{200, 100, 1280, 720}},
        {"odd sizes lose their last column and row", {{10, 10}, {101, 51}}, 1280, 720, 1280, 720, StreamRegion{10, 10, 100, 50}},
        {"fractions round to the nearest pixel edge", {{10.4, 10.6}, {100.2, 49.9}}, 1280, 720, 1280, 720, StreamRegion{10, 11, 100, 50}},
        {"a region hanging over the edge is cut to the picture", {{1200, 700}, {200, 100}}, 1280, 720, 1280, 720, StreamRegion{1200, 700, 80, 20}},
        {"a negative size is the same region the other way round", {{740, 410}, {-640, -360}}, 1280, 720, 1280, 720, StreamRegion{100, 50, 640, 360}},
        {"an unknown display size: points are stream pixels", {{100, 50}, {640, 360}}, 0, 0, 1280, 720, StreamRegion{100, 50, 640, 360}},
        {"wholly off the picture", {{1300, 0}, {100, 100}}, 1280, 720, 1280, 720, std::nullopt},
        {"a sliver", {{0, 0}, {1, 500}}, 1280, 720, 1280, 720, std::nullopt},
        {"no picture", {{0, 0}, {100, 100}}, 1280, 720, 0, 0, std::nullopt},
        {"not a number", {{nan, 0}, {100, 100}}, 1280, 720, 1280, 720, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StreamRegion::of(c.region, c.displayWidth, c.displayHeight, c.streamWidth, c.streamHeight), c.expected)
            << c.name;
}

TEST(StreamRegion, AFrameIsCutWithoutACopyAndThePointerPlacedInTheCut) {
    // A 8×6 BGRA picture whose every pixel holds its own column and row.
    const int w = 8, h = 6;
    const std::size_t stride = w * 4 + 16;   // rows with padding, as streams send them
    std::vector<uint8_t> pixels(stride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            pixels[y * stride + x * 4] = uint8_t(x);
            pixels[y * stride + x * 4 + 1] = uint8_t(y);
        }
    CapturedFrame frame{pixels.data(), w, h, stride, HostTime::fromNanoseconds(42), nullptr};
    const StreamRegion region{2, 3, 4, 2};

    const auto part = region.cut(frame);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width, 4);
    EXPECT_EQ(part->height, 2);
    EXPECT_EQ(part->bytesPerRow, stride);
    EXPECT_EQ(part->hostTime.nanoseconds, 42);
    for (int y = 0; y < part->height; ++y)
        for (int x = 0; x < part->width; ++x) {
            const uint8_t* p = part->pixels + y * part->bytesPerRow + x * 4;
            EXPECT_EQ(p[0], x + 2);
            EXPECT_EQ(p[1], y + 3);
        }
    // A picture that shrank under the region gives nothing rather than reading past it.
    frame.height = 4;
    EXPECT_FALSE(region.cut(frame));
    frame.pixels = nullptr;
    EXPECT_FALSE(region.cut(frame));

    StreamCursorSample sample;
    sample.visible = true;
    sample.x = 5;
    sample.y = 1;
    sample.streamWidth = w;
    sample.streamHeight = h;
    const StreamCursorSample placed = region.placed(sample);
    EXPECT_TRUE(placed.visible);
    EXPECT_EQ(placed.x, 3);
    EXPECT_EQ(placed.y, -2);   // above the region: the pointer is still where it is
    EXPECT_EQ(placed.streamWidth, 4);
    EXPECT_EQ(placed.streamHeight, 2);
}

}  // namespace
}  // namespace vorlane
