// Voice clean-up of ten minutes of 48 kHz mono narration from a WAV file to a mono AAC file, the
// whole path the cache takes. realtime_x is seconds of audio per second of work.
// Targets: noise reduction >= 40 x real time, podcast (two passes) >= 20 x.

#include "AudioBenchFixtures.h"

#include "Render/Audio/VoiceProcessor.h"

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

void run(benchmark::State& state, MicrophoneProcessing mode, double target) {
    const auto& source = bench::narrationWav();
    bench::BenchFolder folder;
    int round = 0;
    for (auto _ : state) {
        const auto output = folder.path() / ("voice-" + std::to_string(round++) + ".m4a");
        VoiceProcessor::process(source, mode, output);
        state.PauseTiming();
        std::filesystem::remove(output);
        state.ResumeTiming();
    }
    state.counters["realtime_x"] =
        benchmark::Counter(bench::kBenchSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target_x"] = target;
    state.SetLabel("target: realtime_x >= " + std::to_string(static_cast<int>(target)));
}

void BM_NoiseReduction_10min48k(benchmark::State& state) { run(state, MicrophoneProcessing::noiseReduction, 40); }
void BM_Podcast_10min48k(benchmark::State& state) { run(state, MicrophoneProcessing::podcast, 20); }

}  // namespace

BENCHMARK(BM_NoiseReduction_10min48k)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Podcast_10min48k)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
