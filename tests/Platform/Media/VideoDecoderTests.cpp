#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace vorlane {
namespace {

using fixtures::evenFrameTimes;
using fixtures::paintFrameNumber;
using fixtures::readFrameNumber;
using fixtures::TestMovie;
using fixtures::writeTestMovie;

// 150 numbered frames at 30 fps, a key frame every 30 and two B-frames between references, so that
// decoding order differs from display order and most targets sit between key frames.
class VideoDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TemporaryFolder;
        TestMovie movie;
        movie.width = 192;
        movie.height = 64;
        movie.frameTimes = evenFrameTimes(150, 30);
        movie.keyFrameInterval = 30;
        movie.paint = [](int index, uint8_t* rgb, int stride) { paintFrameNumber(index, rgb, stride, 192, 64); };
        writeTestMovie(folder->path() / "numbered.mp4", movie);
    }
    static void TearDownTestSuite() { delete folder; }

    static std::filesystem::path numbered() { return folder->path() / "numbered.mp4"; }
    int numberOf(const DecodedVideoFrame& frame) {
        const Image picture = converter.convert(frame);
        return readFrameNumber(picture.data(), picture.stride(), picture.width(), picture.height());
    }

    static inline TemporaryFolder* folder = nullptr;
    VideoFrameConverter converter;
};

TEST_F(VideoDecoderTest, ReadsEveryFrameInDisplayOrder) {
    VideoDecoder decoder(numbered());
    int expected = 0;
    while (auto frame = decoder.nextFrame()) {
        ASSERT_EQ(numberOf(*frame), expected);
        EXPECT_NEAR(frame->time(), expected / 30.0, 1e-6);
        ++expected;
    }
    EXPECT_EQ(expected, 150);
}

TEST_F(VideoDecoderTest, FrameAtReturnsTheFrameOnScreenWhateverTheOrderOfRequests) {
    const struct {
        double seconds;
        std::optional<int> frame;
    } requests[] = {
        {2.5, 75},                 // mid-stream, between key frames
        {2.5, 75},                 // the same again
        {2.51, 75},                // still on screen
        {0.0, 0},                  // backwards to the start
        {1.0, 30},                 // a key frame
        {29.5 / 30, 29},           // half-way through the frame before it
        {100 / 30.0 - 1e-9, 100},  // a sum of frame durations a hair short still finds its frame
        {4.99, 149},               // the last frame
        {1.7, 51},                 // backwards across key frames
        {4.0, 120},                // forwards across several key frames
        {5.0, std::nullopt},       // the end of the last frame
        {-1.0, 0},                 // before the start: the first frame
    };
    VideoDecoder decoder(numbered());
    for (const auto& r : requests) {
        SCOPED_TRACE(r.seconds);
        const auto frame = decoder.frameAt(r.seconds);
        ASSERT_EQ(frame.has_value(), r.frame.has_value());
        if (frame) {
            EXPECT_EQ(numberOf(*frame), *r.frame);
            EXPECT_NEAR(frame->time(), *r.frame / 30.0, 1e-6);
        }
    }
    // Reading on after a seek continues from the frame found.
    ASSERT_TRUE(decoder.frameAt(2.5));
    const auto next = decoder.nextFrame();
    ASSERT_TRUE(next);
    EXPECT_EQ(numberOf(*next), 76);
}

// A scrub keeps the frames of the run it decoded last: going back within it to a frame that was
// decoded (the key frame it began at, always) needs no seek, and reading on from there still gives
// the frames after it. Other decoders keep nothing.
TEST_F(VideoDecoderTest, AScrubGoesBackWithinTheRunItDecodedWithoutSeeking) {
    VideoDecoder scrubbing(numbered(), 0, VideoDecoder::Seeking::frequent);
    ASSERT_TRUE(scrubbing.frameAt(50.5 / 30, {}, VideoDecoder::AfterTarget::stop));   // lands on 30
    EXPECT_TRUE(scrubbing.readsOnTo(30.5 / 30));
    EXPECT_FALSE(scrubbing.readsOnTo(29.5 / 30)) << "the run before";
    const auto keyFrame = scrubbing.frameAt(30.5 / 30, {}, VideoDecoder::AfterTarget::stop);
    ASSERT_TRUE(keyFrame);
    EXPECT_EQ(numberOf(*keyFrame), 30);
    for (int next = 31; next < 34; ++next) {
        const auto frame = scrubbing.nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(numberOf(*frame), next);
    }

    VideoDecoder reading(numbered());
    ASSERT_TRUE(reading.frameAt(50.5 / 30));
    EXPECT_FALSE(reading.readsOnTo(30.5 / 30));
}

// A request that keeps the span before its target decodes every frame there (none skipped) and keeps
// them: a drag back through the span is served from them without seeking, up to the run's start.
TEST_F(VideoDecoderTest, ADragBackIsServedFromTheFramesKeptBeforeItsFirstStep) {
    VideoDecoder scrubbing(numbered(), 0, VideoDecoder::Seeking::frequent);
    const auto first = scrubbing.frameAt(58.5 / 30, {}, VideoDecoder::AfterTarget::stop, 0.5);
    ASSERT_TRUE(first);
    EXPECT_EQ(numberOf(*first), 58);
    for (int back = 57; back >= 44; --back) {
        SCOPED_TRACE(back);
        EXPECT_TRUE(scrubbing.readsOnTo((back + 0.5) / 30));
        const auto frame = scrubbing.frameAt((back + 0.5) / 30, {}, VideoDecoder::AfterTarget::stop);
        ASSERT_TRUE(frame);
        EXPECT_EQ(numberOf(*frame), back);
    }
    EXPECT_FALSE(scrubbing.readsOnTo(29.5 / 30)) << "the run before";

    // Without it, frames that nothing refers to are skipped on the way: some of them need a seek.
    VideoDecoder skipping(numbered(), 0, VideoDecoder::Seeking::frequent);
    ASSERT_TRUE(skipping.frameAt(58.5 / 30, {}, VideoDecoder::AfterTarget::stop));
    int served = 0;
    for (int back = 57; back >= 44; --back) served += skipping.readsOnTo((back + 0.5) / 30) ? 1 : 0;
    EXPECT_LT(served, 14);
}

TEST_F(VideoDecoderTest, FrameAtFollowsTheTimesOfAVariableRateFile) {
    TestMovie movie;
    movie.width = 192;
    movie.height = 64;
    movie.frameTimes = {0, 0.5, 0.52, 0.54, 1.5, 1.6};
    movie.paint = [](int index, uint8_t* rgb, int stride) { paintFrameNumber(index, rgb, stride, 192, 64); };
    const auto file = folder->path() / "variable.mp4";
    writeTestMovie(file, movie);

    VideoDecoder decoder(file);
    const std::pair<double, int> requests[] = {{0.49, 0}, {0.53, 2}, {1.4, 3}, {1.5, 4}, {1.65, 5}, {0.51, 1}};
    for (const auto& [seconds, number] : requests) {
        SCOPED_TRACE(seconds);
        const auto frame = decoder.frameAt(seconds);
        ASSERT_TRUE(frame);
        EXPECT_EQ(numberOf(*frame), number);
    }
}

// Seeking decodes only the frames the target needs: B-frames before it that no frame refers to are
// dropped unread. Every frame must still be found, at any time inside it, and reading on from it
// must give every frame after it; also when each seek leaves the unfinished frames to the spare
// decoder (frequent seeking), and when the decoder stops at each target instead of reading on.
TEST_F(VideoDecoderTest, EveryFrameIsFoundBySeekingAndReadingOnGivesTheFramesAfterIt) {
    const struct {
        const char* name;
        int bFrames;
        bool variableRate;
    } movies[] = {{"three B-frames", 3, false}, {"B-frames at a variable rate", 2, true}};
    for (const auto& m : movies) {
        SCOPED_TRACE(m.name);
        TestMovie movie;
        movie.width = 192;
        movie.height = 64;
        movie.keyFrameInterval = 24;
        movie.maxBFrames = m.bFrames;
        movie.frameTimes = evenFrameTimes(60, 30);
        if (m.variableRate) {
            double t = 0;
            for (std::size_t i = 0; i < movie.frameTimes.size(); ++i) {
                movie.frameTimes[i] = t;
                t += i % 3 == 0 ? 0.07 : 0.02;
            }
        }
        movie.paint = [](int index, uint8_t* rgb, int stride) { paintFrameNumber(index, rgb, stride, 192, 64); };
        const auto file = folder->path() / (std::string(m.name) + ".mp4");
        writeTestMovie(file, movie);

        for (const auto& [seeking, afterSeek] : {std::pair{VideoDecoder::Seeking::occasional, VideoDecoder::AfterTarget::readOn},
                                                 std::pair{VideoDecoder::Seeking::frequent, VideoDecoder::AfterTarget::readOn},
                                                 std::pair{VideoDecoder::Seeking::frequent, VideoDecoder::AfterTarget::stop}}) {
            SCOPED_TRACE(seeking == VideoDecoder::Seeking::frequent ? "frequent seeking" : "occasional seeking");
            SCOPED_TRACE(afterSeek == VideoDecoder::AfterTarget::stop ? "stopping at the target" : "reading on");
            VideoDecoder decoder(file, 0, seeking);
            const auto& times = movie.frameTimes;
            for (int i = static_cast<int>(times.size()) - 1; i >= 0; --i) {   // backwards: every request seeks
                SCOPED_TRACE(i);
                const double end = i + 1 < static_cast<int>(times.size()) ? times[i + 1] : times[i] + 0.02;
                for (const double seconds : {times[i], (times[i] + end) / 2}) {
                    const auto frame = decoder.frameAt(seconds, {}, afterSeek);
                    ASSERT_TRUE(frame);
                    EXPECT_EQ(numberOf(*frame), i);
                    EXPECT_TRUE(decoder.readsOnTo(seconds)) << "the same frame again costs nothing";
                }
                for (int next = i + 1; next < std::min(i + 3, static_cast<int>(times.size())); ++next) {
                    const auto frame = decoder.nextFrame();
                    ASSERT_TRUE(frame);
                    EXPECT_EQ(numberOf(*frame), next);
                }
            }
        }
    }
}

TEST_F(VideoDecoderTest, AFileCutShortEndsAtItsLastWholeFrame) {
    const auto cut = folder->path() / "cut.mp4";
    std::filesystem::copy_file(numbered(), cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 2 / 3);
    VideoDecoder decoder(cut);
    const auto early = decoder.frameAt(0.1);
    ASSERT_TRUE(early);
    EXPECT_EQ(numberOf(*early), 3);
    EXPECT_FALSE(decoder.frameAt(4.9));
}

// An interrupted seek leaves the decoder somewhere in a run of frames it did not finish; the next
// request must not take that position for its own.
TEST_F(VideoDecoderTest, AnInterruptedSeekLeavesTheDecoderUsable) {
    for (const auto& [allowedSteps, seeking] : {std::pair{1, VideoDecoder::Seeking::occasional},   // inside the seek's first frame,
                                               std::pair{3, VideoDecoder::Seeking::occasional},
                                               std::pair{6, VideoDecoder::Seeking::occasional},
                                               std::pair{30, VideoDecoder::Seeking::occasional},   // and after it
                                               std::pair{6, VideoDecoder::Seeking::frequent},
                                               std::pair{30, VideoDecoder::Seeking::frequent}}) {
        SCOPED_TRACE(allowedSteps);
        VideoDecoder decoder(numbered(), 0, seeking);
        int steps = 0;
        decoder.setInterruptCheck([&] { return ++steps > allowedSteps; });
        EXPECT_THROW(decoder.frameAt(4.5), MediaError);
        decoder.setInterruptCheck(nullptr);
        for (const auto& [seconds, number] : {std::pair{1.2, 36}, std::pair{4.6, 138}, std::pair{0.1, 3}}) {
            const auto frame = decoder.frameAt(seconds);
            ASSERT_TRUE(frame);
            EXPECT_EQ(numberOf(*frame), number) << seconds;
        }
    }
}

// The three planes of a decoded 4:2:0 picture, row by row without padding.
std::vector<uint8_t> planesOf(const DecodedVideoFrame& frame) {
    const AVFrame& picture = frame.avFrame();
    std::vector<uint8_t> bytes;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? picture.width : (picture.width + 1) / 2;
        const int height = plane == 0 ? picture.height : (picture.height + 1) / 2;
        for (int row = 0; row < height; ++row) {
            const uint8_t* line = picture.data[plane] + static_cast<std::ptrdiff_t>(row) * picture.linesize[plane];
            bytes.insert(bytes.end(), line, line + width);
        }
    }
    return bytes;
}

// A seek skips the frames it does not need on the way to its target (frames before it that nothing
// refers to, frames after it), and with frequent seeking hands the decoder it leaves to a background
// flush and keeps frames of its last run. None of that may change a pixel: the frame a seek shows is
// byte for byte the frame a decoder reading the whole file gives, for imported H.264 and HEVC with
// B-frames (closed and open GOPs) and the recorder's own HEVC, whatever the order of the requests.
TEST(VideoDecoderPixels, ASeekShowsExactlyThePixelsOfAFullDecode) {
    const struct {
        const char* name;
        std::vector<std::string> encoder;
    } movies[] = {
        {"h264, B-frames, 1.5 s GOP", {"-c:v", "libx264", "-preset", "veryfast", "-g", "45", "-keyint_min", "45", "-sc_threshold", "0", "-bf", "3"}},
        {"h264, default B-frames, 3 s GOP", {"-c:v", "libx264", "-preset", "veryfast", "-g", "90", "-keyint_min", "90", "-sc_threshold", "0"}},
        {"hevc, B-frames, closed GOPs", {"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
                                         "log-level=error:keyint=45:min-keyint=45:scenecut=0:open-gop=0", "-tag:v", "hvc1"}},
        {"hevc, B-frames, open GOPs", {"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
                                       "log-level=error:keyint=45:min-keyint=45:scenecut=0:open-gop=1:bframes=4", "-tag:v", "hvc1"}},
        {"hevc as the recorder writes it", {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                            "log-level=error:keyint=15:min-keyint=15:scenecut=0:open-gop=0:bframes=0", "-tag:v", "hvc1"}},
    };
    TemporaryFolder folder;
    for (const auto& m : movies) {
        SCOPED_TRACE(m.name);
        const auto file = folder.path() / (std::string(m.name) + ".mp4");
        std::vector<std::string> options = m.encoder;
        options.insert(options.end(), {"-pix_fmt", "yuv420p"});
        ASSERT_EQ(testsupport::makeMediaWithFfmpeg(file, {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=4"}, options), "");

        std::vector<double> times;
        std::vector<std::vector<uint8_t>> whole;
        {
            VideoDecoder reader(file, 1);
            while (const auto frame = reader.nextFrame()) {
                times.push_back(frame->time());
                whole.push_back(planesOf(*frame));
            }
        }
        ASSERT_GE(times.size(), 100u);
        // A frame's own start, the middle of it, and its last moment, in an order where most
        // requests seek (some land in the run the one before decoded).
        std::vector<std::pair<std::size_t, double>> requests;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double end = i + 1 < times.size() ? times[i + 1] : times[i] + 1.0 / 30;
            requests.emplace_back(i, (i % 3 == 0) ? times[i] : (i % 3 == 1) ? (times[i] + end) / 2 : end - 1e-4);
        }
        std::shuffle(requests.begin(), requests.end(), std::mt19937(3));

        for (const auto& [seeking, afterSeek] : {std::pair{VideoDecoder::Seeking::frequent, VideoDecoder::AfterTarget::stop},
                                                 std::pair{VideoDecoder::Seeking::frequent, VideoDecoder::AfterTarget::readOn},
                                                 std::pair{VideoDecoder::Seeking::occasional, VideoDecoder::AfterTarget::readOn}}) {
            SCOPED_TRACE(seeking == VideoDecoder::Seeking::frequent ? "frequent seeking" : "occasional seeking");
            SCOPED_TRACE(afterSeek == VideoDecoder::AfterTarget::stop ? "stopping at the target" : "reading on");
            VideoDecoder decoder(file, 0, seeking);
            for (const auto& [index, seconds] : requests) {
                SCOPED_TRACE(seconds);
                const auto frame = decoder.frameAt(seconds, {}, afterSeek);
                ASSERT_TRUE(frame);
                ASSERT_EQ(frame->time(), times[index]);
                ASSERT_TRUE(planesOf(*frame) == whole[index]) << "frame " << index << " differs from the full decode";
            }
            // Reading on after the last seek gives the full decode's next frames too.
            const std::size_t last = requests.back().first;
            for (std::size_t next = last + 1; next < std::min(last + 4, times.size()); ++next) {
                const auto frame = decoder.nextFrame();
                ASSERT_TRUE(frame);
                ASSERT_TRUE(planesOf(*frame) == whole[next]) << "frame " << next << " read on";
            }
        }
        // A drag back from the end, two frames a step, each step keeping the half second before it:
        // the steps served from the frames kept show the same pixels.
        {
            SCOPED_TRACE("dragging back");
            VideoDecoder decoder(file, 0, VideoDecoder::Seeking::frequent);
            for (int index = static_cast<int>(times.size()) - 1; index >= 0; index -= 2) {
                const auto frame = decoder.frameAt(times[index] + 1e-4, {}, VideoDecoder::AfterTarget::stop, 0.5);
                ASSERT_TRUE(frame);
                ASSERT_EQ(frame->time(), times[index]);
                ASSERT_TRUE(planesOf(*frame) == whole[index]) << "frame " << index << " dragged back to";
            }
        }
    }
}

}  // namespace
}  // namespace vorlane
