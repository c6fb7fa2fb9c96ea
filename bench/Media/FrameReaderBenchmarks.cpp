// The frame readers on HEVC screen video as export and preview use them: forward decoding with
// conversion to Image, random single frames for scrubbing, and memory over a long take. The videos
// are made once with the ffmpeg tool (libx265 as the recorder sets it: ultrafast, closed one-second
// GOPs without B-frames, tagged hvc1) and kept in a
// cache folder. Run under `taskset -c 0,1` for the 2-core figures.

#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Platform/Media/VideoFrameExtractor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vorlane {
namespace {

const std::filesystem::path kCacheFolder = "/tmp/vorlane-bench-cache";

// A cached HEVC video of the test pattern; empty when the ffmpeg tool cannot make it.
std::filesystem::path hevcVideo(const std::string& size, int seconds, int loops = 1) {
    const std::string name = "media-hevc-" + size + "-60fps-" + std::to_string(seconds * loops) + "s.mp4";
    const std::filesystem::path video = kCacheFolder / name;
    if (std::filesystem::exists(video)) return video;
    std::filesystem::create_directories(kCacheFolder);
    const std::filesystem::path piece = loops > 1 ? hevcVideo(size, seconds) : std::filesystem::path{};
    if (loops > 1 && piece.empty()) return {};
    const std::filesystem::path partial = kCacheFolder / ("partial-" + name);
    std::fprintf(stderr, "making %s (once)\n", video.c_str());
    const std::string command =
        loops > 1 ? "ffmpeg -hide_banner -loglevel error -y -stream_loop " + std::to_string(loops - 1) + " -i '" +
                        piece.string() + "' -c copy -movflags +faststart '" + partial.string() + "'"
                  : "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                        ":rate=60:duration=" + std::to_string(seconds) +
                        " -c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=60:min-keyint=60:scenecut=0:open-gop=0:bframes=0"
                        " -tag:v hvc1 -pix_fmt yuv420p -movflags +faststart '" + partial.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::filesystem::rename(partial, video);
    return video;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096 / (1024 * 1024);
}

void forwardDecode(benchmark::State& state, const std::filesystem::path& video, const char* target) {
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the video");
        return;
    }
    SequentialFrameReader reader(video);
    std::size_t frames = 0;
    for (auto _ : state) {
        reader.startReading(MediaTime{0, 1});
        while (auto frame = reader.nextFrame()) {
            benchmark::DoNotOptimize(frame->image.data());
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetLabel(target);
}

void ForwardDecodeToImage1080p60Hevc(benchmark::State& state) {
    forwardDecode(state, hevcVideo("1920x1080", 10), "target: >= 200 fps on 8 cores");
}
BENCHMARK(ForwardDecodeToImage1080p60Hevc)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void ForwardDecodeToImage2160p60Hevc(benchmark::State& state) {
    forwardDecode(state, hevcVideo("3840x2160", 4), "target: >= 50 fps on 8 cores");
}
BENCHMARK(ForwardDecodeToImage2160p60Hevc)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Scrubbing: single frames at random times, each from a fresh position (the extractor reads on only
// when the next time lies ahead in the same run of frames).
void RandomFrame1080p60Hevc(benchmark::State& state) {
    const auto video = hevcVideo("1920x1080", 10);
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the video");
        return;
    }
    VideoFrameExtractor extractor(video);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frameIndex(0, 599);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(extractor.extractFrame(MediaTime{frameIndex(random), 60}).data());
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
    state.SetLabel("target: p95 <= 80 ms");
}
BENCHMARK(RandomFrame1080p60Hevc)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// Ten minutes read as export reads them, at 60 requests a second through the constant-rate reader;
// resident memory after the first minute and at the end (640 × 360, so that the run takes about a
// minute rather than an hour; the buffers are per frame, so growth would show at any size).
void MemoryOverTenMinutes(benchmark::State& state) {
    const auto video = hevcVideo("640x360", 10, 60);
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the video");
        return;
    }
    double afterOneMinute = 0, atEnd = 0;
    for (auto _ : state) {
        CFRFrameReader reader(std::make_unique<SequentialFrameReader>(video));
        reader.source().startReading(MediaTime{0, 1});
        for (int64_t i = 0; i < 600 * 60; ++i) {
            const auto frame = reader.frame(MediaTime{i, 60});
            benchmark::DoNotOptimize(frame ? frame->image.data() : nullptr);
            if (i == 60 * 60) afterOneMinute = residentMegabytes();
        }
        atEnd = residentMegabytes();
    }
    state.counters["rss_1min_MB"] = afterOneMinute;
    state.counters["rss_10min_MB"] = atEnd;
    state.counters["growth_MB"] = atEnd - afterOneMinute;
    state.SetLabel("target: flat (growth ~0 MB)");
}
BENCHMARK(MemoryOverTenMinutes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace vorlane

BENCHMARK_MAIN();
