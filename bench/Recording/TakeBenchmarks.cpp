// A take with every source on a real desktop: the screen with a changing picture (the animated
// client's counter, 30 changes a second, and a tone every 3 s into the speakers that lights a block
// while it plays), the pipe microphone with a tone every 3 s, system audio, a synthetic camera and the
// recorded input (xdotool moves the pointer and clicks). 60 s of recorded time (VORLANE_BENCH_TAKE_SECONDS)
// with a 4 s pause in the middle. Needs the test desktop:
//
//   dbus-run-session -- bash scripts/test-services.sh build/<yours>/bench/Recording/bench_recording
//       --benchmark_filter=TakeWithEverySource
//
// Targets: >= 99 % of the changed frames written; audio-to-picture offset <= one frame (of the 60 fps
// capture) at the start and after the pause and resume, for the system audio and the microphone;
// memory flat over the take; stop to final files <= 2 s.

#include "Take/Capture/RecordingCoordinator.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Project/CoroutineTestSupport.h"
#include "support/DesktopSession.h"
#include "support/TemporaryFolder.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace vorlane;
using namespace vorlane::endtoend;
using namespace std::chrono_literals;

namespace {

constexpr int kCaptureRate = 60;
constexpr int kClientRate = 30;
constexpr int kClientX = 200, kClientY = 200, kClientWidth = 480, kClientHeight = 120;

long residentKilobytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs the main thread's event loop (the coordinator's timers and tasks) until `until`.
void runEventLoopUntil(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(left.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The onset nearest to `t`, or NAN.
double nearest(const std::vector<double>& onsets, double t) {
    double best = NAN;
    for (double o : onsets)
        if (std::isnan(best) || std::fabs(o - t) < std::fabs(best - t)) best = o;
    return best;
}

struct TakeFiles {
    std::optional<CFRRecordingResult> screen;
    std::optional<std::filesystem::path> microphone;
    std::optional<WebcamRecordingResult> camera;
    MouseRecording input;
};

void TakeWithEverySource(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !std::getenv("VORLANE_TEST_MIC_FIFO")) {
        state.SkipWithError("needs the test desktop: run under scripts/test-services.sh");
        return;
    }
    const char* secondsText = std::getenv("VORLANE_BENCH_TAKE_SECONDS");
    const int seconds = secondsText ? std::max(12, std::atoi(secondsText)) : 60;
    const double pauseAt = seconds / 2.0, pauseLength = 4;

    Program client({VORLANE_ANIMATED_CLIENT, std::to_string(kClientX), std::to_string(kClientY),
                    std::to_string(kClientWidth), std::to_string(kClientHeight), std::to_string(kClientRate), "tones"});
    client.readLine();
    const int64_t clientStartNs = std::stoll(client.readLine().value());
    PipeMicrophone microphone;
    SyntheticCameraOptions cameraOptions;
    cameraOptions.name = "Bench Camera";
    const CameraDeviceInfo camera = CameraDevices::addSyntheticCamera(cameraOptions);
    const auto display = X11ScreenInventory().displays().front();   // the primary display
    const auto target = CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height});
    // The take, the settings and the session log stay in a private folder.
    TemporaryFolder folder;
    ::setenv("XDG_VIDEOS_DIR", folder.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
    std::this_thread::sleep_for(500ms);

    testsupport::ensureCoreApplication();
    for (auto _ : state) {
        TakeFiles files;
        std::vector<long> rss;
        std::vector<HostTime> beeps;
        HostTime resumedAt;
        double stopSeconds = 0;
        std::shared_ptr<RecordingClock> clock;
        {
            // The take as the application runs it: the coordinator starts the input events, the
            // microphone, the camera and the screen in that order, each awaited on the main thread.
            RecordingCoordinator coordinator;
            const auto started = testsupport::runTask(coordinator.startRecording(
                target, {}, kCaptureRate, true, true, AudioInputDevice{"pipemic", "pipemic", 1, 48000}, true, camera));
            if (started.error || !coordinator.isCameraRecording() || coordinator.optionalInputWarning()) {
                state.SkipWithError("the take did not start with every source");
                return;
            }
            clock = coordinator.clock();
            const auto start = std::chrono::steady_clock::now();
            bool paused = false, resumed = false;
            double nextBeep = 1.0;
            for (int tick = 0;; ++tick) {
                runEventLoopUntil(start + tick * 250ms);
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (wall >= seconds + pauseLength) break;
                if (tick % 4 == 0) rss.push_back(residentKilobytes());
                if (!paused && wall >= pauseAt) {
                    coordinator.pauseRecording();
                    paused = true;
                }
                if (paused && !resumed && wall >= pauseAt + pauseLength) {
                    coordinator.resumeRecording();
                    resumedAt = HostTime::now();   // a time inside the pause has no recorded time
                    resumed = true;
                }
                if (wall >= nextBeep) {
                    if (!paused || resumed) beeps.push_back(microphone.beep());
                    nextBeep += 3;
                }
                if (tick % 8 == 4) {
                    const int x = 700 + (tick * 37) % 900, y = 400 + (tick * 53) % 500;
                    run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + (tick % 16 == 4 ? " click 1" : "") +
                        " 2>/dev/null");
                }
            }
            const auto stopStart = std::chrono::steady_clock::now();
            const auto stopped = testsupport::runTask(coordinator.stopRecording());
            stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopStart).count();
            if (stopped.value && *stopped.value) {
                const FinishedTake& take = **stopped.value;
                if (take.videoURL) files.screen = CFRRecordingResult{take.videoURL, take.systemAudioURL};
                files.microphone = take.micAudioURL;
                if (take.webcamURL)
                    files.camera = WebcamRecordingResult{*take.webcamURL, take.webcamStartOffset, take.webcamDuration.value_or(0)};
                if (take.mouseRecording) files.input = *take.mouseRecording;
            }
        }
        if (!files.screen || !files.screen->videoURL || !files.screen->systemAudioURL || !files.microphone) {
            state.SkipWithError("the take left no screen video, system audio or microphone file");
            return;
        }
        const auto recorded = [&](int64_t hostNs) {
            const auto t = clock->recordedTimeNs(HostTime::fromNanoseconds(hostNs));
            return t ? static_cast<double>(*t) / 1e9 : NAN;
        };
        const double resumeTime = recorded(resumedAt.nanoseconds);

        // The client's counter in every written frame: changes the file missed, and when each
        // picture was drawn against when the file shows it.
        const auto& movie = *files.screen->videoURL;
        const auto times = frameTimes(movie);
        const int block = kClientWidth / 12;
        const std::string grey = greyFrames(movie, kClientX, kClientY, kClientWidth, 2 * block);
        const size_t frameBytes = static_cast<size_t>(kClientWidth * 2 * block);
        std::vector<int> numbers;
        std::vector<bool> lit;
        for (size_t f = 0; (f + 1) * frameBytes <= grey.size(); ++f) {
            const auto px = [&](int x, int y) { return static_cast<uint8_t>(grey[f * frameBytes + static_cast<size_t>(y * kClientWidth + x)]); };
            int n = 0;
            for (int bit = 0; bit < 12; ++bit)
                if (px(bit * block + block / 2, block / 2) > 128) n |= 1 << bit;
            numbers.push_back(n);
            lit.push_back(px(block / 2, block + block / 2) > 128);
        }
        const size_t frames = std::min(times.size(), numbers.size());
        int64_t shown = 0, missed = 0;
        std::vector<double> pictureLag;   // file time − recorded time of the drawing
        for (size_t i = 0; i < frames; ++i) {
            const double drawn = recorded(clientStartNs + static_cast<int64_t>(numbers[i]) * 1'000'000'000 / kClientRate);
            if (!std::isnan(drawn) && i + 1 < frames) pictureLag.push_back(times[i] - drawn);
            if (i == 0) continue;
            const int step = (numbers[i] - numbers[i - 1] + 4096) % 4096;
            if (step == 0) continue;
            ++shown;
            const bool acrossPause = times[i - 1] < resumeTime && times[i] >= resumeTime - 0.05;
            if (!acrossPause && step > 1) missed += step - 1;
        }
        const double writtenPercent = 100.0 * static_cast<double>(shown) / static_cast<double>(shown + missed);

        // System audio against the picture: each lit block against the tone's onset.
        const auto systemOnsets = soundOnsets(*files.screen->systemAudioURL, 0.1, 1.0);
        std::vector<std::pair<double, double>> systemOffsets;   // (time, sound − picture)
        for (size_t i = 1; i < frames; ++i)
            if (lit[i] && !lit[i - 1]) systemOffsets.emplace_back(times[i], nearest(systemOnsets, times[i]) - times[i]);
        // The microphone against the picture: both measured against the take's clock.
        const auto micOnsets = soundOnsets(*files.microphone, 0.1, 1.0);
        const double lag = median(pictureLag);
        std::vector<std::pair<double, double>> micOffsets;
        for (const HostTime& b : beeps) {
            const double at = recorded(b.nanoseconds);
            if (!std::isnan(at)) micOffsets.emplace_back(at, (nearest(micOnsets, at) - at) - lag);
        }
        const auto firstAfter = [](const std::vector<std::pair<double, double>>& v, double t) {
            for (const auto& [at, offset] : v)
                if (at >= t) return offset;
            return std::nan("");
        };
        const auto middle = [](const std::vector<std::pair<double, double>>& v) {
            std::vector<double> offsets;
            for (const auto& [at, offset] : v) offsets.push_back(offset);
            return median(offsets);
        };
        const auto worst = [](const std::vector<std::pair<double, double>>& v) {
            double w = 0;
            for (const auto& [at, offset] : v) w = std::isnan(offset) ? INFINITY : std::max(w, std::fabs(offset));
            return w;
        };

        const std::size_t tenth = std::max<std::size_t>(1, rss.size() / 10);
        const long early = *std::max_element(rss.begin() + static_cast<long>(tenth), rss.begin() + static_cast<long>(3 * tenth));
        const long late = *std::max_element(rss.end() - static_cast<long>(tenth), rss.end());

        const double frameMs = 1000.0 / kCaptureRate;
        state.counters["written_percent"] = writtenPercent;
        state.counters["stop_s"] = stopSeconds;
        std::printf("%d s take with every source (4 s pause) on %u cores, load %s", seconds,
                    std::thread::hardware_concurrency(), run("cut -d' ' -f1-3 /proc/loadavg").c_str());
        std::printf("  changed frames written: %.2f %% (%lld shown, %lld missed; target >= 99 %%)\n", writtenPercent,
                    static_cast<long long>(shown), static_cast<long long>(missed));
        std::printf("  picture shown %.1f ms after it was drawn (median; the capture's own delay)\n", lag * 1000);
        std::printf("  system audio - picture: %+.1f ms at the start, %+.1f ms after the resume; median %+.1f ms, worst"
                    " %.1f ms of %zu tones (target: within %.1f ms)\n",
                    firstAfter(systemOffsets, 0) * 1000, firstAfter(systemOffsets, resumeTime) * 1000,
                    middle(systemOffsets) * 1000, worst(systemOffsets) * 1000, systemOffsets.size(), frameMs);
        std::printf("  microphone - picture: %+.1f ms at the start, %+.1f ms after the resume; median %+.1f ms, worst"
                    " %.1f ms of %zu tones (target: within %.1f ms)\n",
                    firstAfter(micOffsets, 0) * 1000, firstAfter(micOffsets, resumeTime) * 1000, middle(micOffsets) * 1000,
                    worst(micOffsets) * 1000, micOffsets.size(), frameMs);
        std::printf("  memory: %ld MB early in the take, %ld MB at its end (target: flat)\n", early / 1024, late / 1024);
        std::printf("  stop to final files: %.2f s (target <= 2 s); camera %s, %.1f s from %.2f s; %zu clicks, %zu pointer"
                    " samples recorded\n",
                    stopSeconds, files.camera ? "written" : "MISSING", files.camera ? files.camera->duration : 0.0,
                    files.camera ? files.camera->startOffset : 0.0, files.input.clicks.size(), files.input.positions.size());
    }
    CameraDevices::removeSyntheticCamera(camera.uniqueID);
}
BENCHMARK(TakeWithEverySource)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
