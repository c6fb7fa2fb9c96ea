// Opening and checking the package of a one-hour take, the recovery draft the editor writes half a
// second after each edit, and the renderer's pointer path made from the package's event streams.

#include "Platform/AtomicFile.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Render/MouseDataConverter.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <thread>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// One package of a synthetic one-hour take (pointer at 120 Hz), made once for every benchmark here.
struct OneHourPackage {
    TemporaryFolder folder;
    fs::path package;
    VorlaneProject project;

    OneHourPackage() {
        const fs::path video = folder.path() / "screen.mp4";
        std::ofstream(video) << "screen video stand-in";
        const SyntheticTakeOptions options{.durationSeconds = 3600};
        const MouseRecording take = makeSyntheticTake(options);
        TakePackageRequest request;
        request.name = "Hour";
        request.videoURL = video;
        request.mouseRecording = &take;
        request.captureMeta = syntheticCaptureMeta(options);
        request.parentFolder = folder.path();
        request.recordingStartDate = std::chrono::system_clock::now();
        const PackageInfo info = PackageManager::shared().createPackageV4(request);
        package = info.packageURL;

        MediaAsset media;
        media.videoRelativePath = info.videoRelativePath;
        media.mouseDataRelativePath = info.mouseDataRelativePath;
        media.pixelSize = {2880, 1800};
        media.frameRate = 60;
        media.duration = 3600;
        media.resolveURLs(package);
        project = VorlaneProject::make("Hour", media, request.captureMeta, Timeline({}, 3600),
                                       RenderSettings::newProject());
        project.interop = info.interop;
        writeFileAtomically(package / "project.json", project.encodeToJSON());
    }

    double streamMegabytes() const {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(package / "recording"))
            if (entry.path().extension() == ".json") bytes += entry.file_size();
        return static_cast<double>(bytes) / 1e6;
    }

    static OneHourPackage& shared() {
        static OneHourPackage instance;
        return instance;
    }
};

// Opening a package the first time: every stream is read and decoded.
void BM_LoadOneHourPackage(benchmark::State& state) {
    auto& fixture = OneHourPackage::shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PackageManager::shared().load(fixture.package));
    }
    state.counters["streamMB"] = fixture.streamMegabytes();
    state.SetLabel("target: < 1 s");
}
BENCHMARK(BM_LoadOneHourPackage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

void BM_ValidateOneHourPackage(benchmark::State& state) {
    auto& fixture = OneHourPackage::shared();
    for (auto _ : state) {
        PackageManager::shared().validate(fixture.project, fixture.package);
    }
    state.SetLabel("target: < 200 ms (first validation: every stream decoded)");
}
BENCHMARK(BM_ValidateOneHourPackage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

// Later validations of the open project, as every recovery draft makes: the take read at opening
// stands for its streams.
void BM_RevalidateOneHourPackage(benchmark::State& state) {
    auto& fixture = OneHourPackage::shared();
    const auto take = RecordedTakeLoader::load(fixture.project);
    for (auto _ : state) PackageManager::shared().validate(fixture.project, fixture.package, take.get());
    state.SetLabel("reference: the draft write below");
}
BENCHMARK(BM_RevalidateOneHourPackage)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// The steady state of an editing session: a draft of the project is already stored and its streams
// were checked once.
void BM_WriteRecoveryDraftOfOneHourTake(benchmark::State& state) {
    auto& fixture = OneHourPackage::shared();
    const auto take = RecordedTakeLoader::load(fixture.project);
    TemporaryFolder recovery;
    const ProjectRecoveryStore store(recovery.path() / "Recovery");
    ProjectRecoveryStore::Draft draft{fixture.project, fixture.package, 1, currentTimestamp()};
    store.write(draft, take.get());
    for (auto _ : state) {
        ++draft.revision;
        store.write(draft, take.get());
    }
    state.SetLabel("target: < 200 ms");
}
BENCHMARK(BM_WriteRecoveryDraftOfOneHourTake)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace

// The renderer's pointer path of a one-hour take at 60 frames per second: the streams read from the
// package, resampled once per frame and smoothed, Gaussian (no cursor track) or spring.
// Converting again, as the preview does after every timeline change, from the take read once.
void BM_InterpolatedMouseDataOfOneHourTake(benchmark::State& state) {
    auto& fixture = OneHourPackage::shared();
    const auto take = RecordedTakeLoader::load(fixture.project);
    const std::optional<SpringCursorConfig> spring =
        state.range(0) ? std::optional(SpringCursorConfig{}) : std::nullopt;
    std::size_t samples = 0;
    for (auto _ : state) {
        const RenderMouseData data =
            MouseDataConverter::convertWithInterpolation(*take, fixture.project.timeline, 60, spring);
        samples = data.positions.size();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.SetLabel(spring ? "spring; target: < 150 ms" : "gaussian; target: < 150 ms");
}
BENCHMARK(BM_InterpolatedMouseDataOfOneHourTake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

// The first conversion of a package: every stream read and decoded, then smoothed.
void BM_FirstInterpolatedMouseDataOfOneHourTake(benchmark::State& state) {
    auto& fixture = OneHourPackage::shared();
    std::size_t samples = 0;
    for (auto _ : state) {
        const auto take = RecordedTakeLoader::load(fixture.package, fixture.project.interop, 3600, 60);
        samples = take->smoothedPath.size();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.SetLabel("gaussian; reference: once per opened project");
}
BENCHMARK(BM_FirstInterpolatedMouseDataOfOneHourTake)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();
