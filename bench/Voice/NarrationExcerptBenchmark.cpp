// Exporting the narration excerpt that captions and the new voice upload: a 15-minute 48 kHz mono
// AAC microphone recording (as the recorder writes it), the whole window, with 50 muted stretches
// ramped to silence, decoded, gained and encoded again as AAC. realtime_x is seconds of audio per
// second of work. Target: >= 50 x real time.

#include "Audio/AudioBenchFixtures.h"
#include "BenchVideos.h"
#include "Voice/NarrationAudio.h"

#include <benchmark/benchmark.h>

using namespace vorlane;

namespace {

constexpr double kSeconds = 900;

// The recording, made once and kept in the benchmarks' cache folder.
std::filesystem::path microphone() {
    const std::filesystem::path file = bench::kVideoCacheFolder / "voice-narration-15min-48k.m4a";
    if (std::filesystem::exists(file)) return file;
    std::filesystem::create_directories(bench::kVideoCacheFolder);
    bench::BenchFolder folder;
    const auto wav = folder.path() / "narration.wav";
    bench::writeWav16(wav, bench::narration(kSeconds), 48000);
    const auto partial = bench::kVideoCacheFolder / ("partial-" + std::to_string(getpid()) + "-voice.m4a");
    std::fprintf(stderr, "making %s (once)\n", file.c_str());
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -i '" + wav.string() +
                                "' -c:a aac -b:a 128k -ar 48000 -ac 1 '" + partial.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::filesystem::rename(partial, file);
    return file;
}

void BM_NarrationExcerpt_15min_50Muted(benchmark::State& state) {
    const std::filesystem::path source = microphone();
    if (source.empty()) return state.SkipWithError("the ffmpeg program could not make the recording");
    std::vector<TimeRange> muted;
    for (int i = 0; i < 50; ++i) muted.push_back({10.0 + i * 17.5, 10.0 + i * 17.5 + 2.5});
    bench::BenchFolder folder;
    int round = 0;
    for (auto _ : state) {
        const auto target = folder.path() / ("speech-" + std::to_string(round++) + ".m4a");
        NarrationAudio::exportExcerpt(source, 0, kSeconds, muted, target);
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
    state.counters["realtime_x"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["target_x"] = 50;
    state.SetLabel("target: realtime_x >= 50");
}

}  // namespace

BENCHMARK(BM_NarrationExcerpt_15min_50Muted)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
