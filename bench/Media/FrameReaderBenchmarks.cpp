// The frame readers on HEVC screen video as export and preview use them: forward decoding with
// conversion to Image, random single frames for scrubbing, and memory over a long take; and random
// frames of an imported H.264 video with B-frames; drags forward and back across runs of imported
// 1080p60 video; and the cost of the small key-frame pictures
// scrubbing shows at once. The videos are made once with the ffmpeg tool
// (BenchVideos.h) and kept in a cache folder. Beside each timing: the CPU time of the whole process
// per frame or seek, and the machine's load average (timings on a busy shared machine run slow).
// Run under `taskset -c 0,1` for the 2-core figures.

#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/KeyFramePictures.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Platform/Media/VideoFrameExtractor.h"

#include "../BenchVideos.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

using bench::h264VideoWithBFrames;
using bench::hevcVideo;
using bench::loadAverage;
using bench::processCpuSeconds;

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
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        reader.startReading(MediaTime{0, 1});
        while (auto frame = reader.nextFrame()) {
            benchmark::DoNotOptimize(frame->image.data());
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = (processCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(std::max<std::size_t>(frames, 1));
    state.counters["load"] = loadAverage();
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
void randomFrames(benchmark::State& state, const std::filesystem::path& video, int frames, int rate, const char* target) {
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the video");
        return;
    }
    VideoFrameExtractor extractor(video);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> frameIndex(0, frames - 1);
    std::vector<double> milliseconds;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(extractor.extractFrame(MediaTime{frameIndex(random), rate}).data());
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
    state.counters["cpu_ms_per_seek"] = (processCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(milliseconds.size());
    state.counters["load"] = loadAverage();
    state.SetLabel(target);
}

void RandomFrame1080p60Hevc(benchmark::State& state) {
    randomFrames(state, hevcVideo("1920x1080", 10), 600, 60, "target: p95 <= 80 ms");
}
BENCHMARK(RandomFrame1080p60Hevc)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// Four-second GOPs with B-frames: the frames that nothing refers to are skipped on the way to the
// target. No target of its own: compare it with the same run on the decoder that decodes them all.
void RandomFrame1080p30H264BFrames(benchmark::State& state) {
    randomFrames(state, h264VideoWithBFrames("1920x1080", 20), 600, 30, "reference: the decoder without skipping");
}
BENCHMARK(RandomFrame1080p30H264BFrames)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// Imported 1080p60 video with a key frame every 2 s (BenchVideos.h: H.264 with its encoder's default
// B-frames, HEVC as libx265 makes it by default): the decoding behind the preview's scrub to a time
// nothing has rendered, without composing (bench_preview measures the whole scrub).
void RandomFrame1080p60H2642sGop(benchmark::State& state) {
    randomFrames(state, bench::importedVideo("h264", "1920x1080", 120, 10, 6), 3600, 60, "target: p95 <= 80 ms");
}
BENCHMARK(RandomFrame1080p60H2642sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void RandomFrame1080p60Hevc2sGop(benchmark::State& state) {
    randomFrames(state, bench::importedVideo("hevc", "1920x1080", 120, 10, 6), 3600, 60, "target: p95 <= 80 ms");
}
BENCHMARK(RandomFrame1080p60Hevc2sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// Dragging the playhead across runs of frames: from a random time, 30 steps of four frames forward
// or back (`step` +4 or -4), one every 16 ms as the pointer's moves come, each timed from request to
// picture; the drag crosses a key frame every 30 steps on 2 s runs.
void dragFrames(benchmark::State& state, const std::filesystem::path& video, int frames, int step) {
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the video");
        return;
    }
    VideoFrameExtractor extractor(video);
    std::mt19937 random(17);
    std::uniform_int_distribution<int> startIndex(200, frames - 200);
    std::vector<double> milliseconds;
    double cpu = 0;
    int index = 0, steps = 0;
    for (auto _ : state) {
        if (steps++ % 30 == 0) {
            state.PauseTiming();
            index = startIndex(random);
            extractor.extractFrame(MediaTime{index, 60});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            state.ResumeTiming();
        }
        index += step;
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(extractor.extractFrame(MediaTime{index, 60}).data());
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        cpu += processCpuSeconds() - cpuBefore;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
    state.counters["cpu_ms_per_step"] = cpu * 1000 / static_cast<double>(milliseconds.size());
    state.counters["load"] = loadAverage();
    state.SetLabel("target: p95 <= 100 ms");
}

void DragForward1080p60H2642sGop(benchmark::State& state) {
    dragFrames(state, bench::importedVideo("h264", "1920x1080", 120, 10, 6), 3600, 4);
}
BENCHMARK(DragForward1080p60H2642sGop)->Unit(benchmark::kMillisecond)->Iterations(240)->UseRealTime();

void DragBack1080p60H2642sGop(benchmark::State& state) {
    dragFrames(state, bench::importedVideo("h264", "1920x1080", 120, 10, 6), 3600, -4);
}
BENCHMARK(DragBack1080p60H2642sGop)->Unit(benchmark::kMillisecond)->Iterations(240)->UseRealTime();

void DragForward1080p60Hevc2sGop(benchmark::State& state) {
    dragFrames(state, bench::importedVideo("hevc", "1920x1080", 120, 10, 6), 3600, 4);
}
BENCHMARK(DragForward1080p60Hevc2sGop)->Unit(benchmark::kMillisecond)->Iterations(240)->UseRealTime();

void DragBack1080p60Hevc2sGop(benchmark::State& state) {
    dragFrames(state, bench::importedVideo("hevc", "1920x1080", 120, 10, 6), 3600, -4);
}
BENCHMARK(DragBack1080p60Hevc2sGop)->Unit(benchmark::kMillisecond)->Iterations(240)->UseRealTime();

// The small key-frame pictures a scrub shows at once, decoded in the background after a take opens:
// wall and CPU time, and memory, for a minute of the project's own take (a key frame every half
// second), with what an hour costs: the pictures stop at the budget (a long take keeps every n-th
// key frame), so its CPU is that of the pictures kept.
void KeyFramePicturesOfAMinute1080p60(benchmark::State& state) {
    const auto video = hevcVideo("1920x1080", 10, 6, 30);
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the video");
        return;
    }
    const std::vector<double> keyFrames = VideoDecoder(video).keyFrameTimes();
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        KeyFramePictures pictures(video, keyFrames);
        while (!pictures.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double count = static_cast<double>(pictures.count());
        const double bytesEach = static_cast<double>(pictures.bytes()) / std::max(count, 1.0);
        const double hourCount = std::min(3600.0 / 0.5, std::floor(KeyFramePictures::kBudgetBytes / bytesEach));
        state.counters["pictures"] = count;
        state.counters["seconds"] = seconds;
        state.counters["cpu_s"] = cpu;
        state.counters["MB"] = static_cast<double>(pictures.bytes()) / (1 << 20);
        state.counters["hour_pictures"] = hourCount;
        state.counters["hour_MB"] = hourCount * bytesEach / (1 << 20);
        state.counters["hour_cpu_s"] = cpu / std::max(count, 1.0) * hourCount;
    }
    state.counters["load"] = loadAverage();
    state.SetLabel("cost of the scrub stand-ins: within 64 MB, one thread at nice 10");
}
BENCHMARK(KeyFramePicturesOfAMinute1080p60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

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
