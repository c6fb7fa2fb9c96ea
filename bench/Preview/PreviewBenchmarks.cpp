// The preview engine as the editor uses it, on HEVC screen recordings like the recorder writes
// (libx265 ultrafast, closed one-second GOPs, no B-frames) made once with the ffmpeg tool at bench
// time and kept in a cache folder, with a 1920-pixel preview:
//   - scrubbing: from the seek to the first picture on screen and to the exact frame, at times
//     nothing has rendered yet (on the project's own take and on imported HEVC and H.264 with one-
//     and two-second key-frame intervals), and at times the frame cache holds;
//   - playback: frames shown per second on the real display clock (60 Hz ticks) and source frames
//     skipped, over 60 s (VORLANE_BENCH_PLAYBACK_SECONDS shortens it);
//   - sound: how far the source time the sound device plays out (its stream timing) lies from the
//     picture's clock, over 60 s of playback and 200 ms after seeks and speed changes, on a null
//     sink of the test desktop's sound server.
// Every figure is printed beside its target, with the CPU time of the whole process per scrub and
// the machine's load average (timings on a busy shared machine run slow).

#include "Project/VorlaneProject.h"
#include "Render/Preview/DevicePreviewAudioPlayer.h"
#include "Render/Preview/PreviewEngine.h"
#include "support/PrivateSink.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include "../BenchVideos.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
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

// Waits in the event loop as the application's main thread does, not in a spin that would take a
// core from the decoder; a 5 ms timer wakes it to look at the time limit.
template <class Done> bool pumpUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    QTimer wake;
    wake.start(5);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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
    pumpUntil([&] { return engine.displayGeneration() != before && !engine.showsStandIn(); });
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Scrubs to times nothing has rendered yet, each a fresh seek: milliseconds to the first picture
// on screen (a stand-in or the exact frame) and to the exact frame, and the seconds the stand-ins'
// key-frame pictures took to decode after the take opened.
void scrubToUncachedTimes(benchmark::State& state, const std::filesystem::path& video) {
    const double seconds = 60;
    PreviewEngine engine;
    if (!loaded(state, engine, video, Size{1920, 1080}, seconds)) return;
    // The small key-frame pictures are decoded in the background once the take is open: scrubbing
    // starts once they are (the time it took is printed), as a user looks at an opened take first.
    const auto opened = std::chrono::steady_clock::now();
    pumpUntil([&] { return engine.keyFramePicturesReady(); });
    state.counters["key_pictures_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> frame(0, static_cast<int>(seconds * 60) - 1);
    std::set<int> used;
    std::vector<double> first, exact;
    const auto before = engine.statistics();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        int index = frame(random);
        while (!used.insert(index / 4).second) index = frame(random);   // a tick never rendered before
        const int generation = engine.displayGeneration();
        const auto start = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        engine.seek((index + 0.5) / 60.0);
        pumpUntil([&] { return engine.displayGeneration() != generation; });
        first.push_back(since());
        pumpUntil([&] { return !engine.showsStandIn(); });
        exact.push_back(since());
    }
    const auto after = engine.statistics();
    state.counters["exact_median_ms"] = percentile(exact, 0.5);
    state.counters["exact_p95_ms"] = percentile(exact, 0.95);
    state.counters["first_median_ms"] = percentile(first, 0.5);
    state.counters["first_p95_ms"] = percentile(first, 0.95);
    state.counters["stand_ins"] = static_cast<double>(after.scrubStandInsShown - before.scrubStandInsShown);
    state.counters["cpu_ms_per_scrub"] = (processCpuSeconds() - cpuBefore) * 1000 / static_cast<double>(exact.size());
    state.counters["load"] = loadAverage();
    state.SetLabel("target: exact median <= 50 ms, p95 <= 100 ms; first picture p95 <= 33 ms");
    engine.cleanup();
}

// The project's own take: HEVC as the recorder writes it (bench/BenchVideos.h), with its key frame
// every half second.
void ScrubToUncachedTimeOwnTake1080p60(benchmark::State& state) {
    scrubToUncachedTimes(state, hevcVideo("1920x1080", 10, 6, 30));
}
BENCHMARK(ScrubToUncachedTimeOwnTake1080p60)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void ScrubToUncachedTime1080p60Hevc1sGop(benchmark::State& state) {
    scrubToUncachedTimes(state, bench::importedVideo("hevc", "1920x1080", 60, 10, 6));
}
BENCHMARK(ScrubToUncachedTime1080p60Hevc1sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void ScrubToUncachedTime1080p60Hevc2sGop(benchmark::State& state) {
    scrubToUncachedTimes(state, bench::importedVideo("hevc", "1920x1080", 120, 10, 6));
}
BENCHMARK(ScrubToUncachedTime1080p60Hevc2sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void ScrubToUncachedTime1080p60H2641sGop(benchmark::State& state) {
    scrubToUncachedTimes(state, bench::importedVideo("h264", "1920x1080", 60, 10, 6));
}
BENCHMARK(ScrubToUncachedTime1080p60H2641sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void ScrubToUncachedTime1080p60H2642sGop(benchmark::State& state) {
    scrubToUncachedTimes(state, bench::importedVideo("h264", "1920x1080", 120, 10, 6));
}
BENCHMARK(ScrubToUncachedTime1080p60H2642sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// Dragging back within a run of frames, as when a user looks for a frame just before the one
// shown: from a time in the second half of a run nothing has rendered (a seek), back three frames
// at a time (times nothing has rendered either); milliseconds to the exact frame of each step back.
void scrubBackWithinRun(benchmark::State& state, const std::filesystem::path& video) {
    const double seconds = 60;
    PreviewEngine engine;
    if (!loaded(state, engine, video, Size{1920, 1080}, seconds)) return;
    pumpUntil([&] { return engine.keyFramePicturesReady(); });
    std::mt19937 random(13);
    std::uniform_int_distribution<int> run(0, 28);
    std::uniform_int_distribution<int> within(70, 119);
    std::vector<double> back;
    double cpu = 0;
    int step = 0, frame = 0;
    for (auto _ : state) {
        if (step++ % 10 == 0) {
            state.PauseTiming();
            frame = run(random) * 120 + within(random);
            seekAndWait(engine, (frame + 0.5) / 60.0);
            state.ResumeTiming();
        }
        frame -= 3;
        const double cpuBefore = processCpuSeconds();
        back.push_back(seekAndWait(engine, (frame + 0.5) / 60.0));
        cpu += processCpuSeconds() - cpuBefore;
    }
    state.counters["back_median_ms"] = percentile(back, 0.5);
    state.counters["back_p95_ms"] = percentile(back, 0.95);
    state.counters["cpu_ms_per_step"] = cpu * 1000 / static_cast<double>(back.size());
    state.counters["load"] = loadAverage();
    state.SetLabel("target: p95 <= 100 ms");
    engine.cleanup();
}

void ScrubBackWithinRun1080p60H2642sGop(benchmark::State& state) {
    scrubBackWithinRun(state, bench::importedVideo("h264", "1920x1080", 120, 10, 6));
}
BENCHMARK(ScrubBackWithinRun1080p60H2642sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void ScrubBackWithinRun1080p60Hevc2sGop(benchmark::State& state) {
    scrubBackWithinRun(state, bench::importedVideo("hevc", "1920x1080", 120, 10, 6));
}
BENCHMARK(ScrubBackWithinRun1080p60Hevc2sGop)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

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
        // The main thread waits in an event loop as the program's does, so a frame posted to it is
        // handled when it comes (a loop that polls and sleeps would add its own lateness).
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        const auto stopped = QObject::connect(&engine, &PreviewEngine::isPlayingChanged, &loop, [&](bool playing) {
            if (!playing) loop.quit();
        });
        if (engine.isPlaying()) loop.exec();
        QObject::disconnect(stopped);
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
        // Why frames were skipped: refreshes that asked for none because the frame before came
        // more than a refresh late, refreshes the display thread woke too late for, and those whose
        // frame was still asked for, a little late.
        state.counters["refreshes_skipped"] = static_cast<double>(after.refreshesSkipped - before.refreshesSkipped);
        state.counters["refreshes_missed"] =
            static_cast<double>(after.refreshesMissedByTicker - before.refreshesMissedByTicker);
        state.counters["refreshes_late"] = static_cast<double>(after.refreshesShownLate - before.refreshesShownLate);
        state.counters["seconds"] = elapsed;
        state.counters["load"] = loadAverage();
    }
    state.SetLabel(target);
    engine.cleanup();
}

void Playback1080p60Hevc(benchmark::State& state) {
    playback(state, hevcVideo("1920x1080", 10, 6), Size{1920, 1080}, 60,
             "target: >= 59 displayed fps and skipped_frames 0 over 60 s");
}
BENCHMARK(Playback1080p60Hevc)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void Playback2160p60Hevc(benchmark::State& state) {
    playback(state, hevcVideo("3840x2160", 4, 15), Size{3840, 2160}, 60, "target: >= 30 displayed fps over 60 s");
}
BENCHMARK(Playback2160p60Hevc)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A cached tone made by the ffmpeg tool (`codec` "pcm_f32le" for WAV, "aac" for M4A); empty when it
// cannot be made.
std::filesystem::path toneFile(const std::string& name, int hertz, int channels, const std::string& codec) {
    const std::filesystem::path file = bench::kVideoCacheFolder / name;
    if (std::filesystem::exists(file)) return file;
    std::filesystem::create_directories(bench::kVideoCacheFolder);
    const std::filesystem::path partial = bench::kVideoCacheFolder / ("partial-" + std::to_string(getpid()) + "-" + name);
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=" +
                                std::to_string(hertz) + ":sample_rate=48000:duration=70 -ac " + std::to_string(channels) +
                                " -c:a " + codec + " -f " + (codec == "aac" ? "mp4" : "wav") + " '" + partial.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::filesystem::rename(partial, file);
    return file;
}

// Heard source time minus the picture's time at the same host time, in milliseconds; none while the
// device plays silence.
std::optional<double> driftMs(PreviewEngine& engine, const DevicePreviewAudioPlayer& player) {
    const auto heard = player.heardPosition();
    if (!heard.sourceTime) return std::nullopt;
    return (*heard.sourceTime - engine.clock().videoTimeAt(heard.hostTimeNs)) * 1000;
}

void pumpFor(std::chrono::duration<double> span, const std::function<void()>& each = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (each) each();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void AudioToPictureDrift(benchmark::State& state) {
    testsupport::PrivateSink sink;
    if (!sink.usable()) {
        state.SkipWithError("no sound server: run through scripts/test-services.sh");
        return;
    }
    const auto system = toneFile("preview-system-500hz-70s.wav", 500, 2, "pcm_f32le");
    const auto mic = toneFile("preview-mic-1000hz-70s.m4a", 1000, 1, "aac");
    const auto video = hevcVideo("1920x1080", 10, 7);
    if (system.empty() || mic.empty() || video.empty()) {
        state.SkipWithError("the ffmpeg tool could not make the media");
        return;
    }
    PreviewEngine::Options options;
    auto device = std::make_unique<DevicePreviewAudioPlayer>(DevicePreviewAudioPlayer::Options{.sinkName = sink.name()});
    DevicePreviewAudioPlayer* player = device.get();
    options.audioPlayer = std::move(device);
    PreviewEngine engine(std::move(options));
    VorlaneProject project = projectOver(video, Size{1920, 1080}, 70);
    project.media.systemAudioURL = system;
    project.media.micAudioURL = mic;
    engine.setRefreshRate(60);
    engine.setup(project);
    if (!pumpUntil([&] { return !engine.isLoading(); }) || !engine.errorMessage().isEmpty()) {
        state.SkipWithError("the preview did not load");
        return;
    }
    double seconds = 60;
    if (const char* text = std::getenv("VORLANE_BENCH_PLAYBACK_SECONDS")) seconds = std::clamp(std::atof(text), 1.0, 60.0);

    for (auto _ : state) {
        // Steady playback: every 25 ms from 0.3 s after the start (the device's latency is 100 ms).
        std::vector<double> steady;
        engine.seek(0);
        pumpFor(std::chrono::milliseconds(100));
        engine.play();
        pumpFor(std::chrono::milliseconds(300));
        auto next = std::chrono::steady_clock::now();
        pumpFor(std::chrono::duration<double>(seconds), [&] {
            if (std::chrono::steady_clock::now() < next) return;
            next += std::chrono::milliseconds(25);
            if (const auto drift = driftMs(engine, *player)) steady.push_back(std::abs(*drift));
        });

        // 200 ms after each seek or speed change, still playing.
        std::vector<double> afterSeek, afterRate;
        std::mt19937 random(5);
        std::uniform_real_distribution<double> when(1.0, 50.0);
        const double speeds[] = {1.5, 1.0, 2.0, 1.2, 1.0};
        Timeline timeline = engine.project()->timeline;
        for (int i = 0; i < 20; ++i) {
            const bool seek = i % 2 == 0;
            if (seek) {
                engine.seek(when(random));
            } else {
                timeline.setSpeed(speeds[(i / 2) % 5]);
                engine.followPlayback(timeline);
            }
            pumpFor(std::chrono::milliseconds(200));
            if (const auto drift = driftMs(engine, *player)) (seek ? afterSeek : afterRate).push_back(std::abs(*drift));
            pumpFor(std::chrono::milliseconds(400));
        }
        engine.pause();
        timeline.setSpeed(std::nullopt);
        engine.followPlayback(timeline);

        state.counters["steady_samples"] = static_cast<double>(steady.size());
        state.counters["steady_median_ms"] = steady.empty() ? -1 : percentile(steady, 0.5);
        state.counters["steady_p99_ms"] = steady.empty() ? -1 : percentile(steady, 0.99);
        state.counters["steady_max_ms"] = steady.empty() ? -1 : percentile(steady, 1.0);
        state.counters["steady_over_10ms"] =
            static_cast<double>(std::count_if(steady.begin(), steady.end(), [](double d) { return d > 10; }));
        state.counters["device_underflows"] = static_cast<double>(player->underflows());
        state.counters["seek_200ms_median_ms"] = afterSeek.empty() ? -1 : percentile(afterSeek, 0.5);
        state.counters["seek_200ms_max_ms"] = afterSeek.empty() ? -1 : percentile(afterSeek, 1.0);
        state.counters["rate_200ms_median_ms"] = afterRate.empty() ? -1 : percentile(afterRate, 0.5);
        state.counters["rate_200ms_max_ms"] = afterRate.empty() ? -1 : percentile(afterRate, 1.0);
        state.counters["seconds"] = seconds;
    }
    state.SetLabel("target: drift <= 10 ms over 60 s; <= 30 ms 200 ms after a seek or a speed change");
    engine.cleanup();
}
BENCHMARK(AudioToPictureDrift)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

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
