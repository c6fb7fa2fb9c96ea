#include "Analysis/ProjectFrameAnalysis.h"
#include "Platform/Imaging/OpenCvBridge.h"
#include "Analysis/VideoFrameAnalyzer.h"
#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "Platform/Media/MediaError.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <fstream>

namespace vorlane {
namespace {

using fixtures::evenFrameTimes;
using fixtures::TestMovie;
using fixtures::writeTestMovie;
using Analyzer = VideoFrameAnalyzer;
using Progress = VideoFrameAnalyzer::AnalysisProgress;

std::vector<FrameAnalysis> recordsOf(const Analyzer::Outcome& outcome) {
    if (const auto* records = std::get_if<std::vector<FrameAnalysis>>(&outcome)) return *records;
    ADD_FAILURE() << "cancelled";
    return {};
}

void expectNeutral(const FrameAnalysis& record, double time) {
    EXPECT_DOUBLE_EQ(record.time, time);
    EXPECT_EQ(record.changeAmount, 0);
    EXPECT_EQ(record.motionVector, FrameAnalysis::Motion{});
    EXPECT_FALSE(record.isScrolling);
    EXPECT_EQ(record.similarity, 1.0);
    EXPECT_FALSE(record.saliencyCenter);
}

// A tall page of random grey blocks, softened so that flow has texture at every scale.
cv::Mat texturedPage(int width, int height) {
    cv::Mat blocks(height / 8, width / 8, CV_8UC3);
    cv::RNG random(7);
    random.fill(blocks, cv::RNG::UNIFORM, 0, 256);
    cv::Mat page;
    cv::resize(blocks, page, cv::Size(width, height), 0, 0, cv::INTER_NEAREST);
    cv::GaussianBlur(page, page, cv::Size(0, 0), 1.5);
    return page;
}

class VideoFrameAnalyzerTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const TestMovie& movie) {
        const auto file = folder.path() / name;
        writeTestMovie(file, movie);
        return file;
    }
    // A page seen through a 320 × 240 window that moves down `pixelsPerSecond` (so the content
    // moves up), at 30 frames a second.
    std::filesystem::path pageMovie(const std::string& name, double seconds, double pixelsPerSecond) {
        const cv::Mat page = texturedPage(320, 240 + static_cast<int>(seconds * pixelsPerSecond) + 8);
        TestMovie movie;
        movie.width = 320;
        movie.height = 240;
        movie.frameTimes = evenFrameTimes(static_cast<int>(seconds * 30), 30);
        movie.paint = [&page, pixelsPerSecond](int index, uint8_t* rgb, int stride) {
            cv::Mat frame(240, 320, CV_8UC3, rgb, static_cast<std::size_t>(stride));
            page(cv::Rect(0, static_cast<int>(std::lround(index / 30.0 * pixelsPerSecond)), 320, 240)).copyTo(frame);
        };
        return write(name, movie);
    }
    TemporaryFolder folder;
};

TEST(SampleTimes, StartAtZeroAndStayBelowTheDuration) {
    const struct {
        double duration, rate;
        std::vector<double> times;
    } cases[] = {
        {0.4, 1, {0}},
        {2.0, 1, {0, 1}},
        {2.5, 1, {0, 1, 2}},
        {3.0, 1, {0, 1, 2}},
        {3.01, 1, {0, 1, 2, 3}},
        {1.2, 2, {0, 0.5, 1.0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Analyzer::sampleTimes(c.duration, c.rate), c.times) << c.duration << " s at " << c.rate;
    }
}

TEST_F(VideoFrameAnalyzerTest, GivesOneRecordPerSampleTimeOfTheFile) {
    const struct {
        int frames;   // at 100 frames a second
        std::size_t records;
    } cases[] = {{40, 1}, {300, 3}, {301, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        TestMovie movie;
        movie.frameTimes = evenFrameTimes(c.frames, 100);
        movie.keyFrameInterval = 50;
        const auto file = write("length-" + std::to_string(c.frames) + ".mp4", movie);
        Analyzer analyzer;
        const auto records = recordsOf(analyzer.analyze(file, {}));
        ASSERT_EQ(records.size(), c.records);
        for (std::size_t i = 0; i < records.size(); ++i) EXPECT_DOUBLE_EQ(records[i].time, static_cast<double>(i));
        // The first sample has nothing to compare with.
        EXPECT_EQ(records[0].changeAmount, 0);
        EXPECT_EQ(records[0].similarity, 1.0);
        EXPECT_FALSE(records[0].isScrolling);
    }
}

TEST_F(VideoFrameAnalyzerTest, DetectsAScrollAndNotAStillPage) {
    Analyzer analyzer;
    const auto scrolling = recordsOf(analyzer.analyze(pageMovie("scroll.mp4", 3.2, 100), {}));
    const auto still = recordsOf(analyzer.analyze(pageMovie("still.mp4", 3.2, 0), {}));
    ASSERT_EQ(scrolling.size(), 4u);
    ASSERT_EQ(still.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(scrolling[i].isScrolling);
        // The content moves up 100 pixels; the rows that scroll in have nothing to match, which
        // pulls the mean towards zero.
        EXPECT_LT(scrolling[i].motionVector.dy, -70);
        EXPECT_GT(scrolling[i].motionVector.dy, -110);
        EXPECT_NEAR(scrolling[i].motionVector.dx, 0, 5);
        EXPECT_GT(scrolling[i].changeAmount, 0.05);

        EXPECT_FALSE(still[i].isScrolling);
        EXPECT_NEAR(still[i].motionVector.dy, 0, 1);
        EXPECT_LT(still[i].changeAmount, 0.01);
        EXPECT_GT(still[i].similarity, 0.95);
    }
    // A slow drift is motion but no scroll.
    const auto drift = recordsOf(analyzer.analyze(pageMovie("drift.mp4", 2.2, 20), {}));
    ASSERT_EQ(drift.size(), 3u);
    EXPECT_NEAR(drift[1].motionVector.dy, -20, 4);
    EXPECT_FALSE(drift[1].isScrolling);
}

TEST_F(VideoFrameAnalyzerTest, FindsTheSaliencyCentreAndReportsProgress) {
    TestMovie movie;
    movie.width = 320;
    movie.height = 180;
    movie.frameTimes = evenFrameTimes(75, 30);   // 2.5 s
    movie.paint = [](int, uint8_t* rgb, int stride) {
        cv::Mat frame(180, 320, CV_8UC3, rgb, static_cast<std::size_t>(stride));
        frame.setTo(cv::Scalar(25, 25, 25));
        cv::circle(frame, cv::Point(240, 54), 16, cv::Scalar(255, 240, 200), cv::FILLED, cv::LINE_AA);
    };
    std::vector<Progress> reports;
    Analyzer analyzer;
    const auto records =
        recordsOf(analyzer.analyze(write("blob.mp4", movie), {}, [&](Progress p) { reports.push_back(p); }));

    ASSERT_EQ(records.size(), 3u);
    for (const auto& record : records) {
        ASSERT_TRUE(record.saliencyCenter);
        EXPECT_NEAR(record.saliencyCenter->x, 0.75, 0.06);
        EXPECT_NEAR(record.saliencyCenter->y, 0.3, 0.06);
    }
    EXPECT_EQ(reports, (std::vector<Progress>{{1, 3}, {2, 3}, {3, 3}}));

    Analyzer withoutSaliency;
    Analyzer::AnalysisSettings settings;
    settings.enableSaliency = false;
    EXPECT_FALSE(recordsOf(withoutSaliency.analyze(folder.path() / "blob.mp4", settings))[1].saliencyCenter);
}

TEST_F(VideoFrameAnalyzerTest, FindsHardEdgedWindowsInAMovieMadeByFfmpeg) {
    // A light window on a dark desktop that jumps to a new place each second, drawn and encoded by
    // the ffmpeg program.
    const struct {
        double x, y, width, height;   // normalised centre and size
    } windows[] = {{0.78, 0.4, 0.25, 0.3}, {0.2, 0.3, 0.3, 0.25}, {0.85, 0.75, 0.12, 0.1}};
    const char* shownWhile[] = {"lt(t,0.5)", "between(t,0.5,1.5)", "gt(t,1.5)"};
    std::string filter = "color=c=0x282828:size=640x360:rate=30:duration=2.5";
    for (std::size_t i = 0; i < std::size(windows); ++i) {
        const auto& w = windows[i];
        filter += ",drawbox=x=" + std::to_string(std::lround((w.x - w.width / 2) * 640)) +
                  ":y=" + std::to_string(std::lround((w.y - w.height / 2) * 360)) +
                  ":w=" + std::to_string(std::lround(w.width * 640)) + ":h=" + std::to_string(std::lround(w.height * 360)) +
                  ":color=0xF0F0F0:t=fill:enable='" + shownWhile[i] + "'";
    }
    const auto file = folder.path() / "windows.mp4";
    const std::string failure = testsupport::makeMediaWithFfmpeg(file, {"-f", "lavfi", "-i", filter},
                                                                 {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_TRUE(failure.empty()) << failure;

    Analyzer analyzer;
    const auto records = recordsOf(analyzer.analyze(file, {}));
    ASSERT_EQ(records.size(), std::size(windows));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sample at " << records[i].time << " s");
        ASSERT_TRUE(records[i].saliencyCenter);
        EXPECT_NEAR(records[i].saliencyCenter->x, windows[i].x, 0.06);
        EXPECT_NEAR(records[i].saliencyCenter->y, windows[i].y, 0.06);
    }
}

TEST_F(VideoFrameAnalyzerTest, FramesThatCannotBeReadGetNeutralRecords) {
    // Sound but no picture: every sample is neutral and none is reported as progress.
    TestMovie soundOnly;
    soundOnly.audioSeconds = 2.5;
    std::vector<Progress> reports;
    Analyzer analyzer;
    const auto silentPicture = recordsOf(
        analyzer.analyze(write("sound.m4a", soundOnly), {}, [&](Progress p) { reports.push_back(p); }));
    ASSERT_EQ(silentPicture.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) expectNeutral(silentPicture[i], static_cast<double>(i));
    EXPECT_TRUE(reports.empty());

    // A file cut off after its first second: the samples beyond the cut are neutral.
    const auto whole = pageMovie("whole.mp4", 4.1, 100);
    const auto cut = folder.path() / "cut.mp4";
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 2 / 5);
    reports.clear();
    const auto records = recordsOf(analyzer.analyze(cut, {}, [&](Progress p) { reports.push_back(p); }));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_TRUE(records[1].isScrolling);
    expectNeutral(records[4], 4);
    ASSERT_FALSE(reports.empty());
    EXPECT_LT(reports.back().current, 5);
    EXPECT_EQ(reports.front(), (Progress{1, 5}));
}

TEST_F(VideoFrameAnalyzerTest, RefusesWhatIsNotAVideo) {
    const auto text = folder.path() / "notes.mp4";
    std::ofstream(text) << "not a movie\n";
    Analyzer analyzer;
    EXPECT_THROW(analyzer.analyze(text, {}), MediaError);
    Analyzer::AnalysisSettings noRate;
    noRate.sampleRate = 0;
    EXPECT_THROW(analyzer.analyze(text, noRate), std::invalid_argument);
}

TEST_F(VideoFrameAnalyzerTest, AProjectKeepsItsFirstAnalysis) {
    VorlaneProject project;
    project.media.videoURL = pageMovie("project.mp4", 2.2, 0);
    project.frameAnalysisCache = std::vector<FrameAnalysis>{};   // an empty list is analysed again
    std::vector<Progress> reports;
    const auto report = [&](Progress p) { reports.push_back(p); };

    const auto first = recordsOf(frameAnalysisForGeneration(project, report));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_TRUE(project.frameAnalysisCache);
    EXPECT_EQ(*project.frameAnalysisCache, first);
    EXPECT_EQ(project.frameAnalysisVersion, 1);
    EXPECT_EQ(reports.size(), 3u);

    // Reused as it is, without looking at the video (which is gone now) and without progress.
    project.frameAnalysisCache->front().changeAmount = 0.5;
    std::filesystem::remove(project.media.videoURL);
    reports.clear();
    const auto again = recordsOf(frameAnalysisForGeneration(project, report));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again.front().changeAmount, 0.5);
    EXPECT_TRUE(reports.empty());
}

// The loop's bookkeeping, fed with pictures directly.
Image page(int offset) {
    static const cv::Mat texture = texturedPage(160, 400);
    Image image = Image::allocate(160, 120);
    cv::Mat pixels = asMat(image);
    cv::cvtColor(texture(cv::Rect(0, offset, 160, 120)), pixels, cv::COLOR_RGB2RGBA);
    return image;
}

TEST(FrameAnalysisLoop, AFailedSampleLeavesThePreviousPictureInPlace) {
    // Sample 2 cannot be read; sample 3 shows what sample 1 showed and is measured against it.
    const auto source = [](std::size_t index, double, std::stop_token) -> std::optional<Analyzer::SampledPicture> {
        switch (index) {
        case 0: return Analyzer::SampledPicture{page(0), {160, 120}};
        case 1: return Analyzer::SampledPicture{page(60), {160, 120}};
        case 2: throw std::runtime_error("unreadable");
        default: return Analyzer::SampledPicture{page(60), {160, 120}};
        }
    };
    std::vector<Progress> reports;
    Analyzer analyzer;
    const auto records = recordsOf(
        analyzer.analyzeFrames({0, 1, 2, 3}, {}, source, [&](Progress p) { reports.push_back(p); }));

    ASSERT_EQ(records.size(), 4u);
    EXPECT_GT(records[1].changeAmount, 0.05);
    EXPECT_LT(records[1].similarity, 0.9);
    expectNeutral(records[2], 2);
    EXPECT_DOUBLE_EQ(records[3].time, 3);
    EXPECT_EQ(records[3].changeAmount, 0);   // against sample 1, not the unreadable sample 2
    EXPECT_EQ(records[3].similarity, 1.0);
    EXPECT_EQ(reports, (std::vector<Progress>{{1, 4}, {2, 4}, {4, 4}}));
}

TEST(FrameAnalysisLoop, StopsWhenAskedAndSaysSo) {
    std::stop_source stop;
    const auto source = [&](std::size_t index, double, std::stop_token) -> std::optional<Analyzer::SampledPicture> {
        if (index == 1) stop.request_stop();
        return Analyzer::SampledPicture{page(0), {160, 120}};
    };
    Analyzer analyzer;
    const auto outcome = analyzer.analyzeFrames({0, 1, 2, 3}, {}, source, {}, stop.get_token());
    EXPECT_TRUE(std::holds_alternative<Analyzer::Cancelled>(outcome));
}

}  // namespace
}  // namespace vorlane
