// Recorded input of a one-hour take (pointer at 120 Hz, clicks, drags, typing, UI states):
//   writing the five event-stream files          target: < 1.5 s
//   reading them and building the adapter         target: < 0.6 s, peak memory growth < 400 MB
//   the recording clock, uncontended              target: >= 10 M calls/s
//   Catmull-Rom resampling of the pointer path    target: >= 20 M samples/s

#include "Take/Recording/RecordingClock.h"
#include "Models/MousePositionInterpolator.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Project/Managers/EventStreamWriter.h"
#include "support/SyntheticTake.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace vorlane;

namespace {

const SyntheticTakeOptions kHour{3600, 1};

const MouseRecording& hourTake() {
    static const MouseRecording take = makeSyntheticTake(kHour);
    return take;
}

// A value of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
    return 0;
}

// Starts a new peak: the kernel sets the high-water mark back to the current resident size.
void resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct WrittenHour {
    TemporaryFolder package;
    std::filesystem::path recording = package.path() / "recording";
    InteropBlock interop = InteropBlock::forRecording("recording/screen.mov");
    std::uintmax_t bytes = 0;

    WrittenHour() {
        std::filesystem::create_directory(recording);
        write();
    }
    void write() {
        EventStreamWriter::write(hourTake(), recording, syntheticCaptureMeta(kHour),
                                 std::chrono::system_clock::now(), 1'000'000, "0.1.0");
        bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(recording)) bytes += entry.file_size();
    }
};

void BM_WriteEventStreamsOfAnHour(benchmark::State& state) {
    WrittenHour files;
    for (auto _ : state) files.write();
    state.counters["MB"] = static_cast<double>(files.bytes) / 1e6;
    state.counters["moves"] = static_cast<double>(hourTake().positions.size());
    state.SetLabel("target: < 1.5 s");
}

void BM_LoadEventStreamsOfAnHour(benchmark::State& state) {
    const WrittenHour files;
    double peakGrowth = 0;
    std::size_t drags = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = statusMiB("VmRSS");
        // The whole recorded take as an opened project reads it: streams, UI states and the smoothed path.
        auto take = RecordedTakeLoader::load(files.package.path(), files.interop, 3600, 60);
        peakGrowth = std::max(peakGrowth, statusMiB("VmHWM") - before);
        drags = take->hasRecordedInput() ? take->streams->dragEvents().size() : 0;
        benchmark::DoNotOptimize(take);
    }
    state.counters["MB"] = static_cast<double>(files.bytes) / 1e6;
    state.counters["peak_rss_growth_MiB"] = peakGrowth;
    state.counters["drags"] = static_cast<double>(drags);
    state.SetLabel("target: < 0.6 s, peak RSS growth < 400 MB");
}

void BM_RecordingClockUncontended(benchmark::State& state) {
    RecordingClock clock;
    constexpr int64_t kSecond = 1'000'000'000;
    clock.start(HostTime::fromNanoseconds(10 * kSecond));
    for (int i = 0; i < 5; ++i) {   // a take with a few pauses
        clock.pause(HostTime::fromNanoseconds((20 + 10 * i) * kSecond));
        clock.resume(HostTime::fromNanoseconds((22 + 10 * i) * kSecond));
    }
    int64_t host = 10 * kSecond;
    for (auto _ : state) {
        host += 8'333'333;   // a 120 Hz source
        benchmark::DoNotOptimize(clock.recordedTimeNs(HostTime::fromNanoseconds(host)));
    }
    state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("target: >= 10 M calls/s");
}

void BM_CatmullRomResampleAnHour(benchmark::State& state) {
    const auto& take = hourTake();
    std::vector<RenderMousePosition> raw;
    raw.reserve(take.positions.size());
    for (const auto& p : take.positions)
        raw.push_back({p.timestamp, {p.x / kHour.capturePoints.width, p.y / kHour.capturePoints.height}, 0});
    const double frameDuration = 1.0 / static_cast<double>(state.range(0));
    std::size_t produced = 0;
    for (auto _ : state) {
        auto path = MousePositionInterpolator::catmullRomResample(raw, frameDuration, 0.2);
        produced += path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
    state.SetLabel("target: >= 20 M samples/s");
}

}  // namespace

// Medians of several runs. For the files, real time is the figure; their CPU column is the whole
// process's, worker threads included.
BENCHMARK(BM_WriteEventStreamsOfAnHour)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_LoadEventStreamsOfAnHour)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_RecordingClockUncontended)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CatmullRomResampleAnHour)->Arg(60)->Arg(120)->Arg(240)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
