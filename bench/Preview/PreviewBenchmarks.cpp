// The preview engine as the editor uses it, on HEVC screen recordings like the recorder writes
// (libx265 ultrafast, closed one-second GOPs, no B-frames) made once with the ffmpeg tool at bench
// time and kept in a cache folder, with a 1920-pixel preview:
//   - scrubbing: from the seek to the frame shown, at times nothing has rendered yet and at times
//     the frame cache holds;
//   - playback: frames shown per second on the real display clock (60 Hz ticks) and source frames
//     skipped, over 60 s (VORLANE_BENCH_PLAYBACK_SECONDS shortens it).
// Every figure is printed beside its target, with the CPU time of the whole process per scrub and
// the machine's load average (timings on a busy shared machine run slow).

#include "Project/VorlaneProject.h"
#include "Render/Preview/PreviewEngine.h"

#include <QGuiApplication>

#include "../BenchVideos.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

using bench::hevcVideo;
using bench::loadAverage;
using bench::processCpuSeconds;

VorlaneProject projectOver(const std::filesystem::path& video, Size pixels, double seconds) {
    MediaAsset media;
    media.videoRelativePath = video.filename().string();
    media.mouseDataRelativePath = "recording.mouse.json";
    media.videoURL = video;
    media.mouseDataURL = video.parent_path() / "recording.mouse.json";
    media.pixelSize = pixels;
    media.frameRate = 60;
    media.duration = seconds;
    return VorlaneProject::make("Preview", media, CaptureMeta::forImportedVideo(pixels), Timeline({}, seconds),
                                RenderSettings::newProject());
}

template <class Done> bool pumpUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(values.size() * fraction))];
}

bool loaded(benchmark::State& state, PreviewEngine& engine, const std::filesystem::path& video, Size pixels,
            double seconds) {
    if (video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the video");
        return false;
    }
    engine.setRefreshRate(60);
    engine.setup(projectOver(video, pixels, seconds));
    if (!pumpUntil([&] { return !engine.isLoading(); }) || !engine.errorMessage().isEmpty()) {
        state.SkipWithError("the preview did not load");
        return false;
    }
    return true;
}

// Milliseconds from seek(t) to the frame of t being shown (paused).
double seekAndWait(PreviewEngine& engine, double seconds) {
    const int before = engine.displayGeneration();
    const auto start = std::chrono::steady_clock::now();
    engine.seek(seconds);
    pumpUntil([&] { return engine.displayGeneration() != before; });
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void ScrubToUncachedTime1080p60Hevc(benchmark::State& state) {
    const double seconds = 60;
    PreviewEngine engine;
    if (!loaded(state, engine, hevcVideo("1920x1080", 10, 6), Size{1920, 1080}, seconds)) return;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> frame(0, static_cast<int>(seconds * 60) - 1);
    std::set<int> used;
    std::vector<double> milliseconds;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        int index = frame(random);
        while (!used.insert(index / 4).second) index = frame(random);   // a tick never rendered before
        milliseconds.push_back(seekAndWait(engine, (index + 0.5) / 60.0));
    }
    state.counters["median_ms"] = percentile(milliseconds, 0.5);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["cpu_ms_per_scrub"] = (processCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(milliseconds.size());
    state.counters["load"] = loadAverage();
    state.SetLabel("target: median <= 50 ms, p95 <= 100 ms");
    engine.cleanup();
}
BENCHMARK(ScrubToUncachedTime1080p60Hevc)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void ScrubToCachedTime1080p60Hevc(benchmark::State& state) {
    const double seconds = 60;
    PreviewEngine engine;
    if (!loaded(state, engine, hevcVideo("1920x1080", 10, 6), Size{1920, 1080}, seconds)) return;
    std::vector<double> times;
    for (int i = 0; i < 24; ++i) {
        times.push_back(2.0 + i * 1.7 + 0.5 / 60);
        seekAndWait(engine, times.back());   // renders and caches it
    }
    std::vector<double> milliseconds;
    std::size_t next = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) milliseconds.push_back(seekAndWait(engine, times[next++ % times.size()]));
    state.counters["median_ms"] = percentile(milliseconds, 0.5);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["cpu_ms_per_scrub"] = (processCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(milliseconds.size());
    state.counters["load"] = loadAverage();
    state.SetLabel("target: <= 1 ms");
    engine.cleanup();
}
BENCHMARK(ScrubToCachedTime1080p60Hevc)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

// Plays from the start for the playback length on the real clock and counts what was shown.
void playback(benchmark::State& state, const std::filesystem::path& video, Size pixels, double videoSeconds,
              const char* target) {
    double seconds = 60;
    if (const char* text = std::getenv("VORLANE_BENCH_PLAYBACK_SECONDS")) seconds = std::clamp(std::atof(text), 1.0, 60.0);
    PreviewEngine engine;
    if (!loaded(state, engine, video, pixels, videoSeconds)) return;
    for (auto _ : state) {
        engine.seek(0);
        pumpUntil([&] { return engine.currentTime() == 0; });
        const auto before = engine.statistics();
        int64_t lastFrame = -1, skipped = 0;
        auto connection = QObject::connect(&engine, &PreviewEngine::displayGenerationChanged, [&] {
            if (!engine.isPlaying()) return;
            const int64_t frame = static_cast<int64_t>(std::floor(engine.currentTime() * 60 + 1e-6));
            if (lastFrame >= 0 && frame > lastFrame + 1) skipped += frame - lastFrame - 1;
            lastFrame = frame;
        });
        const auto start = std::chrono::steady_clock::now();
        engine.play();
        const auto end = start + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end && engine.isPlaying()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engine.pause();
        QObject::disconnect(connection);
        const auto after = engine.statistics();
        const double shown = static_cast<double>(after.playbackFramesShown - before.playbackFramesShown);
        state.counters["displayed_fps"] = shown / elapsed;
        state.counters["skipped_frames"] = static_cast<double>(skipped);
        state.counters["stale_frames"] = static_cast<double>(after.playbackFramesStale - before.playbackFramesStale);
        state.counters["dropped_requests"] =
            static_cast<double>(after.playbackRequestsDropped - before.playbackRequestsDropped);
        state.counters["seconds"] = elapsed;
        state.counters["load"] = loadAverage();
    }
    state.SetLabel(target);
    engine.cleanup();
}

void Playback1080p60Hevc(benchmark::State& state) {
    playback(state, hevcVideo("1920x1080", 10, 6), Size{1920, 1080}, 60, "target: >= 58 displayed fps over 60 s");
}
BENCHMARK(Playback1080p60Hevc)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void Playback2160p60Hevc(benchmark::State& state) {
    playback(state, hevcVideo("3840x2160", 4, 15), Size{3840, 2160}, 60, "target: >= 30 displayed fps over 60 s");
}
BENCHMARK(Playback2160p60Hevc)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace vorlane

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);   // the compositor draws text through Qt Gui
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
