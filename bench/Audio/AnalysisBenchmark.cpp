// Speech energy and held-sound analysis of ten minutes of 48 kHz mono narration, read from a WAV
// file through the same decoder the filler-removal action uses. realtime_x is seconds of audio per
// second of work. Targets: energy profile >= 500 x real time, held sounds >= 100 x.

#include "AudioBenchFixtures.h"

#include "Render/Audio/EnergyProfile.h"
#include "Render/Audio/HeldSounds.h"

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

void report(benchmark::State& state, double target) {
    state.counters["realtime_x"] =
        benchmark::Counter(bench::kBenchSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target_x"] = target;
    state.SetLabel("target: realtime_x >= " + std::to_string(static_cast<int>(target)));
}

void BM_EnergyProfile_10min48k(benchmark::State& state) {
    const auto& file = bench::narrationWav();
    for (auto _ : state) {
        const EnergyProfile profile = EnergyProfile::measure(file, 0.02);
        benchmark::DoNotOptimize(profile.voicedRuns());
    }
    report(state, 500);
}

void BM_HeldSounds_10min48k(benchmark::State& state) {
    const auto& file = bench::narrationWav();
    for (auto _ : state) benchmark::DoNotOptimize(HeldSounds::measure(file));
    report(state, 100);
}

}  // namespace

BENCHMARK(BM_EnergyProfile_10min48k)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HeldSounds_10min48k)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
