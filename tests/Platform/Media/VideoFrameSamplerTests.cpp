#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/VideoFrameSampler.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlane {
namespace {

using fixtures::evenFrameTimes;
using fixtures::paintFrameNumber;
using fixtures::readFrameNumber;
using fixtures::TestMovie;
using fixtures::writeTestMovie;

// 40 s of numbered frames at 10 fps.
std::filesystem::path numberedMovie(const TemporaryFolder& folder, int keyFrameInterval) {
    TestMovie movie;
    movie.width = 192;
    movie.height = 64;
    movie.frameTimes = evenFrameTimes(400, 10);
    movie.keyFrameInterval = keyFrameInterval;
    movie.paint = [](int index, uint8_t* rgb, int stride) { paintFrameNumber(index, rgb, stride, 192, 64); };
    const auto file = folder.path() / ("numbered-" + std::to_string(keyFrameInterval) + ".mp4");
    writeTestMovie(file, movie);
    return file;
}

std::vector<MediaTime> mediaTimes(const std::vector<double>& seconds) {
    std::vector<MediaTime> times;
    for (double t : seconds) times.push_back(MediaTime::fromSeconds(t));
    return times;
}

TEST(VideoFrameSampler, DealsStretchesToSeveralDecodersAndDeliversInOrder) {
    TemporaryFolder folder;
    std::vector<double> times;
    for (double t = 0; t < 40; t += 0.7) times.push_back(t);
    times.push_back(12.0);   // out of order: a stretch of its own

    const struct {
        int keyFrameInterval;
        int decoders;
    } cases[] = {{30, 3}, {1000, 1}};   // key frames every 3 s; one key frame only
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyFrameInterval);
        VideoFrameSampler sampler(numberedMovie(folder, c.keyFrameInterval), mediaTimes(times), {.decoders = 3});
        EXPECT_EQ(sampler.decoderCount(), c.decoders);
        std::size_t count = 0;
        while (auto sample = sampler.next({})) {
            ASSERT_EQ(sample->index, count);
            EXPECT_EQ(sample->time, MediaTime::fromSeconds(times[count]));
            ASSERT_TRUE(sample->picture) << sample->failure;
            const Image& picture = *sample->picture;
            EXPECT_EQ(readFrameNumber(picture.data(), picture.stride(), picture.width(), picture.height()),
                      static_cast<int>(std::floor(times[count] * 10 + 1e-6)))
                << "at " << times[count];
            EXPECT_EQ(sample->frameSize, (ImageSize{192, 64}));
            ++count;
        }
        EXPECT_EQ(count, times.size());
    }
}

TEST(VideoFrameSampler, EverySampleOfAnUnreadableFileSaysWhy) {
    TemporaryFolder folder;
    VideoFrameSampler sampler(folder.path() / "missing.mp4", mediaTimes({0, 1, 2}));
    std::size_t count = 0;
    while (auto sample = sampler.next({})) {
        EXPECT_FALSE(sample->picture);
        EXPECT_FALSE(sample->failure.empty());
        ++count;
    }
    EXPECT_EQ(count, 3u);
}

TEST(VideoFrameSampler, StopsWaitingWhenAsked) {
    TemporaryFolder folder;
    const auto file = numberedMovie(folder, 30);
    std::stop_source stop;
    VideoFrameSampler sampler(file, mediaTimes(evenFrameTimes(40, 1)));
    ASSERT_TRUE(sampler.next(stop.get_token()));
    stop.request_stop();
    EXPECT_FALSE(sampler.next(stop.get_token()));
}   // and the decoders are stopped and joined here

}  // namespace
}  // namespace vorlane
