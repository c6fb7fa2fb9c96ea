// The loudness meter over a minute of 48 kHz mono speech-like audio, fed in 4096-sample buffers as
// the voice chain renders them. The rate counter is seconds of audio measured per second of work.
// target: at least 500 × real time.

#include "Render/Audio/LoudnessMeter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace vorlane;

namespace {

void BM_LoudnessMeter_48kMono(benchmark::State& state) {
    constexpr double kRate = 48000;
    constexpr double kSeconds = 60;
    std::vector<float> audio(static_cast<std::size_t>(kRate * kSeconds));
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.02f);
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double syllables = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 3 * t);   // 3 Hz envelope
        audio[i] = static_cast<float>(0.3 * syllables * std::sin(2 * std::numbers::pi * 180 * t)) + noise(random);
    }

    for (auto _ : state) {
        LoudnessMeter::Stream meter(kRate);
        for (std::size_t at = 0; at < audio.size(); at += 4096)
            meter.append(std::span(audio).subspan(at, std::min<std::size_t>(4096, audio.size() - at)));
        benchmark::DoNotOptimize(meter.integratedLoudness());
    }
    state.counters["realtime_x"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target_x"] = 500;
    state.SetLabel("target: realtime_x >= 500");
}

}  // namespace

BENCHMARK(BM_LoudnessMeter_48kMono)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
