// The studio's roads to a project, timed as the program takes them: importing a 1 GB video (how
// soon the window shows its progress, and the copy's speed beside cp's), and a finished 10-minute
// take becoming the project the editor opens, stage by stage.

#include "App/State/AppState.h"
#include "App/Studio/StudioContentModel.h"
#include "App/Studio/StudioProjectFlows.h"
#include "Core/Async/BackgroundWork.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "ViewModels/EditorSession.h"
#include "support/FfmpegProgram.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace vorlane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

QCoreApplication& application() {
    if (auto* app = QCoreApplication::instance()) return *app;
    static int argc = 1;
    static char name[] = "bench_project_studio";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

template <class Done> bool spinUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(600)) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

template <class T> T await(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    [](QCoro::Task<T> t, std::optional<T>& out, std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            out = co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        if (!out && !error) error = std::make_exception_ptr(std::runtime_error("no result"));
    }(std::move(task), result, failure);
    spinUntil([&] { return result || failure; });
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The application state of a studio with no take and one 1920 × 1080 display.
struct Studio {
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    EditorSession session;
    std::unique_ptr<AppState> app;
    std::unique_ptr<ProjectManager> projects;
    std::unique_ptr<StudioContentModel> model;
    std::unique_ptr<StudioProjectFlows> flows;

    Studio() {
        application();
        AppState::Services services;
        services.userDefaults = &defaults;
        services.sources.shareableContent = [] {
            ShareableContent content;
            DisplayInfo display;
            display.displayId = 1;
            display.frame = display.pixelFrame = Rect{{0, 0}, {1920, 1080}};
            display.isPrimary = true;
            content.displays = {display};
            return content;
        };
        services.sources.microphone = [](const std::string&) { return std::optional<AudioInputDevice>{}; };
        services.sources.camera = [](const std::string&) { return std::optional<CameraDeviceInfo>{}; };
        services.permissionProbes.screenCapturePreflight = [] { return true; };
        services.permissionProbes.microphoneAccess = [] { return PermissionsManager::MicrophoneAccess::authorized; };
        services.permissionProbes.listenEventPreflight = [] { return true; };
        services.permissionProbes.testEventTap = [] { return true; };
        services.permissionProbes.inputDeviceAccess = [] { return PermissionsManager::DeviceAccess::unknown; };
        services.permissionProbes.accessibilityTrusted = [] { return true; };
        services.editorSession = &session;
        app = std::make_unique<AppState>(std::move(services));
        projects = std::make_unique<ProjectManager>(defaults, PackageManager::shared());
        model = std::make_unique<StudioContentModel>(*app, defaults, StudioContentModel::Flows{});
        flows = std::make_unique<StudioProjectFlows>(
            *app, *projects, PackageManager::shared(), ProjectRecoveryStore(folder.path() / "Recovery", PackageManager::shared()),
            *model, "bench");
        model->setFlows(flows->flows());
    }
};

// A 1 GB QuickTime movie of raw 1080p frames (4:2:2, about 4 MB each), made once.
const fs::path& gigabyteMovie() {
    static TemporaryFolder* const folder = new TemporaryFolder;
    static const fs::path made = [] {
        const fs::path file = folder->path() / "Big.mov";
        const std::string error = testsupport::makeMediaWithFfmpeg(
            file, {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30", "-frames:v", "243"},
            {"-c:v", "rawvideo", "-pix_fmt", "uyvy422"});
        if (!error.empty()) throw std::runtime_error(error);
        return file;
    }();
    return made;
}

void BM_ImportOneGigabyteVideo(benchmark::State& state) {
    const fs::path& movie = gigabyteMovie();
    const double megabytes = static_cast<double>(fs::file_size(movie)) / 1e6;
    double progressMs = 0, importSeconds = 0, cpSeconds = 0;
    for (auto _ : state) {
        Studio studio;
        const fs::path source = studio.folder.path() / "Big.mov";
        const auto cpStart = Clock::now();
        if (std::system(("cp " + testsupport::shellQuoted(movie) + " " + testsupport::shellQuoted(source)).c_str()) != 0)
            state.SkipWithError("cp failed");
        cpSeconds += seconds(Clock::now() - cpStart);
        ::sync();

        const auto start = Clock::now();
        studio.model->openVideo(source);
        spinUntil([&] { return studio.model->mainContent() == StudioContentModel::MainContent::progress; });
        progressMs += 1000 * seconds(Clock::now() - start);
        spinUntil([&] { return !studio.app->isCreatingProject(); });
        importSeconds += seconds(Clock::now() - start);
        if (!studio.app->navigation().currentProject()) state.SkipWithError("the import failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["progress_ms"] = progressMs / n;
    state.counters["import_MBps"] = megabytes / (importSeconds / n);
    state.counters["cp_MBps"] = megabytes / (cpSeconds / n);
    state.SetLabel("target: progress <= 100 ms; import speed beside cp's");
}
BENCHMARK(BM_ImportOneGigabyteVideo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A 10-minute take: its screen video (made once) and a synthetic recording of its input.
struct TenMinuteTake {
    TemporaryFolder folder;
    fs::path video;
    MouseRecording input;
    TenMinuteTake() {
        video = folder.path() / "takes" / "Take 10 min.mp4";
        fs::create_directories(video.parent_path());
        const std::string error = testsupport::makeMediaWithFfmpeg(
            video, {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30:duration=600"},
            {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        if (!error.empty()) throw std::runtime_error(error);
        input = makeSyntheticTake({.durationSeconds = 600});
    }
    static TenMinuteTake& shared() {
        static TenMinuteTake take;
        return take;
    }
};

// The stages the take's flow runs after its stop, each as the flow calls it.
void BM_TenMinuteTakeToEditor(benchmark::State& state) {
    TenMinuteTake& take = TenMinuteTake::shared();
    double meta = 0, package = 0, project = 0, spans = 0, save = 0;
    for (auto _ : state) {
        Studio studio;
        auto t = Clock::now();
        const std::optional<CaptureMeta> captureMeta = await(studio.app->buildCaptureMeta(take.video));
        meta += seconds(Clock::now() - t);

        t = Clock::now();
        TakePackageRequest request;
        request.name = "Take";
        request.take.videoURL = take.video;
        // Borrowed for the call (no owner): the take outlives every iteration, and its copy is no stage of the flow.
        request.take.mouseRecording = std::shared_ptr<const MouseRecording>(std::shared_ptr<const MouseRecording>(), &take.input);
        request.captureMeta = captureMeta.value_or(CaptureMeta{});
        request.parentFolder = studio.folder.path();
        request.take.recordingStartDate = std::chrono::system_clock::now();
        request.appVersion = "bench";
        const PackageInfo info = await(inBackground([request] { return PackageManager::shared().createPackageV4(request); }));
        package += seconds(Clock::now() - t);

        t = Clock::now();
        std::optional<VorlaneProject> made = await(studio.app->createProject(info));
        project += seconds(Clock::now() - t);
        if (!made) {
            state.SkipWithError("no project");
            break;
        }

        t = Clock::now();
        made->timeline.applyRecordingSpans({{RecordingToggle::cursor, {{10, 20}, {300, 320}}}});
        spans += seconds(Clock::now() - t);

        t = Clock::now();
        await(studio.projects->save(*made, info.packageURL));
        save += seconds(Clock::now() - t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["1_meta_ms"] = 1000 * meta / n;
    state.counters["2_package_ms"] = 1000 * package / n;
    state.counters["3_project_ms"] = 1000 * project / n;
    state.counters["4_spans_ms"] = 1000 * spans / n;
    state.counters["5_save_ms"] = 1000 * save / n;
    state.SetLabel("by stage; the sum is stop to editor");
}
BENCHMARK(BM_TenMinuteTakeToEditor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// Its own main: a library the application state links brings a main of its own.
BENCHMARK_MAIN();
