// The export soundtrack of ten minutes of two 48 kHz sources as a recording has them: system audio
// in stereo AAC written by the recorders' audio writer, and the microphone narration in mono (WAV),
// with nine cuts, a muted and a quieter segment, read to the end in 4096-frame chunks.
// realtime_x is seconds of kept timeline per second of wall-clock time (the median of three runs);
// the stretcher works on a thread per channel, so the benchmark thread's CPU time alone would
// flatter it; per_cpu_s_x counts the CPU time of every thread.
// Targets: >= 150 x real time at speed 1, >= 20 x at speed 1.5.

#include "AudioBenchFixtures.h"

#include "Platform/Media/SystemAudioWriter.h"
#include "Render/Audio/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

using namespace vorlane;

namespace {

// Stereo: the narration on the left, the same a third of a second later on the right.
const std::filesystem::path& systemAudioAac() {
    static bench::BenchFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder.path() / "system.m4a";
        const std::vector<float> mono = bench::narration();
        const auto lag = static_cast<std::size_t>(bench::kBenchRate / 3);
        SystemAudioWriter writer;
        writer.startWriting(path, 2);
        constexpr std::size_t kChunk = 4096;
        for (std::size_t first = 0; first < mono.size(); first += kChunk) {
            const std::size_t n = std::min(kChunk, mono.size() - first);
            std::vector<float> interleaved(n * 2);
            for (std::size_t i = 0; i < n; ++i) {
                interleaved[i * 2] = mono[first + i];
                interleaved[i * 2 + 1] = first + i >= lag ? mono[first + i - lag] : 0.0f;
            }
            AudioSampleBuffer buffer;
            buffer.format = AudioStreamDescription::interleavedFloat32(static_cast<int>(bench::kBenchRate), 2);
            buffer.frameCount = static_cast<int64_t>(n);
            buffer.presentationTime = MediaTime{static_cast<int64_t>(first), static_cast<int32_t>(bench::kBenchRate)};
            buffer.buffers.push_back({2, std::vector<uint8_t>(interleaved.size() * sizeof(float))});
            std::memcpy(buffer.buffers[0].bytes.data(), interleaved.data(), interleaved.size() * sizeof(float));
            writer.appendSampleBuffer(std::move(buffer));
        }
        if (!writer.stopWriting()) throw std::runtime_error("the system audio was not written");
        return path;
    }();
    return file;
}

void run(benchmark::State& state, double speed, double target) {
    std::vector<TimeRange> kept;
    for (int minute = 0; minute < 10; ++minute) kept.push_back({minute * 60.0 + (minute ? 1.0 : 0.0), (minute + 1) * 60.0});
    double keptSeconds = 0;
    for (const auto& range : kept) keptSeconds += range.length();
    AudioSegment muted, quieter;
    muted.startTime = 100, muted.endTime = 130, muted.isMuted = true;
    quieter.startTime = 300, quieter.endTime = 420, quieter.volume = 0.5f;
    const std::vector<MixSource> sources{{systemAudioAac(), 0.7f, {muted}}, {bench::narrationWav(), 1.0f, {quieter}}};

    std::vector<float> chunk;
    double wall = 0, cpu = 0;
    auto processCpu = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpu();
        AudioMixdown mix(sources, kept, speed);
        int64_t frames = 0;
        while (const int64_t n = mix.read(chunk, 4096)) frames += n;
        benchmark::DoNotOptimize(frames);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpu() - cpuStart;
    }
    state.counters["realtime_x"] = keptSeconds * static_cast<double>(state.iterations()) / wall;
    // Kept seconds per second of CPU on all threads: what a busy machine (or the export beside it) pays.
    state.counters["per_cpu_s_x"] = keptSeconds * static_cast<double>(state.iterations()) / cpu;
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["target_x"] = target;
    state.SetLabel("target: realtime_x >= " + std::to_string(static_cast<int>(target)));
}

void BM_Mixdown_TwoSources10min_Speed1(benchmark::State& state) { run(state, 1.0, 150); }
void BM_Mixdown_TwoSources10min_Speed1_5(benchmark::State& state) { run(state, 1.5, 20); }

}  // namespace

BENCHMARK(BM_Mixdown_TwoSources10min_Speed1)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_Mixdown_TwoSources10min_Speed1_5)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
