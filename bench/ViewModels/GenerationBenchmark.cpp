// Smart generation of a one-hour take from the editor, end to end on the program's own executor:
// the recorded input as the open project holds it (read once when the package opened), the cached
// frame analysis, the generators, the camera
// path cache, and the result applied on the main thread. The main thread's longest stall is measured
// by a 1 ms timer that must keep ticking meanwhile.

#include "Project/PackageFixtures.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorViewModel.h"
#include "support/EditorModelAccess.h"
#include "support/OpenedProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

struct HourTake {
    TemporaryFolder temporary;
    TakeSources sources{temporary.path() / "sources"};
    SavedTakePackage saved;
    std::optional<OpenProject> open;

    HourTake() {
        fs::create_directories(temporary.path() / "Projects");
        saved = makeSavedTakePackage(temporary.path() / "Projects", sources, "Hour", 3600);
        std::vector<FrameAnalysis> analysis(3600);
        for (std::size_t i = 0; i < analysis.size(); ++i) {
            analysis[i].time = static_cast<double>(i);
            analysis[i].changeAmount = (i % 7) * 0.01;
        }
        saved.project.frameAnalysisCache = std::move(analysis);
        open = openedProject(saved.project, saved.info.packageURL);
    }
};

void BM_SmartGenerationOfAnHourFromTheEditor(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_viewmodels";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    static HourTake take;
    vorlane::testsupport::RecordingPreview preview;
    vorlane::testsupport::FakeProjectStore projects;
    vorlane::testsupport::FakeDraftStore drafts;
    qint64 longestStall = 0;
    qint64 longestStart = 0;
    // The same timer with nothing to do: what the machine's own scheduling costs (a loaded machine
    // shows stalls here too).
    qint64 idleStall = 0;
    {
        QEventLoop idle;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] { idleStall = std::max(idleStall, sinceTick.restart()); });
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        sinceTick.start();
        ticker.start(1);
        idle.exec();
    }
    for (auto _ : state) {
        EditorViewModel editor(*take.open, std::nullopt,
                               EditorViewModel::Services{preview, projects, drafts, nullptr, {}});
        QEventLoop loop;
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.restart());
        });
        std::optional<GenerationOutcome> outcome;
        sinceTick.start();
        ticker.start(1);
        testsupport::editorModel(editor).runSmartZoomGeneration({TrackType::transform, TrackType::cursor, TrackType::keystroke},
                                              [&](GenerationOutcome o) {
                                                  outcome = o;
                                                  loop.quit();
                                              });
        longestStart = std::max(longestStart, sinceTick.elapsed());
        stall = std::max(stall, sinceTick.restart());
        if (!outcome) loop.exec();
        ticker.stop();
        if (outcome != GenerationOutcome::completed) state.SkipWithError("generation did not complete");
        longestStall = std::max(longestStall, stall);
        drafts.writes.clear();
    }
    state.counters["main_thread_longest_stall_ms"] = static_cast<double>(longestStall);
    state.counters["start_on_main_thread_ms"] = static_cast<double>(longestStart);
    state.counters["idle_timer_stall_ms"] = static_cast<double>(idleStall);
    state.SetLabel("target: < 2 s end to end on 8 cores; main_thread_longest_stall_ms <= 16 ms");
}
BENCHMARK(BM_SmartGenerationOfAnHourFromTheEditor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
