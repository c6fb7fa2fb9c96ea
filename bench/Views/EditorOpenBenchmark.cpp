// Opening a project in the editor: from opening the package of a ten-minute take (its recorded
// input read, once) and making its editor screen until it is interactive (the preview set up with
// its first frame). Target ≤ 1.5 s.

#include "BenchVideos.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Editor/EditorMainView.h"
#include "Views/Editor/EditorSamplePackage.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vorlane;

namespace {

constexpr double kTakeSeconds = 600;

// A ten-minute take's package (a 720p screen video at 30 fps and its recorded input), made once.
struct TenMinuteProject {
    TemporaryFolder folder;
    VorlaneProject project;
    std::filesystem::path package;
    bool ready = false;

    TenMinuteProject() {
        const std::filesystem::path video =
            bench::testVideo("h264-lowrate", "-c:v libx264 -preset ultrafast -crf 38 -g 60", "1280x720", 30, 60, 10);
        if (video.empty()) return;
        auto sample = testsupport::makeEditorSamplePackage(folder.path(), "Ten minutes", video, {1280, 720}, 30,
                                                           kTakeSeconds);
        project = std::move(sample.project);
        package = std::move(sample.package);
        ready = true;
    }
};

void BM_OpenTenMinuteTakeInTheEditor(benchmark::State& state) {
    static TenMinuteProject fixture;
    if (!fixture.ready) {
        state.SkipWithError("the ffmpeg program could not make the video");
        return;
    }
    UserDefaults defaults(fixture.folder.path() / "defaults.conf");
    ProjectManager manager(defaults, PackageManager::shared());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        EditorViewModel::Environment environment{
            manager, ProjectRecoveryStore(fixture.folder.path() / "Recovery", PackageManager::shared()), defaults, nullptr, {}, {}};
        auto viewModel = std::make_unique<EditorViewModel>(PackageManager::shared().open(fixture.package), std::nullopt,
                                                           std::move(environment));
        EditorMainView screen(std::move(viewModel), false, {});
        screen.resize(1280, 820);
        screen.show();   // set-up starts as the screen first shows
        while (screen.viewModel().isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!screen.viewModel().errorMessage().isEmpty()) state.SkipWithError("the editor reported an error");
    }
    state.SetLabel("target: <= 1.5 s");
    state.counters["load"] = bench::loadAverage();
}
BENCHMARK(BM_OpenTenMinuteTakeInTheEditor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
