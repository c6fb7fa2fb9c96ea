#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Platform/Media/VideoFrameExtractor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace vorlane {
namespace {

using fixtures::evenFrameTimes;
using fixtures::paintFrameNumber;
using fixtures::readFrameNumber;
using fixtures::TestMovie;
using fixtures::writeTestMovie;

constexpr int kWidth = 192;
constexpr int kHeight = 64;
// A variable-rate take: the first frame 0.2 s in, then irregular gaps.
const std::vector<double> kVariableTimes{0.2, 0.3, 0.35, 0.7, 0.72, 1.2, 1.9, 2.2};

MediaTime at(double seconds) { return MediaTime::fromSeconds(seconds); }

int numberIn(const Image& picture) {
    return readFrameNumber(picture.data(), picture.stride(), picture.width(), picture.height());
}

void writeText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// Movies written once for the suite; each names what it shows.
class FrameReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TemporaryFolder;
        TestMovie numbered;
        numbered.width = kWidth;
        numbered.height = kHeight;
        numbered.keyFrameInterval = 30;
        numbered.paint = [](int index, uint8_t* rgb, int stride) { paintFrameNumber(index, rgb, stride, kWidth, kHeight); };

        TestMovie constant = numbered;   // 3 s at 30 fps, a key frame every second
        constant.frameTimes = evenFrameTimes(90, 30);
        writeTestMovie(path("constant.mp4"), constant);

        TestMovie variable = numbered;   // sound from 0, so the file starts before its first frame
        variable.frameTimes = kVariableTimes;
        variable.audioSeconds = 2.5;
        writeTestMovie(path("variable.mp4"), variable);

        TestMovie turned;   // stored landscape, shown a quarter turn clockwise: the top-left corner goes top-right
        turned.width = kWidth;
        turned.height = kHeight;
        turned.frameTimes = evenFrameTimes(10, 30);
        turned.displayRotationClockwise = 90;
        turned.paint = [](int, uint8_t* rgb, int stride) {
            for (int y = 0; y < 16; ++y) std::fill(rgb + y * stride, rgb + y * stride + 16 * 3, uint8_t{255});
        };
        writeTestMovie(path("turned.mp4"), turned);

        TestMovie sound;
        sound.audioSeconds = 1.0;
        writeTestMovie(path("sound.m4a"), sound);

        TestMovie rateless = numbered;   // one frame without a duration: no nominal rate
        rateless.frameTimes = {0};
        rateless.omitFrameDurations = true;
        writeTestMovie(path("rateless.mkv"), rateless);

        // Cut off part-way, with the index (written first) still promising every frame.
        std::filesystem::copy_file(path("constant.mp4"), path("truncated.mp4"));
        std::filesystem::resize_file(path("truncated.mp4"), std::filesystem::file_size(path("constant.mp4")) * 6 / 10);

        writeText(path("notes.mov"), "Shopping list\neggs\nmilk\n");
    }
    static void TearDownTestSuite() { delete folder; }

    static std::filesystem::path path(const std::string& name) { return folder->path() / name; }

    static SequentialFrameReader& started(SequentialFrameReader& reader, double from = 0) {
        reader.startReading(at(from));
        return reader;
    }

    static inline TemporaryFolder* folder = nullptr;
};

TEST_F(FrameReaderTest, ReportsTheUprightSizeRateAndDurationOfAFile) {
    const struct {
        const char* file;
        ImageSize size;
        double rate;
        double duration;
    } cases[] = {
        {"constant.mp4", {kWidth, kHeight}, 30, 3.0},
        {"turned.mp4", {kHeight, kWidth}, 30, 10 / 30.0},
        {"rateless.mkv", {kWidth, kHeight}, 60, 0},   // no declared rate reads as 60
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SequentialFrameReader reader(path(c.file));
        const VideoFrameExtractor extractor(path(c.file));
        EXPECT_EQ(reader.videoSize(), c.size);
        EXPECT_EQ(extractor.videoSize(), c.size);
        EXPECT_DOUBLE_EQ(reader.frameRate(), c.rate);
        EXPECT_DOUBLE_EQ(extractor.frameRate(), c.rate);
        if (c.duration > 0) {
            EXPECT_NEAR(reader.duration().seconds(), c.duration, 0.002);
        }
    }
}

TEST_F(FrameReaderTest, RefusesFilesThatHoldNoReadableVideo) {
    const struct {
        const char* file;
        MediaError::Reason reason;
    } cases[] = {
        {"sound.m4a", MediaError::Reason::noVideoTrack},
        {"notes.mov", MediaError::Reason::notAMovie},
        {"missing.mov", MediaError::Reason::cannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            SequentialFrameReader reader(path(c.file));
            ADD_FAILURE() << "opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.reason(), c.reason) << error.what();
        }
        try {
            VideoFrameExtractor extractor(path(c.file));
            ADD_FAILURE() << "opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.reason(), c.reason) << error.what();
        }
    }
    try {
        SequentialFrameReader reader(path("sound.m4a"));
    } catch (const MediaError& error) {
        EXPECT_EQ(error.userDescription(), "No video track found in the file");
    }
}

// A list of other files given the recording's name must not make the demuxer open what it names.
TEST_F(FrameReaderTest, AListOfOtherFilesNamedLikeTheRecordingOpensNothingElse) {
    TemporaryFolder package;
    std::filesystem::copy_file(path("constant.mp4"), package.path() / "secret.mp4");
    const struct {
        const char* name;
        std::string text;
    } lists[] = {
        {"concat", "ffconcat version 1.0\nfile 'secret.mp4'\n"},
        {"playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:3.0,\nsecret.mp4\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        const auto recording = package.path() / "recording.mov";
        writeText(recording, list.text);

        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, package.path().c_str(), IN_OPEN), 0);
        try {
            SequentialFrameReader reader(recording);
            ADD_FAILURE() << "opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.reason(), MediaError::Reason::notAMovie) << error.what();
        }
        alignas(inotify_event) char events[4096];
        std::vector<std::string> opened;
        for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;) {
            for (char* p = events; p < events + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0) opened.emplace_back(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        }
        close(watch);
        EXPECT_EQ(std::count(opened.begin(), opened.end(), "secret.mp4"), 0);
        EXPECT_GT(std::count(opened.begin(), opened.end(), "recording.mov"), 0);   // the watch works
    }
}

TEST_F(FrameReaderTest, APassStartsAtTheFrameOnScreenAndEndsBeforeItsBound) {
    SequentialFrameReader reader(path("constant.mp4"));
    const struct {
        double from, to;
        int first, last;
    } passes[] = {
        {1.5, 2.0, 45, 59},          // between key frames
        {1.51, 1.6, 45, 47},         // mid-frame: the frame already on screen comes first
        {0.0, 0.1, 0, 2},
        {-1.0, 0.05, 0, 1},          // before the start: from the first frame
        {2.9, 10.0, 87, 89},         // a bound past the end reads to the last frame
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.from);
        reader.startReading(at(pass.from), at(pass.to));
        std::vector<int> numbers;
        while (auto frame = reader.nextFrame()) {
            const int number = numberIn(frame->image);
            EXPECT_NEAR(frame->time.seconds(), number / 30.0, 1e-9);
            EXPECT_EQ(frame->image.size(), (ImageSize{kWidth, kHeight}));
            numbers.push_back(number);
        }
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.front(), pass.first);
        EXPECT_EQ(numbers.back(), pass.last);
        EXPECT_EQ(numbers.size(), static_cast<std::size_t>(pass.last - pass.first + 1));
        EXPECT_FALSE(reader.readerError());
    }
    reader.startReading(at(5.0));   // past the end: an empty pass
    EXPECT_FALSE(reader.nextFrame());
    reader.stopReading();
    EXPECT_FALSE(reader.nextFrame());
}

TEST_F(FrameReaderTest, ACutOffFileEndsItsPassWithAReadableError) {
    SequentialFrameReader reader(path("truncated.mp4"));
    reader.startReading(at(0));
    int last = -1;
    while (auto frame = reader.nextFrame()) {
        const int number = numberIn(frame->image);
        EXPECT_GT(number, last);   // the damaged frames at the cut are skipped
        last = number;
    }
    EXPECT_GT(last, 10);
    EXPECT_LT(last, 89);
    ASSERT_TRUE(reader.readerError());
    EXPECT_EQ(reader.readerError()->reason(), MediaError::Reason::decodeFailed);
    reader.stopReading();
    EXPECT_FALSE(reader.readerError());
}

TEST_F(FrameReaderTest, QuarterTurnedFramesComeOutUpright) {
    SequentialFrameReader reader(path("turned.mp4"));
    reader.startReading(at(0));
    const auto frame = reader.nextFrame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->image.size(), (ImageSize{kHeight, kWidth}));
    const int right = kHeight - 1;
    EXPECT_GT(frame->image.pixel(right - 4, 4).g, 200);   // the stored top-left corner, turned clockwise
    EXPECT_LT(frame->image.pixel(4, 4).g, 50);
    EXPECT_LT(frame->image.pixel(right - 4, kWidth - 5).g, 50);

    VideoFrameExtractor extractor(path("turned.mp4"));
    const Image still = extractor.extractFrame(at(0.1));
    ASSERT_EQ(still.size(), (ImageSize{kHeight, kWidth}));
    EXPECT_GT(still.pixel(right - 4, 4).g, 200);
}

// Sample and hold over the 30 fps file: each request gets the frame on screen at its time.
TEST_F(FrameReaderTest, HoldsTheLatestFrameAtOrBeforeEachRequest) {
    CFRFrameReader reader(std::make_unique<SequentialFrameReader>(path("constant.mp4")));
    reader.source().startReading(at(0));
    const MediaTime frame15{1, 2};
    const struct {
        MediaTime time;
        int frame;
    } requests[] = {
        {at(0), 0},
        {at(1 / 60.0), 0},
        {at(10 / 30.0), 10},   // a double time a fraction of a nanosecond short of the frame
        {frame15 - MediaTime{2, MediaTime::kNanosecondTimescale}, 14},   // 2 ns early: still the frame before
        {frame15 - MediaTime{1, MediaTime::kNanosecondTimescale}, 15},   // 1 ns early counts as on time
        {frame15, 15},
        {at(1.5), 45},         // a step of exactly 1 s decodes on
        {at(2.99), 89},
        {at(3.5), 89},         // past the end: the last frame stays
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.time.seconds());
        const auto frame = reader.frame(r.time);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->time, r.time);   // stamped with the request, not the frame's own time
        EXPECT_EQ(numberIn(frame->image), r.frame);
    }
}

TEST_F(FrameReaderTest, ReadsAVariableRateFileByItsTimestamps) {
    CFRFrameReader reader(std::make_unique<SequentialFrameReader>(path("variable.mp4")));
    reader.source().startReading(at(0));
    // Before the first frame: nothing, and that frame waits as look-ahead.
    EXPECT_FALSE(reader.frame(at(0)));
    EXPECT_FALSE(reader.frame(at(0.19)));
    for (int step = 7; step <= 75; ++step) {   // 30 fps from 0.2333 s to 2.5 s
        const double t = step / 30.0;
        const auto frame = reader.frame(at(t));
        ASSERT_TRUE(frame) << t;
        const auto shown = std::upper_bound(kVariableTimes.begin(), kVariableTimes.end(), t + 1e-9) - kVariableTimes.begin() - 1;
        EXPECT_EQ(numberIn(frame->image), shown) << t;
    }
}

TEST_F(FrameReaderTest, RepeatedRequestsShareOnePicture) {
    CFRFrameReader reader(std::make_unique<SequentialFrameReader>(path("constant.mp4")));
    reader.source().startReading(at(0));
    const auto first = reader.frame(at(0.4));
    const auto again = reader.frame(at(0.4));
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->image.data(), again->image.data());
}

// With the source stopped, only a restart can bring a new frame: that shows when one happens.
TEST_F(FrameReaderTest, OnlyAForwardJumpOfMoreThanOneSecondRestartsTheSource) {
    CFRFrameReader reader(std::make_unique<SequentialFrameReader>(path("constant.mp4")));
    reader.source().startReading(at(0));
    EXPECT_EQ(numberIn(reader.frame(at(0.5))->image), 15);
    reader.source().stopReading();
    // Exactly 1 s on: no restart; the look-ahead frame read before the stop is all there is.
    EXPECT_EQ(numberIn(reader.frame(at(1.5))->image), 16);
    EXPECT_EQ(numberIn(reader.frame(at(1.5))->image), 16);
    EXPECT_EQ(numberIn(reader.frame(at(2.6))->image), 78);   // more than 1 s on: restarted there
    // A jump past the end restarts into an empty pass: nothing is on screen any more.
    EXPECT_FALSE(reader.frame(at(4.0)));
}

TEST_F(FrameReaderTest, AfterStopOnlyAJumpBringsFramesBack) {
    CFRFrameReader reader(std::make_unique<SequentialFrameReader>(path("constant.mp4")));
    // The first request never restarts, whatever its time: the source was started at 0.
    reader.source().startReading(at(0));
    EXPECT_EQ(numberIn(reader.frame(at(2.0))->image), 60);
    reader.stop();
    EXPECT_FALSE(reader.frame(at(2.1)));
    EXPECT_FALSE(reader.frame(at(3.0)));
    reader.restart(at(0.5));   // backward, by the caller's choice: the frame on screen there
    EXPECT_EQ(numberIn(reader.frame(at(0.5))->image), 15);
    reader.stop();
    EXPECT_EQ(numberIn(reader.frame(at(1.6))->image), 48);   // 1.1 s past the last request
}

TEST_F(FrameReaderTest, TheExtractorReturnsTheFrameOnScreenWithinItsTolerance) {
    for (const char* file : {"constant.mp4", "variable.mp4"}) {
        SCOPED_TRACE(file);
        VideoFrameExtractor extractor(path(file));
        const bool constant = std::string(file) == "constant.mp4";
        const std::vector<double> times = constant ? evenFrameTimes(90, 30) : kVariableTimes;
        const double end = constant ? 3.0 : 2.5;   // the last frame lasts as long as the gap before it
        for (double t : {2.5, 0.0, 1.0 - 1 / 1200.0, 1.0, 0.36, 2.25, 1.2, 0.71}) {
            if (t < times.front()) continue;
            const Image picture = extractor.extractFrame(at(t));
            ASSERT_EQ(picture.size(), (ImageSize{kWidth, kHeight}));
            const int n = numberIn(picture);
            const double start = times[n];
            const double stop = n + 1 < static_cast<int>(times.size()) ? times[n + 1] : end;
            EXPECT_LE(start, t + 1 / 600.0) << t;
            EXPECT_GT(stop, t - 1 / 600.0) << t;
        }
        // Two calls at one time make two pictures.
        const Image a = extractor.extractFrame(at(1.3));
        const Image b = extractor.extractFrame(at(1.3));
        EXPECT_NE(a.data(), b.data());
        EXPECT_EQ(numberIn(a), numberIn(b));
    }
    VideoFrameExtractor extractor(path("constant.mp4"));
    EXPECT_EQ(numberIn(extractor.extractFrame(at(3.0))), 89);   // the end itself is within tolerance
    try {
        extractor.extractFrame(at(3.1));
        ADD_FAILURE() << "a frame past the end";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.reason(), MediaError::Reason::frameExtractionFailed);
        EXPECT_EQ(error.userDescription(), "Failed to extract frame");
    }
}

// Scrubbing back and forth between places in different runs of frames (a key frame every second):
// every extraction gives the frame on screen, and every nearby picture comes before it (the key
// frame a seek landed on, seen now or before, or where a decoder reading on stood).
TEST_F(FrameReaderTest, ScrubbingBackAndForthGivesEachFrameAndAPictureBeforeIt) {
    VideoFrameExtractor extractor(path("constant.mp4"));
    int nearbyPictures = 0;
    for (double t : {1.5, 0.5, 2.5, 1.2, 1.7, 0.2, 2.9, 1.1, 2.4, 1.25, 0.1, 2.05, 1.15}) {
        SCOPED_TRACE(t);
        const int frame = static_cast<int>(std::floor(t * 30 + 1e-6));
        const Image picture = extractor.extractFrame(at(t), [&](Image nearby, MediaTime shown) {
            ++nearbyPictures;
            const int number = numberIn(nearby);
            EXPECT_LT(number, frame);
            EXPECT_GE(number, frame - 60);   // within the run before at most
            EXPECT_NEAR(shown.seconds(), number / 30.0, 1e-6);
        });
        EXPECT_EQ(numberIn(picture), frame);
    }
    EXPECT_GT(nearbyPictures, 0);
}

TEST_F(FrameReaderTest, CancellingEndsOutstandingExtractionsOnly) {
    VideoFrameExtractor extractor(path("constant.mp4"));
    extractor.cancelAllExtractions();   // nothing outstanding: later calls are not affected
    EXPECT_EQ(numberIn(extractor.extractFrame(at(0.5))), 15);

    // Workers keep asking at scattered times while the main thread cancels: every call either
    // gives its right frame or ends as a failed extraction, and one begun after the last cancel
    // succeeds.
    std::atomic<bool> done{false};
    std::atomic<int> cancelled{0}, delivered{0}, wrong{0};
    std::vector<std::jthread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; !done; ++i) {
                const int frame = (i * 37 + w * 11) % 90;
                try {
                    if (numberIn(extractor.extractFrame(at(frame / 30.0))) != frame) ++wrong;
                    ++delivered;
                } catch (const MediaError& error) {
                    if (error.reason() == MediaError::Reason::frameExtractionFailed) ++cancelled;
                    else ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 50 && cancelled == 0; ++i) {
        extractor.cancelAllExtractions();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done = true;
    workers.clear();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(cancelled, 0);
    EXPECT_EQ(numberIn(extractor.extractFrame(at(2.0))), 60);
}

// A file made by another tool, as the recorder writes them: HEVC without B-frames tagged hvc1 in
// QuickTime, with a rotation the ffmpeg program stores as a display matrix.
TEST_F(FrameReaderTest, ReadsHevcMadeByTheFfmpegProgram) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg program";
    const auto hevc = path("hevc.mov");
    const auto turned = path("hevc-turned.mov");
    const std::string encode = "ffmpeg -hide_banner -loglevel error -y -i '" + path("constant.mp4").string() +
                               "' -c:v libx265 -preset ultrafast -x265-params log-level=error:bframes=0:keyint=30 "
                               "-crf 12 -tag:v hvc1 ";
    ASSERT_EQ(std::system((encode + "'" + hevc.string() + "'").c_str()), 0);
    // The program stores a rotation when it copies the stream (not when it encodes).
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -loglevel error -y -i '" + hevc.string() +
                           "' -c copy -metadata:s:v rotate=90 '" + turned.string() + "'").c_str()), 0);

    CFRFrameReader reader(std::make_unique<SequentialFrameReader>(hevc));
    reader.source().startReading(at(0));
    for (int i = 0; i < 90; i += 7) {
        const auto frame = reader.frame(at(i / 30.0));
        ASSERT_TRUE(frame);
        EXPECT_EQ(numberIn(frame->image), i);
    }
    VideoFrameExtractor extractor(hevc);
    for (int i : {61, 5, 88, 30}) EXPECT_EQ(numberIn(extractor.extractFrame(at(i / 30.0))), i);

    // Upright as the ffmpeg program itself shows the file: its own decoding and turning of frame 1
    // (lowest bit white), compared at the four corners.
    SequentialFrameReader upright(turned);
    EXPECT_EQ(upright.videoSize(), (ImageSize{kHeight, kWidth}));
    upright.startReading(MediaTime{1, 30});
    const auto frame = upright.nextFrame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->image.size(), (ImageSize{kHeight, kWidth}));
    const auto raw = path("turned.gray");
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -loglevel error -y -i '" + turned.string() +
                           "' -vf 'select=eq(n\\,1)' -frames:v 1 -f rawvideo -pix_fmt gray '" + raw.string() + "'")
                              .c_str()),
              0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<unsigned char> grey((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(grey.size(), static_cast<std::size_t>(kHeight * kWidth));
    int whiteCorners = 0;
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{kHeight - 5, 4}, std::pair{4, kWidth - 5},
                               std::pair{kHeight - 5, kWidth - 5}}) {
        const bool theirs = grey[static_cast<std::size_t>(y * kHeight + x)] > 128;
        EXPECT_EQ(frame->image.pixel(x, y).g > 128, theirs) << x << ", " << y;
        whiteCorners += theirs;
    }
    EXPECT_EQ(whiteCorners, 1);
}

}  // namespace
}  // namespace vorlane
