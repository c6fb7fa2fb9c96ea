#include "ExportSheetFixture.h"

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

RenderSettings formatted(ExportFormat format, VideoCodec codec) {
    RenderSettings settings;
    settings.exportFormat = format;
    settings.codec = codec;
    return settings;
}

TEST(ExportSheetDestination, ProposesTheProjectNameWithTheFormatsExtension) {
    const struct {
        const char* name;
        ExportFormat format;
        VideoCodec codec;
        const char* proposed;
        const char* filter;
    } cases[] = {
        {"  My/Demo: 1 \n", ExportFormat::video, VideoCodec::h264, "My-Demo- 1.mp4", "MPEG-4 movie (*.mp4)"},
        {"  My/Demo: 1 ", ExportFormat::video, VideoCodec::hevc, "My-Demo- 1.mp4", "MPEG-4 movie (*.mp4)"},
        {"  My/Demo: 1 ", ExportFormat::video, VideoCodec::proRes422, "My-Demo- 1.mov", "QuickTime movie (*.mov)"},
        {"  My/Demo: 1 ", ExportFormat::video, VideoCodec::proRes4444, "My-Demo- 1.mov", "QuickTime movie (*.mov)"},
        {"  My/Demo: 1 ", ExportFormat::gif, VideoCodec::proRes4444, "My-Demo- 1.gif", "GIF image (*.gif)"},
        {"  My/Demo: 1 ", ExportFormat::gif, VideoCodec::h264, "My-Demo- 1.gif", "GIF image (*.gif)"},
        {"   \t ", ExportFormat::video, VideoCodec::h264, "Tessary export.mp4", "MPEG-4 movie (*.mp4)"},
        {"", ExportFormat::gif, VideoCodec::h264, "Tessary export.gif", "GIF image (*.gif)"},
    };
    ExportSheetFixture fixture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        auto sheet = fixture.sheet(exportSheetProject(10, {1920, 1080}, formatted(c.format, c.codec), c.name));
        EXPECT_EQ(sheet->proposedFileName(), c.proposed);
        EXPECT_EQ(sheet->fileFilter(), c.filter);
    }
}

TEST(ExportSheetDestination, TheSavedNameAlwaysEndsInTheFormatsExtension) {
    const struct {
        const char* chosen;
        ExportFormat format;
        VideoCodec codec;
        const char* written;
    } cases[] = {
        {"/tmp/take", ExportFormat::video, VideoCodec::h264, "/tmp/take.mp4"},
        {"/tmp/take.mp4", ExportFormat::video, VideoCodec::hevc, "/tmp/take.mp4"},
        {"/tmp/take.MP4", ExportFormat::video, VideoCodec::h264, "/tmp/take.MP4"},
        {"/tmp/take.mov", ExportFormat::video, VideoCodec::h264, "/tmp/take.mov.mp4"},
        {"/tmp/take.mp4", ExportFormat::video, VideoCodec::proRes422, "/tmp/take.mp4.mov"},
        {"/tmp/v1.2", ExportFormat::gif, VideoCodec::h264, "/tmp/v1.2.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(ExportSheetViewModel::destinationWithExtension(c.chosen, formatted(c.format, c.codec)),
                  std::filesystem::path(c.written));
    }
}

TEST(ExportSheetForm, OpensWithTheProjectsCustomSizeAndRateOrThePreparedOnes) {
    const struct {
        OutputResolution size;
        OutputFrameRate rate;
        bool customSize;
        int width, height;
        bool customRate;
        int fps;
    } cases[] = {
        {OutputResolution::custom(1280, 800), OutputFrameRate::fixed(50), true, 1280, 800, true, 50},
        {OutputResolution::fhd1080(), OutputFrameRate::fixed(60), false, 1920, 1080, false, 60},
        {OutputResolution::original(), OutputFrameRate::original(), false, 1920, 1080, false, 60},
        {OutputResolution::hd720(), OutputFrameRate::fixed(30), false, 1920, 1080, false, 60},
        {OutputResolution::hd720(), OutputFrameRate::fixed(25), false, 1920, 1080, true, 25},
    };
    ExportSheetFixture fixture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        RenderSettings settings;
        settings.outputResolution = c.size;
        settings.outputFrameRate = c.rate;
        auto sheet = fixture.sheet(exportSheetProject(10, {1920, 1080}, settings));
        EXPECT_EQ(sheet->isCustomResolution(), c.customSize);
        EXPECT_EQ(sheet->customWidth(), c.width);
        EXPECT_EQ(sheet->customHeight(), c.height);
        EXPECT_EQ(sheet->isCustomFrameRate(), c.customRate);
        EXPECT_EQ(sheet->customFPS(), c.fps);
        EXPECT_EQ(sheet->resolutionSelection().has_value(), !c.customSize);
        EXPECT_EQ(sheet->frameRateSelection().has_value(), !c.customRate);
        EXPECT_FALSE(sheet->hasValidationError());
        EXPECT_EQ(sheet->renderSettings().outputResolution, c.size) << "opening changes nothing";
        EXPECT_EQ(sheet->renderSettings().outputFrameRate, c.rate);
    }
}

TEST(ExportSheetForm, ACustomSizeIsStoredEvenOrRefusedWithTheFirstBrokenLimit) {
    const struct {
        int width, height;
        std::optional<OutputResolution> stored;   // none: the previous value stays
        const char* message;
    } cases[] = {
        {1, 1, std::nullopt, "Width must be at least 2"},
        {1920, 1, std::nullopt, "Height must be at least 2"},
        {1921, 1080, OutputResolution::custom(1922, 1080), nullptr},
        {1921, 1081, OutputResolution::custom(1922, 1082), nullptr},
        {2, 2, OutputResolution::custom(2, 2), nullptr},
        {7680, 4320, OutputResolution::custom(7680, 4320), nullptr},
        {7681, 4320, std::nullopt, "Width cannot exceed 7680"},
        {7680, 4321, std::nullopt, "Height cannot exceed 4320"},
        {7681, 4321, std::nullopt, "Width cannot exceed 7680"},
    };
    ExportSheetFixture fixture;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto sheet = fixture.sheet(exportSheetProject());
        sheet->selectResolution(std::nullopt);   // "Custom": 1920 × 1080 at once
        ASSERT_EQ(sheet->renderSettings().outputResolution, OutputResolution::custom(1920, 1080));
        sheet->setCustomWidth(c.width);
        sheet->setCustomHeight(c.height);
        EXPECT_EQ(sheet->customWidth(), c.width) << "the field keeps what was typed";
        EXPECT_EQ(sheet->renderSettings().outputResolution, c.stored.value_or(
                      // the last valid value: the width alone may have been accepted
                      c.width >= 2 && c.width <= 7680 ? OutputResolution::custom(c.width + c.width % 2, 1080)
                                                      : OutputResolution::custom(1920, 1080)));
        EXPECT_EQ(sheet->resolutionValidationError().value_or(""), c.message ? c.message : "");
        EXPECT_EQ(sheet->hasValidationError(), c.message != nullptr);
    }
}

TEST(ExportSheetForm, ACustomFrameRateIsStoredWithinOneTo240) {
    const struct {
        int fps;
        const char* message;
    } cases[] = {{0, "Frame rate must be at least 1"}, {1, nullptr}, {240, nullptr}, {241, "Frame rate cannot exceed 240"}};
    ExportSheetFixture fixture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        RenderSettings settings;
        settings.outputFrameRate = OutputFrameRate::fixed(30);
        auto sheet = fixture.sheet(exportSheetProject(10, {1920, 1080}, settings));
        sheet->selectFrameRate(std::nullopt);
        EXPECT_EQ(sheet->renderSettings().outputFrameRate, OutputFrameRate::fixed(60)) << "Custom stores 60 at once";
        sheet->setCustomFPS(c.fps);
        EXPECT_EQ(sheet->renderSettings().outputFrameRate, OutputFrameRate::fixed(c.message ? 60 : c.fps));
        EXPECT_EQ(sheet->frameRateValidationError().value_or(""), c.message ? c.message : "");
    }
}

TEST(ExportSheetForm, APickedPresetClearsItsMessageAndCustomComesBackWithTheTypedNumbers) {
    ExportSheetFixture fixture;
    auto sheet = fixture.sheet(exportSheetProject());
    int changes = 0;
    QObject::connect(sheet.get(), &ExportSheetViewModel::settingsChanged, [&] { ++changes; });
    sheet->selectResolution(std::nullopt);
    sheet->setCustomWidth(1);
    sheet->selectFrameRate(std::nullopt);
    sheet->setCustomFPS(500);
    ASSERT_TRUE(sheet->hasValidationError());

    sheet->updateSettings([](RenderSettings& settings) { settings.exportFormat = ExportFormat::gif; });
    EXPECT_TRUE(sheet->hasValidationError()) << "hidden sections keep their validation";

    sheet->selectResolution(OutputResolution::hd720());
    EXPECT_FALSE(sheet->resolutionValidationError());
    EXPECT_TRUE(sheet->hasValidationError()) << "the frame rate's message stays";
    sheet->selectFrameRate(OutputFrameRate::fixed(24));
    EXPECT_FALSE(sheet->hasValidationError());
    EXPECT_EQ(sheet->renderSettings().outputResolution, OutputResolution::hd720());

    sheet->selectResolution(std::nullopt);
    EXPECT_EQ(sheet->customWidth(), 1);
    EXPECT_EQ(sheet->resolutionValidationError().value_or(""), "Width must be at least 2") << "validated again";
    EXPECT_EQ(changes, 8);
}

TEST(ExportSheetForm, AnAppliedPresetIsWhatThePickersShow) {
    RenderSettings opened;
    opened.outputResolution = OutputResolution::custom(1280, 800);
    opened.outputFrameRate = OutputFrameRate::fixed(50);
    ExportSheetFixture fixture;
    auto sheet = fixture.sheet(exportSheetProject(10, {1920, 1080}, opened));
    sheet->setCustomWidth(1);   // a message while custom

    RenderSettings preset;
    preset.outputResolution = OutputResolution::fhd1080();
    preset.outputFrameRate = OutputFrameRate::fixed(30);
    sheet->replaceSettings(preset);
    EXPECT_EQ(sheet->resolutionSelection(), OutputResolution::fhd1080());
    EXPECT_EQ(sheet->frameRateSelection(), OutputFrameRate::fixed(30));
    EXPECT_FALSE(sheet->hasValidationError()) << "the message was about a size no longer chosen";
    EXPECT_EQ(sheet->renderSettings(), preset);

    // Back to Custom: the numbers typed before the preset.
    sheet->selectResolution(std::nullopt);
    EXPECT_EQ(sheet->customWidth(), 1);
    EXPECT_TRUE(sheet->resolutionValidationError());

    // A preset with a custom size and rate shows them as typed numbers.
    RenderSettings custom;
    custom.outputResolution = OutputResolution::custom(640, 360);
    custom.outputFrameRate = OutputFrameRate::fixed(48);
    sheet->replaceSettings(custom);
    EXPECT_FALSE(sheet->resolutionSelection());
    EXPECT_EQ(sheet->customWidth(), 640);
    EXPECT_EQ(sheet->customHeight(), 360);
    EXPECT_FALSE(sheet->frameRateSelection());
    EXPECT_EQ(sheet->customFPS(), 48);
    EXPECT_FALSE(sheet->hasValidationError());
}

TEST(ExportSheetForm, OffersTheSourceShapeOnlyWhileItIsTheShape) {
    ExportSheetFixture fixture;
    auto sheet = fixture.sheet(exportSheetProject(10, {1920, 1080}, RenderSettings{}));
    ASSERT_EQ(sheet->renderSettings().canvasAspect, CanvasAspect::source);
    EXPECT_EQ(sheet->shapeChoices(), (std::vector{CanvasAspect::source, CanvasAspect::landscape, CanvasAspect::square,
                                                  CanvasAspect::portrait}));
    sheet->updateSettings([](RenderSettings& settings) { settings.canvasAspect = CanvasAspect::square; });
    EXPECT_EQ(sheet->shapeChoices(), (std::vector{CanvasAspect::landscape, CanvasAspect::square, CanvasAspect::portrait}));
}

TEST(ExportSheetEstimates, VideoBytesFollowSizeQualityAndOutputDuration) {
    RenderSettings settings;
    settings.canvasAspect = CanvasAspect::landscape;
    settings.outputResolution = OutputResolution::fhd1080();
    settings.quality = ExportQuality::high;
    EXPECT_EQ(ExportSheetViewModel::estimatedVideoFileSize(settings, {1920, 1080}, 60), 124'416'000);
    settings.quality = ExportQuality::low;
    EXPECT_EQ(ExportSheetViewModel::estimatedVideoFileSize(settings, {1920, 1080}, 60), 31'104'000);
    settings.codec = VideoCodec::proRes4444;   // the same factors for every codec
    settings.quality = ExportQuality::original;
    EXPECT_EQ(ExportSheetViewModel::estimatedVideoFileSize(settings, {1920, 1080}, 60), 186'624'000);
    EXPECT_EQ(ExportSheetViewModel::formattedFileSize(124'416'000), "124.4 MB");
}

TEST(ExportSheetEstimates, GifBytesAndTheirWarningsInOrder) {
    const struct {
        int frameRate, maxWidth;
        double seconds;
        int64_t bytes;
        const char* warning;
    } cases[] = {
        {15, 640, 20, 7'680'000, nullptr},
        {15, 640, 31, 11'904'000,
         "Recording exceeds 30s. GIF files for long recordings will be very large (11 MB estimated)."},
        {30, 1280, 30, 46'080'000,
         "High resolution GIFs produce very large files (44 MB estimated). Consider reducing max width."},
        {30, 960, 30, 34'560'000, nullptr},
        {50, 960, 30, 57'600'000,   // a stored rate above the slider's
         "Estimated file size exceeds 50 MB. Consider reducing frame rate, max width, or trimming the recording."},
        {30, 1280, 40, 61'440'000,  // the duration wins over the width
         "Recording exceeds 30s. GIF files for long recordings will be very large (59 MB estimated)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const GIFSettings gif{c.frameRate, 0, c.maxWidth};
        EXPECT_EQ(ExportSheetViewModel::gifEstimatedFileSize(gif, c.seconds), c.bytes);
        EXPECT_EQ(ExportSheetViewModel::gifFileSizeWarning(gif, c.seconds).value_or(""), c.warning ? c.warning : "");
    }
}

TEST(ExportSheetEstimates, TheSizeLineAndTheEnlargementNote) {
    ExportSheetFixture fixture;
    RenderSettings fourK;
    fourK.canvasAspect = CanvasAspect::landscape;
    fourK.outputResolution = OutputResolution::uhd4k();
    fourK.padding = 48;
    auto small = fixture.sheet(exportSheetProject(10, {1280, 720}, fourK));
    EXPECT_EQ(small->displayedOutputSize(), (Size{3840, 2160}));
    EXPECT_TRUE(small->enlargesRecording());

    RenderSettings fullHD = fourK;
    fullHD.outputResolution = OutputResolution::fhd1080();
    auto large = fixture.sheet(exportSheetProject(10, {2880, 1800}, fullHD));
    EXPECT_FALSE(large->enlargesRecording());

    // As a GIF the line shows the frame after the width limit: 3840 × 2160 at 640 wide.
    small->updateSettings([](RenderSettings& settings) { settings.exportFormat = ExportFormat::gif; });
    EXPECT_EQ(small->displayedOutputSize(), (Size{640, 360}));
    EXPECT_FALSE(small->enlargesRecording());
}

TEST(ExportSheetProgress, TheRingFractionPerPhase) {
    const struct {
        ExportProgress progress;
        double fraction;
        int percent;
    } cases[] = {
        {ExportProgress::processingVoice(0.5), 0.025, 2},
        {ExportProgress::processing(0, 0), 0.1, 10},
        {ExportProgress::processing(50, 100), 0.5, 50},
        {ExportProgress::processing(100, 100), 0.9, 90},
        {ExportProgress::completed("/tmp/x.mp4"), 1.0, 100},
        {ExportProgress::failed("no"), 0, 0},
        {ExportProgress::idle(), 0, 0},
        {ExportProgress::preparing(), 0.02, 2},
        {ExportProgress::loadingVideo(), 0.05, 5},
        {ExportProgress::loadingMouseData(), 0.08, 8},
        {ExportProgress::encoding(), 0.92, 92},
        {ExportProgress::finalizing(), 0.98, 98},
        {ExportProgress::cancelled(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress.statusText());
        EXPECT_DOUBLE_EQ(ExportSheetViewModel::progressFraction(c.progress), c.fraction);
        EXPECT_EQ(c.progress.percentComplete(), c.percent) << "the ring and the percentage agree";
    }
}

TEST(ExportSheetProgress, RemainingTimeAndRateLines) {
    const struct {
        double seconds;
        const char* text;
    } durations[] = {{0, "0s"}, {42, "42s"}, {59.9, "59s"}, {60, "1m 0s"}, {125.4, "2m 5s"}, {3725, "62m 5s"}};
    for (const auto& d : durations) EXPECT_EQ(ExportSheetViewModel::formatDuration(d.seconds), d.text) << d.seconds;

    ExportSheetFixture fixture;
    auto sheet = fixture.sheet(exportSheetProject());
    EXPECT_FALSE(sheet->framesPerSecondLine());
    EXPECT_FALSE(sheet->remainingLine());
    const auto start = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
    sheet->receiveProgress(ExportProgress::processing(0, 300), ExportStatistics{300, 0, start, start});
    EXPECT_EQ(sheet->framesPerSecondLine().value_or(""), "Processing: 0.0 fps");
    EXPECT_FALSE(sheet->remainingLine()) << "no estimate before the first frame";
    sheet->receiveProgress(ExportProgress::processing(90, 300),
                           ExportStatistics{300, 90, start, start + std::chrono::seconds(2)});
    EXPECT_EQ(sheet->framesPerSecondLine().value_or(""), "Processing: 45.0 fps");
    EXPECT_EQ(sheet->remainingLine().value_or(""), "Remaining: 4s");
    EXPECT_EQ(sheet->statusAccessibleText(), "Export status: Processing frames... (90/300)");
}

}  // namespace
