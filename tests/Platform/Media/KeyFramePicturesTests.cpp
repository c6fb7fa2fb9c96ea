#include "Platform/Media/KeyFramePictures.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameExtractor.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vorlane {
namespace {

// 3 s at 30 fps, wider than the small pictures, with a key frame every second; the red of the
// picture tells its time (a step every 0.1 s), lossless so that it reads back exactly.
constexpr int kWideWidth = 960;
constexpr int kWideHeight = 120;

int timeRed(double seconds) { return static_cast<int>(std::floor(seconds * 10 + 1e-6)) * 6; }
int redOf(const Image& picture) { return picture.pixel(picture.width() / 2, picture.height() / 2).r; }

class KeyFramePicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TemporaryFolder;
        const std::string made = testsupport::makeMediaWithFfmpeg(
            movie(),
            {"-f", "lavfi", "-i",
             "color=c=black:size=" + std::to_string(kWideWidth) + "x" + std::to_string(kWideHeight) +
                 ":rate=30:duration=3,format=rgb24,geq=r='floor(T*10)*6':g=128:b=0"},
            {"-c:v", "libx264rgb", "-qp", "0", "-g", "30", "-bf", "0"});
        ASSERT_TRUE(made.empty()) << made;
    }
    static void TearDownTestSuite() { delete folder; }
    static std::filesystem::path movie() { return folder->path() / "keys.mp4"; }

    template <class Done> static bool waitFor(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    static inline TemporaryFolder* folder = nullptr;
};

// A seek to a time never shown before gets the key frame before it at once, enlarged to the video's
// size, then the exact frame (also when that is the key frame: the seek takes a while all the same).
TEST_F(KeyFramePicturesTest, ASeekToANewTimeShowsTheKeyFrameBeforeItThenTheExactFrame) {
    VideoFrameExtractor extractor(movie());
    extractor.keepKeyFramePictures();
    ASSERT_TRUE(waitFor([&] { return extractor.keyFramePicturesFinished(); }));
    struct Case {
        double time;
        double standIn;
    };
    for (const Case& c : {Case{2.55, 2.0}, Case{0.5, 0.0}, Case{1.45, 1.0}, Case{2.0, 2.0}, Case{2.95, 2.0}}) {
        SCOPED_TRACE(c.time);
        std::vector<std::pair<int, bool>> shown;   // red, stand-in
        const Image exact = extractor.extractFrame(MediaTime::fromSeconds(c.time), [&](Image picture, MediaTime at) {
            EXPECT_EQ(picture.size(), (ImageSize{kWideWidth, kWideHeight}));
            EXPECT_NEAR(at.seconds(), c.standIn, 1e-6);
            shown.emplace_back(redOf(picture), true);
        });
        shown.emplace_back(redOf(exact), false);
        EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{timeRed(c.standIn), true}, {timeRed(c.time), false}}));
    }
}

// Small pictures within the budget: a budget for two of three key frames keeps every second one.
TEST_F(KeyFramePicturesTest, PicturesAreSmallAndALongTakeKeepsEveryNthWithinTheBudget) {
    VideoDecoder decoder(movie());
    const std::vector<double> keyFrames = decoder.keyFrameTimes();
    ASSERT_EQ(keyFrames.size(), 3u);
    const std::size_t oneSmall = std::size_t{480} * 60 * 3;   // 480 × 60 RGB
    for (const auto& [budget, kept] : {std::pair{KeyFramePictures::kBudgetBytes, std::vector<double>{0, 1, 2}},
                                       std::pair{2 * oneSmall, std::vector<double>{0, 2}}}) {
        SCOPED_TRACE(budget);
        KeyFramePictures pictures(movie(), keyFrames, budget);
        ASSERT_TRUE(waitFor([&] { return pictures.finished(); }));
        EXPECT_EQ(pictures.count(), kept.size());
        EXPECT_LE(pictures.bytes(), budget);
        EXPECT_FALSE(pictures.before(-0.1));
        for (double t : {0.0, 0.9, 1.0, 1.7, 2.5}) {
            const auto picture = pictures.before(t);
            ASSERT_TRUE(picture) << t;
            double expected = 0;
            for (double k : kept)
                if (k <= t + 1e-9) expected = k;
            EXPECT_NEAR(picture->time(), expected, 1e-6) << t;
            EXPECT_EQ(picture->storedSize(), (ImageSize{480, 60}));
        }
    }
}

}  // namespace
}  // namespace vorlane
