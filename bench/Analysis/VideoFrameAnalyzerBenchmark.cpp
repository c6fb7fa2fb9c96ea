// Frame analysis of a long screen video: a 10-minute 1920 × 1080, 30 fps H.264 file must be analysed
// in under 30 s on 8 cores. The video is made once with the ffmpeg tool and kept in a cache folder.

#include "Analysis/FrameMeasures.h"
#include "Analysis/VideoFrameAnalyzer.h"
#include "Platform/Media/VideoFrameSampler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vorlane {
namespace {

const std::filesystem::path kCacheFolder = "/tmp/vorlane-bench-cache";
const std::filesystem::path kTenMinutes = kCacheFolder / "analysis-1080p30-600s.mp4";

// The cached video, made on first use; empty when it cannot be made.
std::filesystem::path tenMinuteVideo() {
    if (std::filesystem::exists(kTenMinutes)) return kTenMinutes;
    std::filesystem::create_directories(kCacheFolder);
    const std::filesystem::path partial = kCacheFolder / "analysis-1080p30-600s.partial.mp4";
    std::fprintf(stderr, "making %s (about a minute, once)\n", kTenMinutes.c_str());
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=600 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -movflags +faststart '" + partial.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::filesystem::rename(partial, kTenMinutes);
    return kTenMinutes;
}

void AnalyseTenMinutesOf1080p30(benchmark::State& state) {
    const auto video = tenMinuteVideo();
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the 10-minute video");
        return;
    }
    std::size_t samples = 0;
    for (auto _ : state) {
        VideoFrameAnalyzer analyzer;
        const auto outcome = analyzer.analyze(video, {});
        samples = std::get<std::vector<FrameAnalysis>>(outcome).size();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.SetLabel("target: < 30 s on 8 cores");
}
BENCHMARK(AnalyseTenMinutesOf1080p30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The measuring alone, per sample of a 1080p video (pictures decoded beforehand).
void MeasureOneSampleOf1080p(benchmark::State& state) {
    const auto video = tenMinuteVideo();
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the 10-minute video");
        return;
    }
    std::vector<VideoFrameAnalyzer::SampledPicture> pictures;
    VideoFrameSampler sampler(video, {MediaTime{10, 1}, MediaTime{11, 1}, MediaTime{12, 1}, MediaTime{13, 1}}, {.maxSide = VideoFrameAnalyzer::kMaxAnalysisSide});
    while (auto sample = sampler.next({})) {
        if (sample->picture) pictures.push_back({std::move(*sample->picture), sample->frameSize});
    }
    if (pictures.size() != 4) {
        state.SkipWithError("the sample pictures could not be decoded");
        return;
    }
    VideoFrameAnalyzer analyzer;
    const std::vector<double> times{0, 1, 2, 3};
    for (auto _ : state) {
        const auto source = [&](std::size_t index, double, std::stop_token) {
            return std::optional<VideoFrameAnalyzer::SampledPicture>(
                VideoFrameAnalyzer::SampledPicture{pictures[index].picture.share(), pictures[index].frameSize});
        };
        benchmark::DoNotOptimize(analyzer.analyzeFrames(times, {}, source));
    }
    state.SetItemsProcessed(state.iterations() * 4);
    state.SetLabel("per sample: 1 / items_per_second");
}
BENCHMARK(MeasureOneSampleOf1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlane

BENCHMARK_MAIN();
