#include "ExportSheetFixture.h"

#include "support/FfmpegProgram.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

// What the presenter was told.
struct PresenterCalls {
    std::vector<fs::path> completed;
    int dismissed = 0;

    void attach(ExportSheetViewModel& sheet) {
        sheet.onComplete = [this](const fs::path& file) { completed.push_back(file); };
        sheet.onDismiss = [this] { ++dismissed; };
    }
};

TEST(ExportSheetRun, ASuccessfulRunHandsTheFileOnOnceAndDoneHandsItOnAgain) {
    ExportRunFixture fixture;
    auto sheet = fixture.sheet(fixture.project);
    PresenterCalls presenter;
    presenter.attach(*sheet);
    sheet->updateSettings([](RenderSettings& settings) { settings.quality = ExportQuality::low; });
    int progressUpdates = 0;
    QObject::connect(sheet.get(), &ExportSheetViewModel::progressChanged, [&] { ++progressUpdates; });

    sheet->startExport(fixture.out / "clip");
    EXPECT_TRUE(sheet->isExporting());
    EXPECT_FALSE(sheet->canDismiss());
    ASSERT_TRUE(runEventsUntil([&] { return !presenter.completed.empty() || sheet->showsErrorAlert(); }));
    ASSERT_FALSE(sheet->showsErrorAlert()) << sheet->exportErrorMessage();

    const fs::path file = fixture.out / "clip.mp4";
    EXPECT_EQ(presenter.completed, std::vector{file});
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(sheet->isExporting()) << "the progress stays up with a full ring";
    EXPECT_TRUE(sheet->isCompleted());
    EXPECT_DOUBLE_EQ(sheet->progressFraction(), 1.0);
    EXPECT_EQ(sheet->progress().percentComplete(), 100);
    EXPECT_GE(progressUpdates, 2);
    EXPECT_EQ(sheet->project().renderSettings.quality, ExportQuality::medium) << "the project keeps its settings";

    // A finished file is never reported as cancelled: Cancel does nothing now.
    sheet->cancel();
    runEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(sheet->isCompleted());
    EXPECT_FALSE(sheet->isCancelling());
    EXPECT_EQ(presenter.dismissed, 0);

    sheet->done();
    EXPECT_EQ(presenter.completed, (std::vector{file, file}));
    EXPECT_EQ(presenter.dismissed, 1);
    EXPECT_EQ(ffprobeJson(file, "-show_streams")["streams"][0]["codec_name"], "h264");
}

TEST(ExportSheetRun, CancelShowsItsStatusThenTheFormWithoutAnAlertOrAFile) {
    ExportRunFixture fixture(2);
    auto sheet = fixture.sheet(fixture.project);
    PresenterCalls presenter;
    presenter.attach(*sheet);
    sheet->startExport(fixture.out / "cancelled.mp4");
    sheet->cancel();
    EXPECT_TRUE(sheet->isCancelling());
    EXPECT_EQ(sheet->statusText(), "Cancelling and cleaning up\u2026");
    EXPECT_EQ(sheet->statusAccessibleText().rfind("Export status: ", 0), 0u);
    sheet->cancel();   // the greyed-out button: nothing more

    ASSERT_TRUE(runEventsUntil([&] { return !sheet->isExporting(); }));
    EXPECT_FALSE(sheet->isCancelling());
    EXPECT_FALSE(sheet->showsErrorAlert());
    EXPECT_EQ(sheet->statusText(), "Cancelled");
    EXPECT_TRUE(presenter.completed.empty());
    EXPECT_EQ(presenter.dismissed, 0);
    EXPECT_EQ(fixture.leftInOut(), std::vector<std::string>{}) << "no file and no hidden temporary";

    // The form is back: Cancel now dismisses.
    sheet->cancel();
    EXPECT_EQ(presenter.dismissed, 1);
}

// A run stopped by anyone else's request (the editor, not this sheet's button) is still a cancel,
// never an "Export failed" alert.
TEST(ExportSheetRun, ARunCancelledElsewhereEndsAsCancelledNotAsAnError) {
    ExportRunFixture fixture(2);
    auto sheet = fixture.sheet(fixture.project);
    sheet->startExport(fixture.out / "stopped.mp4");
    fixture.engine.cancel();
    ASSERT_TRUE(runEventsUntil([&] { return !sheet->isExporting(); }));
    EXPECT_FALSE(sheet->showsErrorAlert()) << sheet->exportErrorMessage();
    EXPECT_EQ(sheet->exportErrorMessage(), "");
    EXPECT_EQ(sheet->progress(), ExportProgress::cancelled());
    EXPECT_EQ(sheet->progressFraction(), 0);
    EXPECT_FALSE(sheet->isCompleted());
    EXPECT_EQ(fixture.leftInOut(), std::vector<std::string>{}) << "no file and no hidden temporary";
}

TEST(ExportSheetRun, AFailedRunBringsTheFormBackWithTheEnginesErrorAndKeepsTheSettings) {
    ExportRunFixture fixture;
    const fs::path source = fixture.folder.path() / "recording.mov";
    const struct {
        fs::path chosen;
        const char* mentions;
    } cases[] = {
        {fixture.out / "folder.mov", "Export failed: "},     // a folder of that name
        {fixture.folder.path() / "missing" / "x.mov", "Export failed: "},
        {source, "Export failed: Choose a different export location. The destination is one of this project's "
                 "source files."},
    };
    fs::create_directories(fixture.out / "folder.mov");
    RenderSettings chosen = fixture.project.renderSettings;
    chosen.codec = VideoCodec::proRes422;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        auto sheet = fixture.sheet(fixture.project);
        sheet->replaceSettings(chosen);
        sheet->selectFrameRate(std::nullopt);
        sheet->setCustomFPS(25);
        const RenderSettings before = sheet->renderSettings();
        sheet->startExport(c.chosen);
        ASSERT_TRUE(runEventsUntil([&] { return !sheet->isExporting(); }));
        EXPECT_TRUE(sheet->showsErrorAlert());
        EXPECT_EQ(sheet->exportErrorMessage().rfind(c.mentions, 0), 0u) << sheet->exportErrorMessage();
        EXPECT_GT(sheet->exportErrorMessage().size(), std::string("Export failed: ").size());
        EXPECT_EQ(sheet->renderSettings(), before);
        EXPECT_EQ(sheet->customFPS(), 25);
        EXPECT_TRUE(fs::exists(source));
        sheet->dismissErrorAlert();
        EXPECT_FALSE(sheet->showsErrorAlert());
    }
}

// The engine hands on every fifth frame of a GIF; the sheet passes each change of phase on at once
// and the frame reports at most ~30 times a second.
TEST(ExportSheetRun, TheScreenFollowsPhasesAtOnceAndFramesAtMostThirtyTimesASecond) {
    using Clock = std::chrono::steady_clock;
    using Phase = ExportProgress::Phase;
    ExportRunFixture fixture(3);
    auto sheet = fixture.sheet(fixture.project);
    sheet->updateSettings([](RenderSettings& settings) {
        settings.exportFormat = ExportFormat::gif;
        settings.gifSettings.frameRate = 30;   // 90 frames, 18 reports
    });
    std::vector<int64_t> reported;
    std::optional<Clock::time_point> firstFrameReport;
    auto passOn = fixture.engine.onProgressChanged;
    fixture.engine.onProgressChanged = [&] {
        if (fixture.engine.progress().phase() == Phase::processing) {
            reported.push_back(fixture.engine.progress().frame());
            if (!firstFrameReport) firstFrameReport = Clock::now();
        }
        passOn();
    };
    std::vector<Phase> shownPhases;
    std::vector<Clock::time_point> frameUpdates;
    QObject::connect(sheet.get(), &ExportSheetViewModel::progressChanged, [&] {
        const Phase phase = sheet->progress().phase();
        if (shownPhases.empty() || shownPhases.back() != phase) shownPhases.push_back(phase);
        if (phase == Phase::processing) frameUpdates.push_back(Clock::now());
    });
    sheet->startExport(fixture.out / "clip");
    ASSERT_TRUE(runEventsUntil([&] { return sheet->isCompleted() || sheet->showsErrorAlert(); }));
    ASSERT_FALSE(sheet->showsErrorAlert()) << sheet->exportErrorMessage();

    EXPECT_EQ(reported.size(), 18u) << "the engine hands on every report";
    EXPECT_EQ(shownPhases, (std::vector{Phase::preparing, Phase::loadingVideo, Phase::loadingMouseData,
                                        Phase::processing, Phase::finalizing, Phase::completed}));
    ASSERT_FALSE(frameUpdates.empty());
    // Updates within the phase lie at least a thirtieth of a second apart.
    const double spanSeconds = std::chrono::duration<double>(frameUpdates.back() - *firstFrameReport).count();
    EXPECT_LE(static_cast<double>(frameUpdates.size()), spanSeconds * 30 + 1)
        << frameUpdates.size() << " updates in " << spanSeconds << " s for " << reported.size() << " reports";
}

TEST(ExportSheetRun, ASecondExportWhileOneRunsIsTheEnginesAlreadyInProgressAlert) {
    ExportRunFixture fixture(2);
    bool firstEnded = false;
    fixture.engine.exportVideo(fixture.project, fixture.out / "first.mp4", [&](ExportEngine::Result) { firstEnded = true; });
    auto sheet = fixture.sheet(fixture.project);
    sheet->startExport(fixture.out / "second");
    EXPECT_FALSE(sheet->isExporting());
    EXPECT_TRUE(sheet->showsErrorAlert());
    EXPECT_EQ(sheet->exportErrorMessage(), "Export failed: An export is already in progress");
    fixture.engine.cancel();
    ASSERT_TRUE(runEventsUntil([&] { return firstEnded; }));
    EXPECT_FALSE(fs::exists(fixture.out / "second.mp4"));
}

}  // namespace
