// The preview pane on the UI thread: the work of one presented frame during 1080p playback at
// 60 fps (the frame scaled to the canvas, the playhead and labels moved, the pane painted), and
// the paint of each canvas editor with 50 boxes.

#include "BenchVideos.h"
#include "DesignSystem/DesignTheme.h"
#include "Render/Preview/PreviewEngine.h"
#include "ViewModels/Preview/PreviewPaneSource.h"
#include "Views/Preview/CameraOverlayEditor.h"
#include "Views/Preview/PreviewTransportBar.h"
#include "Views/Preview/PreviewView.h"
#include "Views/Preview/RegionOverlayEditor.h"
#include "Views/Preview/SplitDividerEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace vorlane;

namespace {

std::vector<Rect> fiftyBoxes() {
    std::vector<Rect> boxes;
    for (int i = 0; i < 50; ++i) boxes.push_back({{0.02 * (i % 10) * 4.5, 0.18 * (i / 10)}, {0.08, 0.12}});
    return boxes;
}

// One presented playback frame as the UI thread handles it: the engine's new-frame signal (the
// picture, which the engine composed at the pane's drawn size, taken as it is; the pane's layers chosen, with the boxes' transform
// evaluated at the playhead), the playhead moved (labels, slider), and the pane painted.
void BM_PlaybackFrameOnTheUiThread(benchmark::State& state) {
    const std::filesystem::path video = bench::testVideo("h264", "-c:v libx264 -preset veryfast", "1920x1080", 60, 2);
    if (video.empty()) {
        state.SkipWithError("ffmpeg could not make the video");
        return;
    }
    MediaAsset media;
    media.videoRelativePath = "video.mp4";
    media.mouseDataRelativePath = "video.mouse.json";
    media.videoURL = video;
    media.mouseDataURL = video.parent_path() / "none.mouse.json";
    media.pixelSize = Size{1920, 1080};
    media.frameRate = 60;
    media.duration = 2;
    const VorlaneProject project = VorlaneProject::make("Bench", media, CaptureMeta::forImportedVideo(media.pixelSize),
                                                        Timeline({}, 2), RenderSettings{});
    PreviewEngine::Options options;
    options.tickAutomatically = false;
    PreviewEngine engine(std::move(options));
    engine.setup(project);
    QElapsedTimer waited;
    waited.start();
    while ((engine.isLoading() || engine.currentFrame().empty()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (engine.currentFrame().empty()) {
        state.SkipWithError("the preview showed no frame");
        return;
    }
    PreviewPaneSource frames(engine);
    PreviewView pane(frames, PreviewView::Actions{});
    pane.resize(1280, 720 + PreviewTransportBar::kHeight);
    pane.setRegionBoxes(fiftyBoxes());
    pane.setPlaying(true);
    pane.show();
    QCoreApplication::processEvents();
    // The pane tells the engine the size it draws at; the engine's frames come at that size.
    waited.restart();
    while (engine.currentFrame().width() > 1280 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double t = 0;
    int generation = engine.displayGeneration();
    for (auto _ : state) {
        emit engine.displayGenerationChanged(++generation);
        t += 1.0 / 60;
        pane.setCurrentTime(t);
        pane.repaint();
    }
    state.counters["frame_width"] = engine.currentFrame().width();
    state.SetLabel("target: <= 4 ms a frame (16.7 ms per frame at 60 fps)");
    engine.cleanup();
}
BENCHMARK(BM_PlaybackFrameOnTheUiThread)->Unit(benchmark::kMillisecond);

void paintEditor(benchmark::State& state, QWidget& editor) {
    editor.resize(1280, 720);
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        editor.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("target: <= 1 ms");
}

void BM_RegionEditorPaintFiftyBoxes(benchmark::State& state) {
    RegionOverlayEditor editor;
    editor.setBoxes(fiftyBoxes());
    editor.setTransform(AffineTransform{0.8, 0, 0, 0.8, 0.1, 0.1});
    editor.setSelectedIndex(7);
    paintEditor(state, editor);
}
BENCHMARK(BM_RegionEditorPaintFiftyBoxes)->Unit(benchmark::kMicrosecond);

// A paint during a drag: one box moved since the last paint, so the boxes are drawn afresh.
void BM_RegionEditorPaintFiftyBoxesWhileDragging(benchmark::State& state) {
    RegionOverlayEditor editor;
    std::vector<Rect> boxes = fiftyBoxes();
    editor.setTransform(AffineTransform{0.8, 0, 0, 0.8, 0.1, 0.1});
    editor.setSelectedIndex(7);
    editor.resize(1280, 720);
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        boxes[7].origin.x = 0.3 + 0.001 * (++step % 100);
        editor.setBoxes(boxes);
        image.fill(Qt::transparent);
        editor.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("target: <= 1 ms");
}
BENCHMARK(BM_RegionEditorPaintFiftyBoxesWhileDragging)->Unit(benchmark::kMicrosecond);

void BM_CameraEditorPaint(benchmark::State& state) {
    CameraOverlayEditor editor;
    editor.setSelected(true);
    paintEditor(state, editor);
}
BENCHMARK(BM_CameraEditorPaint)->Unit(benchmark::kMicrosecond);

void BM_SplitEditorPaint(benchmark::State& state) {
    SplitDividerEditor editor;
    WebcamSettings settings;
    settings.layout = WebcamLayout::splitTopBottom;
    settings.splitRatio = 0.62;
    editor.setSettings(settings);
    paintEditor(state, editor);
}
BENCHMARK(BM_SplitEditorPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    DesignTheme::install(application);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
