// Smart generation of a one-hour take from the editor, end to end on the program's own executor:
// the recorded input read from the package, the cached frame analysis, the generators, the camera
// path cache, and the result applied on the main thread. The main thread's longest stall is measured
// by a 1 ms timer that must keep ticking meanwhile. The second benchmark does the same with the
// editor's real preview engine over a short ffmpeg-made screen video, so that the new timeline
// reaches the preview as in the program (the pointer path of the hour is smoothed again for it).

#include "Project/PackageFixtures.h"
#include "ViewModels/EnginePreview.h"
#include "support/FfmpegMovie.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorViewModel.h"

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

    // `playableVideo`: the package's screen video is a real one (two seconds, made by ffmpeg).
    explicit HourTake(bool playableVideo = false) {
        if (playableVideo) makeFfmpegMovie(sources.video, FfmpegMovie{.outputOptions = {"-c:v", "libx264"}});
        fs::create_directories(temporary.path() / "Projects");
        saved = makeSavedTakePackage(temporary.path() / "Projects", sources, "Hour", 3600);
        std::vector<FrameAnalysis> analysis(3600);
        for (std::size_t i = 0; i < analysis.size(); ++i) {
            analysis[i].time = static_cast<double>(i);
            analysis[i].changeAmount = (i % 7) * 0.01;
        }
        saved.project.frameAnalysisCache = std::move(analysis);
    }
};

void generateAnHour(benchmark::State& state, HourTake& take, EditorPreview& preview,
                    const std::function<bool()>& previewReady) {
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
        EditorViewModel editor(take.saved.project, take.saved.info.packageURL, std::nullopt,
                               EditorViewModel::Services{preview, projects, drafts, nullptr, {}});
        if (previewReady) {
            state.PauseTiming();   // the preview's loading is not the generation's
            bool ready = false;
            editor.setup(false, [&] { ready = true; });
            QElapsedTimer waited;
            waited.start();
            while (!ready && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!ready || !previewReady()) {
                state.SkipWithError("the preview did not load");
                return;
            }
            state.ResumeTiming();
        }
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
        editor.model().runSmartZoomGeneration({TrackType::transform, TrackType::cursor, TrackType::keystroke},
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

void makeApplication() {
    static int argc = 1;
    static char name[] = "bench_viewmodels";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

void BM_SmartGenerationOfAnHourFromTheEditor(benchmark::State& state) {
    makeApplication();
    static HourTake take;
    vorlane::testsupport::RecordingPreview preview;
    generateAnHour(state, take, preview, {});
}
BENCHMARK(BM_SmartGenerationOfAnHourFromTheEditor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SmartGenerationOfAnHourWithThePreview(benchmark::State& state) {
    makeApplication();
    static HourTake take(true);
    EnginePreview preview([] {
        PreviewEngine::Options options;
        options.tickAutomatically = false;
        return options;
    }());
    generateAnHour(state, take, preview, [&] { return preview.engine().errorMessage().isEmpty(); });
}
BENCHMARK(BM_SmartGenerationOfAnHourWithThePreview)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
