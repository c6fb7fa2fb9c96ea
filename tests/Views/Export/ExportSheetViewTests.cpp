#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "Project/Managers/PresetManager.h"
#include "ViewModels/Export/ExportSheetFixture.h"
#include "Views/Export/ExportProgressView.h"
#include "Views/Export/ExportSettingsForm.h"
#include "Views/Export/ExportSheetView.h"
#include "support/WidgetApplication.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

QApplication& themedApplication() {
    QApplication& made = widgetApplication();
    static const bool themed = (DesignTheme::install(made), true);
    (void)themed;
    return made;
}

QImage picture(QWidget& widget, const std::string& name) {
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("VORLANE_SCREENSHOT_DIR"))
        image.save(QString::fromStdString(std::string(folder) + "/export-" + name + ".png"));
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `color` inside `area` of `image`.
int pixelsOf(const QImage& image, const QRect& area, const QColor& color, int tolerance = 40) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && near(image.pixelColor(x, y), color, tolerance)) ++count;
    return count;
}

QRect inSheet(QWidget& sheet, QWidget* child) { return QRect(child->mapTo(&sheet, QPoint(0, 0)), child->size()); }

// The ring's colour at `turn` (0…1 clockwise from twelve o'clock), on the middle of its stroke.
QColor ringAt(const QImage& ring, double turn) {
    const double angle = turn * 2 * std::numbers::pi;
    const double radius = (ExportProgressRing::kDiameter - ExportProgressRing::kStroke) / 2;
    const double centre = ExportProgressRing::kDiameter / 2.0;
    return ring.pixelColor(qRound(centre + radius * std::sin(angle)), qRound(centre - radius * std::cos(angle)));
}

// Made before the fixture's engine and movie: the widget tests' application is a QApplication.
struct ThemedApplicationFirst {
    ThemedApplicationFirst() { themedApplication(); }
};

struct SheetFixture : ThemedApplicationFirst, ExportRunFixture {
    PresetManager presets{folder.path() / "presets.json"};
    std::vector<fs::path> completed;
    int dismissed = 0;
    std::vector<QString> asked;   // the proposed name and filter of each save dialog
    std::optional<fs::path> answer;

    explicit SheetFixture(double seconds = 1) : ExportRunFixture(seconds) {}

    std::unique_ptr<ExportSheetView> view(VorlaneProject shown) {
        auto sheet = std::make_unique<ExportSheetView>(this->sheet(std::move(shown)), &presets);
        sheet->model().onComplete = [this](const fs::path& file) { completed.push_back(file); };
        sheet->model().onDismiss = [this] { ++dismissed; };
        sheet->setDestinationChooser([this](const QString& name, const QString& filter, const QString& suffix) {
            asked.push_back(name + " | " + filter + " | " + suffix);
            return answer;
        });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return sheet;
    }
};

TEST(ExportSheetView, TheVideoFormAndTheGifFormWithItsWarning) {
    SheetFixture fixture;
    VorlaneProject project = exportSheetProject(40, {1920, 1080}, fixture.project.renderSettings, "Demo");
    auto sheet = fixture.view(project);
    EXPECT_EQ(sheet->width(), ExportSheetView::kWidth);
    EXPECT_EQ(sheet->titleLabel()->text(), "Export Video");
    ExportSettingsForm& form = *sheet->form();
    EXPECT_TRUE(form.videoSections()->isVisible());
    EXPECT_FALSE(form.gifSections()->isVisible());
    EXPECT_EQ(form.outputSizePicker()->count(), 6);
    EXPECT_EQ(form.outputSizePicker()->itemText(5), "Custom");
    EXPECT_EQ(form.frameRatePicker()->count(), 7);
    EXPECT_EQ(form.sizeLine()->text(), "1920 × 1080 pixels");
    EXPECT_FALSE(form.enlargementNote()->isVisible());
    EXPECT_TRUE(sheet->exportButton()->isVisible() && sheet->exportButton()->isEnabled());
    EXPECT_FALSE(sheet->doneButton()->isVisible());
    const QImage video = picture(*sheet, "video-form");
    // The prominent Export button is drawn in the action colour.
    EXPECT_GT(pixelsOf(video, inSheet(*sheet, sheet->exportButton()), DesignColors::studioAction()), 200);

    // GIF: the title follows at once; 40 s of output gives the duration warning in orange.
    QTest::mouseClick(form.formatButton(1), Qt::LeftButton);
    EXPECT_EQ(sheet->titleLabel()->text(), "Export GIF");
    EXPECT_FALSE(form.videoSections()->isVisible());
    EXPECT_TRUE(form.gifSections()->isVisible());
    EXPECT_EQ(form.sizeLine()->text(), "640 × 360 pixels");
    ASSERT_TRUE(form.gifWarning()->isVisible());
    EXPECT_EQ(form.gifWarningText()->text(),
              "Recording exceeds 30s. GIF files for long recordings will be very large (15 MB estimated).");
    const QImage gif = picture(*sheet, "gif-form-warning");
    EXPECT_GT(pixelsOf(gif, inSheet(*sheet, form.gifWarning()), DesignColors::warning(), 60), 30);
}

TEST(ExportSheetView, TypedSizesValidateAndDisableExportUntilFixed) {
    SheetFixture fixture;
    auto sheet = fixture.view(exportSheetProject());
    ExportSettingsForm& form = *sheet->form();
    form.outputSizePicker()->setCurrentIndex(5);
    emit form.outputSizePicker()->activated(5);
    ASSERT_TRUE(form.customWidthField()->isVisible());
    EXPECT_EQ(form.customWidthField()->text(), "1920");

    form.customWidthField()->setFocus();
    form.customWidthField()->selectAll();
    QTest::keyClicks(form.customWidthField(), "1");
    EXPECT_EQ(form.resolutionError()->text(), "Width must be at least 2");
    EXPECT_TRUE(form.resolutionError()->isVisible());
    EXPECT_FALSE(sheet->exportButton()->isEnabled());
    QTest::keyClicks(form.customWidthField(), "x");   // not a whole number: the value stays
    EXPECT_EQ(sheet->model().customWidth(), 1);
    form.customWidthField()->selectAll();
    QTest::keyClicks(form.customWidthField(), "1281");
    EXPECT_EQ(form.customWidthField()->text(), "1281") << "the field keeps what was typed";
    EXPECT_EQ(sheet->model().renderSettings().outputResolution, OutputResolution::custom(1282, 1080));
    EXPECT_TRUE(sheet->exportButton()->isEnabled());
    EXPECT_FALSE(form.resolutionError()->isVisible());
}

TEST(ExportSheetView, TheRingAt42PercentEndsAt42PercentOfTheTurn) {
    SheetFixture fixture;
    AppearanceState::instance().setReduceMotion(true);   // no animation: the arc is drawn where it ends
    auto model = fixture.sheet(fixture.project);
    ExportProgressView progress(*model);
    progress.resize(ExportSheetView::kWidth, 260);
    progress.show();
    const auto start = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
    model->receiveProgress(ExportProgress::processing(40, 100), ExportStatistics{100, 40, start, start + std::chrono::seconds(2)});
    EXPECT_EQ(progress.ring()->percent(), 42);
    EXPECT_DOUBLE_EQ(progress.ring()->fraction(), 0.42);
    EXPECT_EQ(progress.statusLabel()->text(), "Processing frames... (40/100)");
    EXPECT_EQ(progress.statusLabel()->accessibleName(), "Export status: Processing frames... (40/100)");
    EXPECT_EQ(progress.framesPerSecondLabel()->text(), "Processing: 20.0 fps");
    EXPECT_EQ(progress.remainingLabel()->text(), "Remaining: 3s");
    picture(progress, "progress-42");
    const QImage ring = picture(*progress.ring(), "ring-42");
    const QColor accent = DesignColors::studioAccent();
    for (double turn : {0.02, 0.1, 0.25, 0.4}) EXPECT_TRUE(near(ringAt(ring, turn), accent)) << turn;
    for (double turn : {0.45, 0.6, 0.75, 0.9}) EXPECT_FALSE(near(ringAt(ring, turn), accent)) << turn;
    AppearanceState::instance().setReduceMotion(false);
}

TEST(ExportSheetView, ARunShowsProgressRefusesEscapeAndEndsCompletedWithDone) {
    SheetFixture fixture;
    AppearanceState::instance().setReduceMotion(true);
    auto sheet = fixture.view(fixture.project);
    fixture.answer = fixture.out / "My clip";
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    ASSERT_EQ(fixture.asked.size(), 1u);
    EXPECT_EQ(fixture.asked[0], "Run.mp4 | MPEG-4 movie (*.mp4) | mp4");
    EXPECT_TRUE(sheet->progressView()->isVisible());
    EXPECT_FALSE(sheet->form()->isVisible());
    EXPECT_FALSE(sheet->closeButton()->isEnabled());
    EXPECT_FALSE(sheet->exportButton()->isVisible());
    EXPECT_TRUE(sheet->cancelButton()->isVisible());
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    sheet->close();
    EXPECT_TRUE(sheet->isVisible()) << "neither Escape nor closing ends a running export";

    ASSERT_TRUE(runEventsUntil([&] { return !fixture.completed.empty() || !sheet->model().isExporting(); }));
    const fs::path file = fixture.out / "My clip.mp4";
    ASSERT_EQ(fixture.completed, std::vector{file}) << sheet->model().exportErrorMessage();
    EXPECT_TRUE(sheet->doneButton()->isVisible());
    EXPECT_FALSE(sheet->cancelButton()->isVisible()) << "a finished file is not offered for cancelling";
    EXPECT_EQ(sheet->progressView()->ring()->percent(), 100);
    EXPECT_EQ(sheet->progressView()->statusLabel()->text(), "Completed");
    const QImage done = picture(*sheet, "completed");
    const QImage ring = picture(*sheet->progressView()->ring(), "ring-completed");
    for (double turn : {0.1, 0.5, 0.9}) EXPECT_TRUE(near(ringAt(ring, turn), DesignColors::studioAccent())) << turn;
    EXPECT_GT(pixelsOf(done, inSheet(*sheet, sheet->doneButton()), DesignColors::studioAction()), 200);

    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    EXPECT_EQ(fixture.completed, (std::vector{file, file}));
    EXPECT_EQ(fixture.dismissed, 1);
    AppearanceState::instance().setReduceMotion(false);
}

TEST(ExportSheetView, AFailedRunShowsTheExportErrorAlertOverTheForm) {
    SheetFixture fixture;
    auto sheet = fixture.view(fixture.project);
    fs::create_directories(fixture.out / "taken.mp4");
    fixture.answer = fixture.out / "taken.mp4";
    QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(runEventsUntil([&] { return sheet->errorAlert() != nullptr; }));
    QMessageBox* alert = sheet->errorAlert();
    EXPECT_EQ(alert->windowTitle(), "Export Error");
    EXPECT_TRUE(alert->informativeText().startsWith("Export failed: ")) << alert->informativeText().toStdString();
    EXPECT_TRUE(sheet->form()->isVisible());
    EXPECT_TRUE(sheet->exportButton()->isVisible());
    picture(*alert, "error-alert");
    alert->buttons().constFirst()->click();
    EXPECT_TRUE(runEventsUntil([&] { return sheet->errorAlert() == nullptr; }, 2000));
    EXPECT_FALSE(sheet->model().showsErrorAlert());
    EXPECT_TRUE(sheet->isVisible()) << "OK only closes the alert";
    EXPECT_TRUE(fixture.completed.empty());
}

}  // namespace
