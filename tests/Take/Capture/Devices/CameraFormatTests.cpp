#include "Platform/Camera/CameraCapture.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Platform/Camera/V4L2Formats.h"

#include "Take/Capture/Devices/PipeMicrophone.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vorlane {
namespace {

constexpr uint32_t mjpeg = V4L2_PIX_FMT_MJPEG;
constexpr uint32_t yuyv = V4L2_PIX_FMT_YUYV;
constexpr uint32_t h264 = V4L2_PIX_FMT_H264;

TEST(V4L2Formats, PrefersMjpegOrYuyvAt1280x720ThenTheLargestBelowThenTheSmallestAbove) {
    using F = V4L2FrameSize;
    const struct {
        std::vector<F> offered;
        std::optional<F> chosen;
    } cases[] = {
        {{{yuyv, 640, 480}, {yuyv, 1280, 720}, {mjpeg, 1280, 720}, {mjpeg, 1920, 1080}}, F{mjpeg, 1280, 720}},
        {{{yuyv, 1280, 720}, {mjpeg, 640, 480}}, F{yuyv, 1280, 720}},
        {{{h264, 1280, 720}, {yuyv, 800, 600}, {yuyv, 640, 480}}, F{yuyv, 800, 600}},
        {{{mjpeg, 1920, 1080}, {mjpeg, 3840, 2160}}, F{mjpeg, 1920, 1080}},
        {{{h264, 1280, 720}}, std::nullopt},
        {{}, std::nullopt},
        {{{mjpeg, 0, 0}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseCameraFormat(c.offered), c.chosen);
}

TEST(V4L2Formats, OnlyMonotonicTimestampsAreTakenAndFrameTimesOnlyRise) {
    const timeval t{12, 345678};
    EXPECT_EQ(v4l2MonotonicTimestamp(t, V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC), 12'345'678'000);
    EXPECT_EQ(v4l2MonotonicTimestamp(t, V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_KEYFRAME), 12'345'678'000);
    EXPECT_FALSE(v4l2MonotonicTimestamp(t, V4L2_BUF_FLAG_TIMESTAMP_UNKNOWN));
    EXPECT_FALSE(v4l2MonotonicTimestamp(t, V4L2_BUF_FLAG_TIMESTAMP_COPY));
    EXPECT_FALSE(v4l2MonotonicTimestamp(timeval{0, 0}, V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC));
    EXPECT_FALSE(v4l2MonotonicTimestamp(timeval{1, 2'000'000}, V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC));

    MonotonicFrameTimes times;
    EXPECT_TRUE(times.accept(100));
    EXPECT_FALSE(times.accept(100));
    EXPECT_FALSE(times.accept(99));
    EXPECT_TRUE(times.accept(133));
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double meanDifference(const PixelBuffer& picture, const std::vector<uint8_t>& bgra) {
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() * 4; x += 4)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(picture.row(y)[x + c]) - int(bgra[std::size_t(y) * picture.width() * 4 + std::size_t(x) + std::size_t(c)]));
    return sum / (double(picture.width()) * picture.height() * 3);
}

TEST(CameraFrameDecoder, MjpegAndYuyvFromFfmpegMatchFfmpegsOwnConversion) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg program";
    TemporaryFolder folder;
    const auto dir = folder.path().string();
    const std::string source = "ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=1 -frames:v 1 ";
    ASSERT_EQ(std::system((source + "-c:v mjpeg -pix_fmt yuvj422p -q:v 2 -f mjpeg " + dir + "/frame.mjpeg").c_str()), 0);
    ASSERT_EQ(std::system((source + "-pix_fmt yuyv422 -f rawvideo " + dir + "/frame.yuyv").c_str()), 0);
    // The references: FFmpeg's own decode and conversion of the same buffers.
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + dir + "/frame.mjpeg -pix_fmt bgra -f rawvideo " + dir + "/mjpeg.bgra").c_str()), 0);
    ASSERT_EQ(std::system(("ffmpeg -v error -f rawvideo -pix_fmt yuyv422 -s 1280x720 -i " + dir +
                           "/frame.yuyv -pix_fmt bgra -f rawvideo " + dir + "/yuyv.bgra").c_str()), 0);

    const auto jpeg = readFile(folder.path() / "frame.mjpeg");
    CameraFrameDecoder fromJpeg(mjpeg, 1280, 720, 0);
    const auto decodedJpeg = fromJpeg.decode(jpeg.data(), jpeg.size());
    ASSERT_EQ(decodedJpeg->width(), 1280);
    EXPECT_LT(meanDifference(*decodedJpeg, readFile(folder.path() / "mjpeg.bgra")), 3.0);

    const auto raw = readFile(folder.path() / "frame.yuyv");
    CameraFrameDecoder fromYuyv(yuyv, 1280, 720, 2560);
    const auto decodedYuyv = fromYuyv.decode(raw.data(), raw.size());
    EXPECT_LT(meanDifference(*decodedYuyv, readFile(folder.path() / "yuyv.bgra")), 3.0);

    // Damaged buffers are refused with an error, not read past their end.
    EXPECT_THROW(fromYuyv.decode(raw.data(), raw.size() / 2), CameraError);
    std::vector<uint8_t> garbage(jpeg.begin(), jpeg.begin() + 600);
    EXPECT_THROW(fromJpeg.decode(garbage.data(), garbage.size()), CameraError);
    EXPECT_THROW(fromJpeg.decode(jpeg.data(), 0), CameraError);
    EXPECT_THROW(CameraFrameDecoder(h264, 1280, 720, 0), CameraError);
    // The same decoder goes on after a bad frame.
    EXPECT_LT(meanDifference(*fromJpeg.decode(jpeg.data(), jpeg.size()), readFile(folder.path() / "mjpeg.bgra")), 3.0);
}

TEST(SyntheticCamera, ItsPatternCarriesTheFrameNumber) {
    auto pool = PixelBufferPool::make(1280, 720);
    auto picture = pool->acquire();
    for (uint32_t n : {0u, 1u, 29u, 12345u, 0xffffffu}) {
        SyntheticCamera::drawFrame(*picture, n);
        EXPECT_EQ(SyntheticCamera::frameNumber(*picture), n);
    }
    std::memset(picture->data(), 0, picture->bytesPerRow() * 720);
    EXPECT_FALSE(SyntheticCamera::frameNumber(*picture));
}

}  // namespace
}  // namespace vorlane
