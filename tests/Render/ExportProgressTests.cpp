#include "Render/Export/ExportEngineError.h"
#include "Render/Export/ExportProgress.h"

#include "Core/L10n.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// Installs a language catalog for one test and puts the English defaults back afterwards.
struct CatalogScope {
    explicit CatalogScope(LanguageCatalog catalog) { L10n::install(std::make_shared<LanguageCatalog>(std::move(catalog))); }
    ~CatalogScope() { L10n::install(nullptr); }
};

}  // namespace

TEST(ExportProgress, PercentAndStatusOfEveryPhase) {
    const struct { ExportProgress progress; int percent; const char* status; } cases[] = {
        {ExportProgress::idle(), 0, "Idle"},
        {ExportProgress::preparing(), 2, "Preparing..."},
        {ExportProgress::processingVoice(0), 0, "Cleaning up voice..."},
        {ExportProgress::processingVoice(0.5), 2, "Cleaning up voice..."},
        {ExportProgress::processingVoice(1), 5, "Cleaning up voice..."},
        {ExportProgress::loadingVideo(), 5, "Loading video..."},
        {ExportProgress::loadingMouseData(), 8, "Loading mouse data..."},
        {ExportProgress::processing(0, 0), 10, "Processing frames... (0/0)"},
        {ExportProgress::processing(1, 3), 36, "Processing frames... (1/3)"},
        {ExportProgress::processing(2, 3), 63, "Processing frames... (2/3)"},
        {ExportProgress::processing(1, 10), 18, "Processing frames... (1/10)"},
        {ExportProgress::processing(99, 100), 89, "Processing frames... (99/100)"},
        {ExportProgress::processing(100, 100), 90, "Processing frames... (100/100)"},
        {ExportProgress::encoding(), 92, "Encoding..."},
        {ExportProgress::finalizing(), 98, "Finalizing..."},
        {ExportProgress::completed("/tmp/out.mp4"), 100, "Completed"},
        {ExportProgress::failed("Disk full"), 0, "Failed: Disk full"},
        {ExportProgress::cancelled(), 0, "Cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(c.progress.percentComplete(), c.percent);
        EXPECT_EQ(c.progress.statusText(), c.status);
    }
    EXPECT_EQ(ExportProgress(), ExportProgress::idle());
}

TEST(ExportProgress, VoiceFractionsOutsideTheirRangeStayInTheVoiceShare) {
    EXPECT_EQ(ExportProgress::processingVoice(std::nan("")).percentComplete(), 0);
    EXPECT_EQ(ExportProgress::processingVoice(-3).percentComplete(), 0);
    EXPECT_EQ(ExportProgress::processingVoice(40).percentComplete(), 5);
    EXPECT_EQ(ExportProgress::processingVoice(std::numeric_limits<double>::infinity()).percentComplete(), 5);
}

TEST(ExportProgress, EqualityComparesPhaseAndPayload) {
    EXPECT_EQ(ExportProgress::processing(5, 10), ExportProgress::processing(5, 10));
    EXPECT_NE(ExportProgress::processing(5, 10), ExportProgress::processing(5, 11));
    EXPECT_NE(ExportProgress::completed("/a.mp4"), ExportProgress::completed("/b.mp4"));
    EXPECT_NE(ExportProgress::failed("x"), ExportProgress::failed("y"));
    EXPECT_NE(ExportProgress::processingVoice(0), ExportProgress::idle());
    EXPECT_NE(ExportProgress::cancelled(), ExportProgress::idle());
}

TEST(ExportProgress, StatusFollowsTheInstalledLanguageAndKeepsEnglishForMissingKeys) {
    CatalogScope french({AppLanguage::french,
                         {{"export.progress.processing", "Traitement des images… (%d/%d)"},
                          {"export.progress.failed", "Échec : %@"}}});
    EXPECT_EQ(ExportProgress::processing(3, 9).statusText(), "Traitement des images… (3/9)");
    EXPECT_EQ(ExportProgress::failed("disque plein").statusText(), "Échec : disque plein");
    EXPECT_EQ(ExportProgress::finalizing().statusText(), "Finalizing...");
}

TEST(ExportStatistics, EstimatesTheTimeLeftFromTheRateSoFar) {
    const auto start = std::chrono::system_clock::time_point{} + 1000s;
    const struct { int64_t total, processed; std::chrono::milliseconds elapsed; std::optional<double> left; } cases[] = {
        {100, 25, 5000ms, 15.0},
        {100, 100, 5000ms, 0.0},
        {100, 0, 5000ms, std::nullopt},
        {100, 25, 0ms, std::nullopt},
        {100, 25, -10ms, std::nullopt},   // a clock that stepped back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processed << " of " << c.total << " after " << c.elapsed.count() << " ms");
        const ExportStatistics statistics{c.total, c.processed, start, start + c.elapsed};
        const auto left = statistics.estimatedRemainingTime();
        ASSERT_EQ(left.has_value(), c.left.has_value());
        if (left) {
            EXPECT_DOUBLE_EQ(*left, *c.left);
        }
    }
}

TEST(ExportEngineError, DescriptionsOfEveryReason) {
    using Reason = ExportEngineError::Reason;
    const struct { ExportEngineError error; const char* text; } cases[] = {
        {ExportEngineError::writerStartFailed(std::string("The disk is full")),
         "Failed to start writing video: The disk is full"},
        {ExportEngineError::writerStartFailed(std::nullopt), "Failed to start writing video"},
        {ExportEngineError(Reason::alreadyExporting), "An export is already in progress"},
        {ExportEngineError(Reason::noVideoTrack), "No video track found in the file"},
        {ExportEngineError(Reason::readerStartFailed), "Failed to start reading video"},
        {ExportEngineError(Reason::writerFailed), "Failed to write video"},
        {ExportEngineError(Reason::cancelled), "Export was cancelled"},
        {ExportEngineError(Reason::sourceDestinationConflict),
         "Choose a different export location. The destination is one of this project's source files."},
        {ExportEngineError(Reason::noFrames),
         "The selected range contains no readable video frames. Check the source video and trim range."},
        {ExportEngineError(Reason::renderFailed),
         "A required video frame could not be rendered. Try a smaller output size."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_EQ(c.error.userDescription(), c.text);
    }
}

TEST(ExportEngineError, WriterStartFailureCarriesTheInnerErrorsOwnWords) {
    const VorlaneError inner("The encoder is not available", "avcodec_open2: -22");
    EXPECT_EQ(ExportEngineError::writerStartFailed(inner).errorDescription(),
              "Failed to start writing video: The encoder is not available");
    EXPECT_EQ(ExportEngineError::writerStartFailed(std::runtime_error("no space")).errorDescription(),
              "Failed to start writing video: no space");
}

TEST(ExportEngineError, LooksTextsUpWhenAskedAndKeepsFixedTextsInEveryLanguage) {
    const ExportEngineError cancelled(ExportEngineError::Reason::cancelled);
    const ExportEngineError noFrames(ExportEngineError::Reason::noFrames);
    CatalogScope german({AppLanguage::german,
                         {{"export.error.cancelled", "Der Export wurde abgebrochen"},
                          {"export.error.write_video_start_failed", "Video konnte nicht geschrieben werden: %@"}}});
    EXPECT_EQ(cancelled.errorDescription(), "Der Export wurde abgebrochen");
    EXPECT_EQ(ExportEngineError::writerStartFailed(std::string("x")).errorDescription(),
              "Video konnte nicht geschrieben werden: x");
    // Missing from the table: the English default.
    EXPECT_EQ(ExportEngineError(ExportEngineError::Reason::writerFailed).errorDescription(), "Failed to write video");
    EXPECT_EQ(noFrames.errorDescription(),
              "The selected range contains no readable video frames. Check the source video and trim range.");
}
