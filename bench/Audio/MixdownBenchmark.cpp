// The export soundtrack of ten minutes of two 48 kHz sources: a microphone narration (WAV) and
// the same narration as a recorded AAC file standing in for system audio, with nine cuts, a muted
// and a quieter segment, read to the end in 4096-frame chunks. realtime_x is seconds of kept
// timeline per second of work. Targets: >= 150 x real time at speed 1, >= 20 x at speed 1.5.

#include "AudioBenchFixtures.h"

#include "Platform/Media/VoiceFileEncoder.h"
#include "Render/Audio/AudioMixer.h"

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

const std::filesystem::path& systemAudioAac() {
    static bench::BenchFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder.path() / "system.m4a";
        VoiceFileEncoder encoder(path, static_cast<int>(bench::kBenchRate));
        encoder.append(bench::narration());
        encoder.finish();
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
    for (auto _ : state) {
        AudioMixdown mix(sources, kept, speed);
        int64_t frames = 0;
        while (const int64_t n = mix.read(chunk, 4096)) frames += n;
        benchmark::DoNotOptimize(frames);
    }
    state.counters["realtime_x"] =
        benchmark::Counter(keptSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target_x"] = target;
    state.SetLabel("target: realtime_x >= " + std::to_string(static_cast<int>(target)));
}

void BM_Mixdown_TwoSources10min_Speed1(benchmark::State& state) { run(state, 1.0, 150); }
void BM_Mixdown_TwoSources10min_Speed1_5(benchmark::State& state) { run(state, 1.5, 20); }

}  // namespace

BENCHMARK(BM_Mixdown_TwoSources10min_Speed1)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Mixdown_TwoSources10min_Speed1_5)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
