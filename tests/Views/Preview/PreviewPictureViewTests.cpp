#include "Render/Preview/PreviewEngine.h"
#include "ViewModels/Preview/PreviewPaneSource.h"
#include "Views/Preview/PreviewPictureView.h"

#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "preview_view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* const application = new QApplication(argc, argv);
    return *application;
}

template <class Done> bool pumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A 16:9 recording made by the ffmpeg program: its first half second is red on the left and blue
// on the right, the rest green, so a probe tells the first frame, its orientation and its place.
VorlaneProject recordingProject(const fs::path& folder) {
    const fs::path video = folder / "recording.mov";
    const std::string made = makeMediaWithFfmpeg(
        video,
        {"-f", "lavfi", "-i",
         "color=c=black:s=160x90:r=30:d=2,format=rgb24,"
         "geq=r='lt(T,0.5)*lt(X,W/2)*255':g='gte(T,0.5)*255':b='lt(T,0.5)*gte(X,W/2)*255'"},
        {"-c:v", "png"});
    EXPECT_EQ(made, "");
    MediaAsset media;
    media.videoRelativePath = "recording.mov";
    media.mouseDataRelativePath = "recording.mouse.json";
    media.videoURL = video;
    media.mouseDataURL = folder / "recording.mouse.json";
    media.pixelSize = Size{160, 90};
    media.frameRate = 30;
    media.duration = 2;
    RenderSettings settings;
    settings.backgroundEnabled = false;
    settings.cornerRadius = 0;
    settings.padding = 0;
    settings.shadowRadius = 0;
    return VorlaneProject::make("Preview", media, CaptureMeta::forImportedVideo(media.pixelSize), Timeline({}, 2),
                                settings);
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

}  // namespace

// The view on the X server: the first frame, aspect-fit and centred on black, at two window shapes.
TEST(PreviewPictureView, ShowsTheFirstFrameAspectFitOnBlack) {
    app();
    TemporaryFolder folder;
    PreviewEngine engine;
    engine.setup(recordingProject(folder.path()));
    ASSERT_TRUE(pumpUntil([&] { return !engine.isLoading() && !engine.showsStandIn(); }));   // the exact frame
    ASSERT_EQ(engine.errorMessage().toStdString(), "");

    PreviewPaneSource frames(engine);
    PreviewPictureView view(&frames);
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // 16:9 in a square: full width, black bands above and below.
    QImage shot = view.grab().toImage();
    const double scale = shot.width() / 400.0;   // device pixels per view pixel
    auto at = [&](double x, double y) { return shot.pixelColor(int(x * scale), int(y * scale)); };
    EXPECT_TRUE(near(at(100, 200), Qt::red)) << at(100, 200).name().toStdString();
    EXPECT_TRUE(near(at(300, 200), Qt::blue)) << at(300, 200).name().toStdString();
    for (const double y : {10.0, 80.0, 320.0, 390.0}) EXPECT_TRUE(near(at(200, y), Qt::black)) << y;
    const QRectF picture = view.pictureRect();
    EXPECT_NEAR(picture.width(), 400, 1);
    EXPECT_NEAR(picture.height(), 225, 1);
    EXPECT_NEAR(picture.top(), 87.5, 1);

    // A wide window: full height, bands left and right; the frame was not asked for again.
    const int generation = engine.displayGeneration();
    view.resize(800, 200);
    ASSERT_TRUE(pumpUntil([&] { return view.width() == 800; }));
    shot = view.grab().toImage();
    EXPECT_TRUE(near(at(400 - 80, 100), Qt::red));
    EXPECT_TRUE(near(at(400 + 80, 100), Qt::blue));
    for (const double x : {20.0, 180.0, 620.0, 780.0}) EXPECT_TRUE(near(at(x, 100), Qt::black)) << x;
    EXPECT_EQ(engine.displayGeneration(), generation);

    // A later frame replaces the picture.
    engine.seek(1.0);
    ASSERT_TRUE(pumpUntil([&] { return engine.displayGeneration() > generation && !engine.showsStandIn(); }));
    shot = view.grab().toImage();
    EXPECT_TRUE(near(at(400, 100), Qt::green));
    engine.cleanup();
}
