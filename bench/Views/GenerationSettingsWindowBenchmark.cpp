// Building the generation settings window's content with all its controls (six sections, some
// seventy rows), shown and laid out, as the first showWindow() does, over a store in a temporary folder.

#include "Project/Managers/GenerationSettingsManager.h"
#include "ViewModels/Settings/GenerationSettingsViewModel.h"
#include "Views/Settings/GenerationSettingsView.h"
#include "support/TemporaryFolder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

void BM_GenerationSettingsWindowBuild(benchmark::State& state) {
    TemporaryFolder folder;
    GenerationSettingsManager manager(folder.path() / "Vorlane");
    for (auto _ : state) {
        GenerationSettingsView view(std::make_unique<GenerationSettingsViewModel>(manager, GenerationSettingsViewModel::Ports{}));
        view.resize(520, 700);
        view.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.sections().size());
    }
    state.SetLabel("target: <= 100 ms");
}
BENCHMARK(BM_GenerationSettingsWindowBuild)->Unit(benchmark::kMillisecond);

}  // namespace
