#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using fixtures::evenFrameTimes;
using fixtures::TestMovie;
using fixtures::writeTestMovie;

void expectNear(Rgba8 actual, Rgba8 expected, int tolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_EQ(actual.a, 255);
}

TEST(VideoFrameConverter, ReadsHdColoursWithTheBt709MatrixAtAnySize) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.width = 128;
    movie.height = 96;
    movie.frameTimes = evenFrameTimes(2, 30);
    // Read with swscale's default BT.601 matrix, this orange would come out about 12 levels off in red.
    movie.paint = [](int, uint8_t* rgb, int stride) {
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 128; ++x) {
                uint8_t* p = rgb + y * stride + x * 3;
                p[0] = 200, p[1] = 60, p[2] = 30;
            }
        }
    };
    writeTestMovie(folder.path() / "orange.mp4", movie);

    VideoDecoder decoder(folder.path() / "orange.mp4");
    const auto frame = decoder.nextFrame();
    ASSERT_TRUE(frame);
    VideoFrameConverter converter;
    ImagePool pool;
    const Image full = converter.convert(*frame);
    const ImageSize reducedSize = VideoFrameConverter::fittingSize(frame->displaySize(), 40);
    const Image reduced = converter.convert(*frame, reducedSize, &pool);

    EXPECT_EQ(full.size(), (ImageSize{128, 96}));
    EXPECT_EQ(reduced.size(), (ImageSize{40, 30}));
    expectNear(full.pixel(64, 48), {200, 60, 30, 255}, 3);
    expectNear(reduced.pixel(20, 15), {200, 60, 30, 255}, 3);
}

TEST(VideoFrameConverter, TurnsPicturesUpright) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.width = 64;
    movie.height = 48;
    movie.frameTimes = evenFrameTimes(2, 30);
    movie.displayRotationClockwise = 90;
    movie.paint = [](int, uint8_t* rgb, int stride) {   // a white square in the stored top-left corner
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) std::fill_n(rgb + y * stride + x * 3, 3, uint8_t{255});
        }
    };
    writeTestMovie(folder.path() / "turned.mp4", movie);

    VideoDecoder decoder(folder.path() / "turned.mp4");
    const auto frame = decoder.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->displaySize(), (ImageSize{48, 64}));
    VideoFrameConverter converter;
    const Image upright = converter.convert(*frame);
    ASSERT_EQ(upright.size(), (ImageSize{48, 64}));
    // A quarter turn clockwise carries the top-left corner to the top right.
    EXPECT_GT(upright.pixel(40, 8).g, 200);
    EXPECT_LT(upright.pixel(8, 8).g, 50);
    EXPECT_LT(upright.pixel(40, 56).g, 50);

    const Image small = converter.convert(*frame, ImageSize{24, 32});
    EXPECT_GT(small.pixel(20, 4).g, 200);
    EXPECT_LT(small.pixel(4, 4).g, 50);
}

}  // namespace
}  // namespace vorlane
