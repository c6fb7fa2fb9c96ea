// Opening and checking the package of a one-hour take, the recovery draft the editor writes half a
// second after each edit, and the renderer's pointer path made from the package's event streams.

#include "Platform/AtomicFile.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Render/MouseDataConverter.h"
#include "support/PeakMemory.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <thread>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// A saved package of a synthetic one-hour take in `folder`: a stand-in screen video, the take's
// streams and the project a take's package starts with.
struct HourPackage {
    PackageInfo info;
    VorlaneProject project;
};
HourPackage makeHourPackage(const fs::path& folder, const std::string& name, const SyntheticTakeOptions& options) {
    const fs::path video = folder / "screen.mp4";
    std::ofstream(video) << "screen video stand-in";
    TakePackageRequest request;
    request.name = name;
    request.take.videoURL = video;
    request.take.mouseRecording = std::make_shared<const MouseRecording>(makeSyntheticTake(options));
    request.captureMeta = syntheticCaptureMeta(options);
    request.parentFolder = folder;
    request.take.recordingStartDate = std::chrono::system_clock::now();
    HourPackage out;
    out.info = PackageManager::shared().createPackageV4(request);

    MediaAsset media;
    media.videoRelativePath = out.info.videoRelativePath;
    media.mouseDataRelativePath = out.info.mouseDataRelativePath;
    media.pixelSize = {2880, 1800};
    media.frameRate = 60;
    media.duration = options.durationSeconds;
    media.resolveURLs(out.info.packageURL);
    out.project = VorlaneProject::make(name, media, request.captureMeta, Timeline({}, options.durationSeconds),
                                       RenderSettings::newProject());
    out.project.interop = out.info.interop;
    writeFileAtomically(out.info.packageURL / "project.json", out.project.encodeToJSON());
    return out;
}

// One package of a synthetic one-hour take (pointer at 120 Hz), made once for every benchmark here.
struct OneHourPackage {
    TemporaryFolder folder;
    fs::path package;
    VorlaneProject project;

    OneHourPackage() {
        HourPackage made = makeHourPackage(folder.path(), "Hour", {.durationSeconds = 3600});
        package = made.info.packageURL;
        project = std::move(made.project);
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

// Opening it for the editor: the project, its check and its recorded take from one decoding.
void BM_OpenOneHourPackage(benchmark::State& state) {
    auto& fixture = OneHourPackage::shared();
    for (auto _ : state) benchmark::DoNotOptimize(PackageManager::shared().open(fixture.package));
    state.counters["streamMB"] = fixture.streamMegabytes();
    state.SetLabel("target: <= 1 s with its one decoding");
}
BENCHMARK(BM_OpenOneHourPackage)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

// A one-hour take whose UI-state stream is 128 MiB of valid samples (a text area's whole document
// as the element's title, once a second), the other streams small.
struct LargeUIStatePackage {
    TemporaryFolder folder;
    fs::path package;
    double uiStateMegabytes = 0;

    LargeUIStatePackage() {
        const PackageInfo info = makeHourPackage(folder.path(), "Document", {.durationSeconds = 3600, .moveRateHz = 2}).info;
        package = info.packageURL;

        const auto metadata =
            EventStreamLoader::readStream<StrandRecordingMetadata>(package / info.interop->recordingMetadataPath);
        const std::size_t titleBytes = (std::size_t{128} << 20) / 3600 - 420;
        std::string title;
        for (std::size_t i = 0; title.size() < titleBytes; ++i) title += "Paragraph " + std::to_string(i) + " of the draft. ";
        title.resize(titleBytes);
        EventStreamTextBuilder text(3600);
        for (int i = 0; i < 3600; ++i) {
            StrandUIStateEvent state;
            state.processTimeMs = metadata.processTimeStartMs + int64_t(i) * 1000;
            state.unixTimeMs = metadata.unixTimeStartMs + int64_t(i) * 1000;
            state.cursorX = 200 + i % 400;
            state.cursorY = 300;
            state.elementRole = "AXTextArea";
            state.elementTitle = title;
            state.elementAppName = "Text Editor";
            state.elementFrameX = 100;
            state.elementFrameY = 100;
            state.elementFrameW = 800;
            state.elementFrameH = 600;
            state.elementIsClickable = true;
            state.caretX = 120 + i % 300;
            state.caretY = 140;
            state.caretW = 1;
            state.caretH = 16;
            text.append(state);
        }
        const fs::path uiStates = package / *info.interop->streams.uiStates;
        writeFileAtomically(uiStates, std::move(text).finish());
        uiStateMegabytes = static_cast<double>(fs::file_size(uiStates)) / (1 << 20);
    }
};

// The program's open of that package: time, and the rise of the resident high-water mark in a
// process of its own.
void BM_OpenPackageWithLargeUIStateStream(benchmark::State& state) {
    static LargeUIStatePackage fixture;
    for (auto _ : state) benchmark::DoNotOptimize(PackageManager::shared().open(fixture.package));
    const auto peak = fixtures::measurePeakMemory(
        [&] { return PackageManager::shared().open(fixture.package).take->uiStates.size() == 3600; },
        std::uint64_t{4} << 30);
    state.counters["uiStateMiB"] = fixture.uiStateMegabytes;
    state.counters["peakMB"] = peak.succeeded ? static_cast<double>(peak.growthBytes) / 1e6 : -1;
    state.SetLabel("target: < 2 s, peak < 300 MB");
}
BENCHMARK(BM_OpenPackageWithLargeUIStateStream)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(2)->ReportAggregatesOnly();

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
    const ProjectRecoveryStore store(recovery.path() / "Recovery", PackageManager::shared());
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
