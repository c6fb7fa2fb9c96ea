// One progress update of the export sheet as the UI thread pays for it: the view model takes the
// engine's progress and statistics, the progress view sets its ring, status and statistics lines,
// and the widget is painted (ring, percentage, texts), at the sheet's width. Motion is reduced so
// that each update paints its final arc instead of starting an animation.

#include "DesignSystem/Appearance.h"
#include "Project/VorlaneProject.h"
#include "Render/Export/ExportEngine.h"
#include "ViewModels/Export/ExportSheetViewModel.h"
#include "Views/Export/ExportProgressView.h"
#include "Views/Export/ExportSheetView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

void BM_ExportSheetProgressUpdate(benchmark::State& state) {
    AppearanceState::instance().setReduceMotion(true);
    MediaAsset media;
    media.pixelSize = {1920, 1080};
    media.duration = 60;
    VorlaneProject project = VorlaneProject::make("Bench", media, CaptureMeta::forImportedVideo(media.pixelSize),
                                                  Timeline({}, 60), RenderSettings::newProject());
    ExportEngine engine([](std::function<void()> action) { action(); });
    ExportSheetViewModel model(project, engine, nullptr);
    ExportProgressView view(model);
    view.resize(ExportSheetView::kWidth, 260);
    view.show();
    QApplication::processEvents();
    const auto start = std::chrono::system_clock::now();
    int64_t frame = 0;
    constexpr int64_t kTotal = 3600;
    for (auto _ : state) {
        frame = (frame + 10) % kTotal;
        model.receiveProgress(ExportProgress::processing(frame, kTotal),
                              ExportStatistics{kTotal, frame, start, start + std::chrono::milliseconds(10 * frame + 1)});
        view.repaint();
    }
    state.SetLabel("target: <= 4 ms UI time per update");
    AppearanceState::instance().setReduceMotion(false);
}
BENCHMARK(BM_ExportSheetProgressUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
