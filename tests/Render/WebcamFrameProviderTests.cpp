#include "Render/Camera/WebcamFrameProvider.h"

#include "Core/Async/Cancelled.h"
#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/MediaError.h"
#include "Project/MediaAsset.h"
#include "Render/Camera/WebcamFrameError.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <limits>

namespace vorlane {
namespace {

using fixtures::evenFrameTimes;
using fixtures::paintFrameNumber;
using fixtures::readFrameNumber;

constexpr int kWidth = 192;
constexpr int kHeight = 64;

int numberIn(const Image& picture) {
    return readFrameNumber(picture.data(), picture.stride(), picture.width(), picture.height());
}

// A numbered camera file of 4 s at 30 fps, a key frame every second.
class WebcamFrameProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TemporaryFolder;
        fixtures::TestMovie movie;
        movie.width = kWidth;
        movie.height = kHeight;
        movie.keyFrameInterval = 30;
        movie.frameTimes = evenFrameTimes(120, 30);
        movie.paint = [](int index, uint8_t* rgb, int stride) { paintFrameNumber(index, rgb, stride, kWidth, kHeight); };
        writeTestMovie(folder->path() / "camera.mp4", movie);
        std::filesystem::copy_file(folder->path() / "camera.mp4", folder->path() / "cut.mp4");
        std::filesystem::resize_file(folder->path() / "cut.mp4", std::filesystem::file_size(folder->path() / "camera.mp4") / 2);
    }
    static void TearDownTestSuite() { delete folder; }

    static MediaAsset asset(double offset, std::optional<double> duration, std::vector<RecordingSpan> hidden = {},
                            const char* file = "camera.mp4") {
        MediaAsset media;
        media.webcamURL = folder->path() / file;
        media.webcamStartOffset = offset;
        media.webcamDuration = duration;
        media.webcamHiddenSpans = std::move(hidden);
        return media;
    }

    static WebcamFrameError::Reason makeFailure(const MediaAsset& media) {
        try {
            WebcamFrameProvider::make(media);
        } catch (const WebcamFrameError& error) {
            return error.reason();
        }
        ADD_FAILURE() << "made";
        return {};
    }

    static inline TemporaryFolder* folder = nullptr;
};

TEST_F(WebcamFrameProviderTest, MakesAProviderOnlyForSoundTiming) {
    EXPECT_EQ(WebcamFrameProvider::make(MediaAsset{}), nullptr);   // no camera: no provider, no error

    EXPECT_EQ(makeFailure(asset(-0.5, std::nullopt)), WebcamFrameError::Reason::noFrames);
    EXPECT_EQ(makeFailure(asset(std::nan(""), std::nullopt)), WebcamFrameError::Reason::noFrames);
    EXPECT_EQ(makeFailure(asset(0, 0.0)), WebcamFrameError::Reason::noFrames);
    EXPECT_EQ(makeFailure(asset(0, std::nan(""))), WebcamFrameError::Reason::noFrames);
    EXPECT_NE(WebcamFrameProvider::make(asset(-0.0, std::nullopt)), nullptr);

    EXPECT_NEAR(WebcamFrameProvider::make(asset(0, 60.0))->duration(), 4.0, 0.01);   // longer than the file
    EXPECT_DOUBLE_EQ(WebcamFrameProvider::make(asset(0, 2.5))->duration(), 2.5);

    try {
        WebcamFrameProvider::make(asset(0, std::nullopt, {}, "missing.mp4"));
        ADD_FAILURE() << "made";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.reason(), MediaError::Reason::cannotOpen);
    }
}

// Offset 2 s, 3.5 s of camera, hidden from 3 s to 3.5 s of the recording.
TEST_F(WebcamFrameProviderTest, MapsRecordingTimeOntoTheCameraFile) {
    auto provider = WebcamFrameProvider::make(asset(2.0, 3.5, {{3.0, 3.5}}));
    ASSERT_NE(provider, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double time;
        std::optional<int> frame;
    } requests[] = {
        {1.9, std::nullopt},   // before the camera started
        {2.0, 0},
        {2.5, 15},
        {3.0, std::nullopt},   // a hidden span's start
        {3.2, std::nullopt},
        {3.5, 45},             // its end
        {5.0, 90},
        {4.0, 60},             // backward: seeks back and finds the picture there
        {2.0 + 1 / 30.0, 1},   // backward again, across a key frame
        {nan, std::nullopt},   // not finite: nothing, the reader untouched
        {infinity, std::nullopt},
        {2.2, 6},
        {5.5, std::nullopt},   // the end of the usable camera
        {5.49, 104},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.time);
        const std::optional<Image> picture = provider->frame(r.time);
        ASSERT_EQ(picture.has_value(), r.frame.has_value());
        if (picture) {
            EXPECT_EQ(numberIn(*picture), *r.frame);
        }
    }
}

TEST_F(WebcamFrameProviderTest, StoppingIsForGood) {
    auto provider = WebcamFrameProvider::make(asset(0, std::nullopt));
    ASSERT_TRUE(provider->frame(1.0));
    provider->stopReading();
    provider->stopReading();   // harmless twice
    for (double t : {1.0, 0.5, std::nan("")}) {
        try {
            provider->frame(t);
            ADD_FAILURE() << "a picture after stopping";
        } catch (const Cancelled&) {
        }
    }
}

// Export cancellation and preview teardown stop the provider from another thread while it decodes.
TEST_F(WebcamFrameProviderTest, AStopFromAnotherThreadEndsEveryLaterRequest) {
    auto provider = WebcamFrameProvider::make(asset(0, std::nullopt));
    std::atomic<bool> sawCancel{false};
    std::atomic<int> pictures{0}, wrong{0};
    std::jthread consumer([&] {
        for (int i = 0;; ++i) {
            const double t = (i * 7 % 110) / 30.0;   // forward and backward
            try {
                const auto picture = provider->frame(t);
                if (!picture || numberIn(*picture) != i * 7 % 110) ++wrong;
                ++pictures;
            } catch (const Cancelled&) {
                sawCancel = true;
                return;
            }
        }
    });
    while (pictures < 5) std::this_thread::yield();
    provider->stopReading();
    consumer.join();
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(wrong, 0);
}

TEST_F(WebcamFrameProviderTest, ACameraFileCutShortFailsWithItsReadingError) {
    auto provider = WebcamFrameProvider::make(asset(0, 4.0, {}, "cut.mp4"));
    ASSERT_TRUE(provider->frame(0.2));
    try {
        for (double t = 0.2; t < 4.0; t += 1 / 30.0) provider->frame(t);
        ADD_FAILURE() << "read past the cut";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.reason(), MediaError::Reason::decodeFailed);
    }
}

}  // namespace
}  // namespace vorlane
