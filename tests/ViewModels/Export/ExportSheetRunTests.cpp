#include "ExportSheetFixture.h"

#include "support/FfmpegProgram.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(presenter.completed.empty());
    EXPECT_EQ(presenter.dismissed, 0);
    EXPECT_EQ(fixture.leftInOut(), std::vector<std::string>{}) << "no file and no hidden temporary";

    // The form is back: Cancel now dismisses.
    sheet->cancel();
    EXPECT_EQ(presenter.dismissed, 1);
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
