// The editor model on a 30-minute take (and, for the main thread's share, a one-hour take): a continuous camera path sampled at 60 Hz (108,000
// transforms) and 2,000 other segments. Undo snapshots, binding edits, drafts and the camera path
// cache, each timed on the path the editor really takes (fake preview and stores that do nothing).

#include "Platform/AtomicFile.h"
#include "ViewModels/EditorFakes.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <new>

using namespace vorlane;
using namespace vorlane::testsupport;

// Live heap bytes, for the memory figure of the undo history.
namespace {
std::atomic<long long> g_liveBytes{0};
}

void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}
void operator delete(void* block) noexcept {
    if (!block) return;
    g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

constexpr double kTakeSeconds = 30 * 60;

// A take of `takeSeconds` with its camera path, 500 segments on each of four tracks and 500 cuts.
VorlaneProject projectOfTake(double takeSeconds, int manualZooms = 0) {
    std::vector<TimedTransform> path;
    path.reserve(static_cast<std::size_t>(takeSeconds * 60) + 1);
    for (int i = 0; i <= takeSeconds * 60; ++i)
        path.push_back({i / 60.0, TransformValue{1.5 + 0.3 * std::sin(i / 600.0), {0.5 + 0.1 * std::cos(i / 900.0), 0.5}}});
    CameraTrack camera{Uuid::random(), "Zoom", true, {}};
    if (manualZooms == 0) {
        camera.segments.push_back({Uuid::random(), 0, takeSeconds, CameraSegmentKind::continuous(std::move(path))});
    } else {
        const double spacing = takeSeconds / manualZooms;
        for (int i = 0; i < manualZooms; ++i)
            camera.segments.push_back({Uuid::random(), i * spacing, i * spacing + spacing * 0.6,
                                       CameraSegmentKind::manual({2, {0.3, 0.4}}, {1.6, {0.6, 0.5}})});
    }
    CursorTrackV2 cursor = CursorTrackV2::makeDefault();
    KeystrokeTrackV2 keys{Uuid::random(), "Keystroke", true, {}};
    RegionTrack masks = RegionTrack::make(Uuid::random(), TrackType::mask);
    std::vector<CutSegment> cuts;
    for (int i = 0; i < 500; ++i) {
        const double t = i * (takeSeconds / 500);
        cursor.segments.push_back({Uuid::random(), t, t + 1});
        keys.segments.push_back({Uuid::random(), t + 1, t + 2, "\u2318S", {0.5, 0.95}, 0.15, 0.3});
        masks.segments.push_back({Uuid::random(), t, t + 2, {{{0.1, 0.1}, {0.2, 0.2}}}, RegionStyle::blur, 0.7});
        cuts.push_back({Uuid::random(), t + 2.5, t + 3, CutReason::pause});
    }
    Timeline timeline({AnySegmentTrack::camera(std::move(camera)), AnySegmentTrack::cursor(std::move(cursor)),
                       AnySegmentTrack::keystroke(std::move(keys)), AnySegmentTrack::mask(std::move(masks)),
                       AnySegmentTrack::cuts(CutTrack::make(std::move(cuts)))},
                      takeSeconds);
    VorlaneProject project = sampleProject(std::move(timeline));
    project.media.duration = takeSeconds;
    return project;
}

VorlaneProject thirtyMinuteProject(int manualZooms = 0) { return projectOfTake(kTakeSeconds, manualZooms); }

void BM_SnapshotPush(benchmark::State& state) {
    EditorHarness editor(thirtyMinuteProject());
    for (auto _ : state) editor->saveUndoSnapshot();
    state.SetLabel("target: < 1 ms");
}
BENCHMARK(BM_SnapshotPush)->Unit(benchmark::kMicrosecond);

void BM_UndoThenRedo(benchmark::State& state) {
    EditorHarness editor(thirtyMinuteProject());
    const Uuid cursor = editor->project().timeline.cursorTrackV2()->segments[10].id;
    editor->updateSegmentTimeRange(cursor, 40, 40.5);
    for (auto _ : state) {
        editor->undo();
        editor->redo();
    }
    state.SetLabel("target: < 1 ms each (the figure is one undo plus one redo)");
}
BENCHMARK(BM_UndoThenRedo)->Unit(benchmark::kMicrosecond);

// A slider in the inspector: equality test, the burst rule, the change hooks and the preview call.
void BM_BindingEdit(benchmark::State& state) {
    EditorHarness editor(thirtyMinuteProject());
    RenderSettings settings = editor->project().renderSettings;
    for (auto _ : state) {
        settings.padding = settings.padding == 40 ? 41 : 40;
        editor->setRenderSettings(settings);
    }
    state.SetLabel("target: < 2 ms on the main thread");
}
BENCHMARK(BM_BindingEdit)->Unit(benchmark::kMicrosecond);

// A timeline written back through its binding with one small track changed (a trim handle or the
// inspector): the equality test walks the camera path only when the tracks are not shared.
void BM_TimelineBindingEdit(benchmark::State& state) {
    EditorHarness editor(thirtyMinuteProject());
    Timeline timeline = editor->project().timeline;
    const std::size_t keys = *timeline.indexOfFirstTrack(TrackType::keystroke);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        timeline.editTrack(keys, [&](AnySegmentTrack& track) { track.keystroke()->segments[0].displayText = flip ? "A" : "B"; });
        editor->setTimeline(timeline);
    }
    state.SetLabel("target: < 2 ms on the main thread");
}
BENCHMARK(BM_TimelineBindingEdit)->Unit(benchmark::kMicrosecond);

// 100 edits that each change one track: what the history holds beside the open project. The camera
// paths' spring cache, which the first edit would fill, is filled before counting: it is no snapshot.
void BM_HundredSnapshotsMemory(benchmark::State& state) {
    double ratio = 0;
    for (auto _ : state) {
        const long long before = g_liveBytes.load();
        auto editor = std::make_unique<EditorHarness>(thirtyMinuteProject());
        const long long oneTimeline = g_liveBytes.load() - before;
        (*editor)->notifySegmentChanged();
        const long long beforeEdits = g_liveBytes.load();
        const auto& cursors = (*editor)->project().timeline.cursorTrackV2()->segments;
        for (int i = 0; i < 100; ++i) {
            const Uuid id = cursors[static_cast<std::size_t>(i)].id;
            const double start = (*editor)->segmentTimeRange(id)->first;
            (*editor)->updateSegmentTimeRange(id, start + 0.1, start + 1.0);
        }
        ratio = static_cast<double>(g_liveBytes.load() - beforeEdits + oneTimeline) / static_cast<double>(oneTimeline);
    }
    state.counters["x_one_timeline"] = ratio;
    state.SetLabel("target: project + 100 snapshots < 2x one timeline");
}
BENCHMARK(BM_HundredSnapshotsMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the draft writer does off the main thread: encode the whole project and write it atomically.
void BM_DraftEncodeAndWrite(benchmark::State& state) {
    TemporaryFolder folder;
    EditorHarness editor(thirtyMinuteProject());
    for (auto _ : state) {
        ProjectRecoveryStore::Draft draft{editor->project(), folder.path() / "Demo.vorlane", 5, currentTimestamp()};
        writeFileAtomically(folder.path() / "draft.json", ProjectRecoveryStore::encode(draft), 0600);
    }
    state.SetLabel("target: < 30 ms (off the main thread)");
}
BENCHMARK(BM_DraftEncodeAndWrite)->Unit(benchmark::kMillisecond);

// The encoding alone: what the draft writer does before the file is written (and synced to disk).
void BM_DraftEncode(benchmark::State& state) {
    EditorHarness editor(thirtyMinuteProject());
    std::size_t bytes = 0;
    for (auto _ : state) {
        ProjectRecoveryStore::Draft draft{editor->project(), "/tmp/Demo.vorlane", 5, currentTimestamp()};
        bytes = ProjectRecoveryStore::encode(draft).size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetLabel("the encoding's share of the 30 ms above");
}
BENCHMARK(BM_DraftEncode)->Unit(benchmark::kMillisecond);

// What the main thread pays for a draft: copying the project into it.
void BM_DraftRequestOnMainThread(benchmark::State& state) {
    EditorHarness editor(thirtyMinuteProject());
    for (auto _ : state) editor->writeRecoveryDraft();
    state.SetLabel("target: < 2 ms on the main thread");
}
BENCHMARK(BM_DraftRequestOnMainThread)->Unit(benchmark::kMicrosecond);

void BM_SpringCacheFill300ManualZooms(benchmark::State& state) {
    EditorHarness editor(thirtyMinuteProject(300));
    for (auto _ : state) editor->notifySegmentChanged();
    state.SetLabel("target: < 30 ms");
}
BENCHMARK(BM_SpringCacheFill300ManualZooms)->Unit(benchmark::kMillisecond);

// ---- the main thread's share on a one-hour take ----------------------------------------------------

// Saving as the program does it: the project store's file work and the draft's removal run on
// workers, so on the main thread a save is the project's copy and the hand-over of both.
struct HandOverProjectStore : EditorProjectStore {
    std::vector<std::function<void()>> pending;   // what the worker would answer, run after timing
    void save(VorlaneProject project, std::optional<std::filesystem::path> url,
              std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) override {
        pending.push_back([project = std::move(project), url, done = std::move(done)] { done(url, nullptr); });
    }
};
struct HandOverDraftStore : EditorDraftStore {
    std::vector<std::function<void()>> pending;
    int64_t latestRevision(const Uuid&) override { return 0; }
    void write(ProjectRecoveryStore::Draft draft, std::function<void(std::exception_ptr)> done) override {
        pending.push_back([draft = std::move(draft), done = std::move(done)] { done(nullptr); });
    }
    void discard(const Uuid&, std::function<void(std::exception_ptr)> done) override {
        pending.push_back([done = std::move(done)] { done(nullptr); });
    }
};

constexpr double kHourSeconds = 60 * 60;

struct HourEditor {
    RecordingPreview preview;
    VirtualScheduler scheduler;
    HandOverProjectStore projects;
    HandOverDraftStore drafts;
    DeferredExecutor executor;
    EditorModel model;
    HourEditor()
        : model(OpenProject::withoutRecordedInput(projectOfTake(kHourSeconds), std::filesystem::path("/tmp/Demo.vorlane")),
                std::nullopt, EditorPorts{preview, scheduler, projects, drafts, nullptr, {}, &executor}) {}
    // What the workers answer, on the main thread once they are done; not part of the figure.
    void answer() {
        while (!projects.pending.empty() || !drafts.pending.empty() || !executor.works.empty() ||
               !executor.mainQueue.empty()) {
            executor.finishAll();
            auto jobs = std::move(projects.pending);
            projects.pending.clear();
            for (auto& d : drafts.pending) jobs.push_back(std::move(d));
            drafts.pending.clear();
            for (auto& job : jobs) job();
        }
    }
};

// A segment moved on the timeline: the undo snapshot, the change, its hooks and the preview call.
void BM_HourTakeEditOnMainThread(benchmark::State& state) {
    HourEditor editor;
    const Uuid cursor = editor.model.project().timeline.cursorTrackV2()->segments[10].id;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        editor.model.updateSegmentTimeRange(cursor, flip ? 80 : 80.5, flip ? 80.5 : 81);
    }
    state.SetLabel("target: <= 16 ms on the main thread (1-hour take)");
}
BENCHMARK(BM_HourTakeEditOnMainThread)->Unit(benchmark::kMillisecond);

void BM_HourTakeDraftWriteOnMainThread(benchmark::State& state) {
    HourEditor editor;
    for (auto _ : state) {
        editor.model.writeRecoveryDraft();
        state.PauseTiming();
        editor.answer();
        state.ResumeTiming();
    }
    state.SetLabel("target: <= 16 ms on the main thread (1-hour take)");
}
BENCHMARK(BM_HourTakeDraftWriteOnMainThread)->Unit(benchmark::kMillisecond);

// The save and, when the file is written, the draft's removal handed to the draft writer (the
// main thread no longer waits for it).
void BM_HourTakeSaveOnMainThread(benchmark::State& state) {
    HourEditor editor;
    for (auto _ : state) {
        editor.model.saveProject();
        auto written = std::move(editor.projects.pending);   // the store's answer: the file is written
        editor.projects.pending.clear();
        for (auto& answer : written) answer();
        state.PauseTiming();
        editor.answer();
        state.ResumeTiming();
    }
    state.SetLabel("target: <= 16 ms on the main thread (1-hour take)");
}
BENCHMARK(BM_HourTakeSaveOnMainThread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
