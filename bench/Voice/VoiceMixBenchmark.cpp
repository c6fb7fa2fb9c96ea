// Laying a new voice into its narration file: a 30-minute recording with 300 spoken lines (one
// every 6 s), a third of them too long for their room and sped up, each decoded from a WAV clip
// as the service sends them, mixed and encoded as AAC, as the editor does off the main thread.
// Run it on two cores (taskset -c 0,1). Targets: <= 30 s; peak memory <= 2.2 x the mix buffer.

#include "Audio/AudioBenchFixtures.h"
#include "BenchVideos.h"
#include "Voice/VoiceMix.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vorlane;

namespace {

constexpr double kSeconds = 1800;
constexpr int kLines = 300;

void BM_VoiceMix_30min_300Clips_ThirdStretched(benchmark::State& state) {
    bench::BenchFolder folder;
    // A clip that fits its 6 s room, and one 8 % too long.
    const auto fits = folder.path() / "fits.wav";
    const auto tooLong = folder.path() / "too-long.wav";
    bench::writeWav16(fits, bench::narration(4.0, 24000), 24000);
    bench::writeWav16(tooLong, bench::narration(6.5, 24000), 24000);

    std::vector<VoiceLine> lines;
    std::vector<double> lengths;
    std::vector<std::filesystem::path> clips;
    for (int i = 0; i < kLines; ++i) {
        VoiceLine line;
        line.start = 6.0 * i;
        line.end = line.start + 5;
        lines.push_back(line);
        const bool stretched = i % 3 == 0;
        lengths.push_back(stretched ? 6.5 : 4.0);
        clips.push_back(stretched ? tooLong : fits);
    }
    const std::vector<VoicePlacement> placements = VoiceMix::placements(lines, lengths, kSeconds);
    const auto destination = folder.path() / "voice.m4a";

    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VoiceMix::render(clips, placements, kSeconds, destination);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto measured = fixtures::measurePeakMemory(
        [&] {
            VoiceMix::render(clips, placements, kSeconds, destination);
            return true;
        },
        uint64_t{4} << 30);
    if (!measured.succeeded) return state.SkipWithError("the mix failed");
    const double mixBytes = kSeconds * VoiceMix::kSampleRate * sizeof(float);
    state.counters["seconds"] = seconds;
    state.counters["target_seconds"] = 30;
    state.counters["peak_x_mix"] = static_cast<double>(measured.growthBytes) / mixBytes;
    state.counters["target_peak_x_mix"] = 2.2;
    state.SetLabel("targets: seconds <= 30 on 2 cores, peak_x_mix <= 2.2");
}

}  // namespace

BENCHMARK(BM_VoiceMix_30min_300Clips_ThirdStretched)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);
