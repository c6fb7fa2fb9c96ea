// Figures of screen recording on a real desktop. The capture figures need an X server, so run them
// under the test services (each prints its figure beside its target):
//
//   dbus-run-session -- bash scripts/test-services.sh build/<yours>/bench/Capture/bench_capture
//
// - CaptureThreadCostPerFrame: a 1080p display whose animated client changes 60 times a second,
//   captured at 60 fps for 5 s; per frame the grab (DAMAGE check and XShm straight into a pooled
//   buffer) and the hand-off to admission, on the capture thread. target: p99 <= 4 ms.
// - Take1080p60: a 1080p60 take of the animated client through the real writers (calibrated codec),
//   VORLANE_BENCH_TAKE_SECONDS long (60 by default). targets: >= 99 % of the changed frames written,
//   0 dropped by admission (on 8 cores); memory flat over the take; stop to final files <= 2 s.
// - LoadedTake1080p60: the same take while a busy loop per core, twice over (or stress-ng when it is
//   installed), keeps the load at twice the core count; the encoder is chosen for a busy machine.
//   targets: >= 95 % of the changed frames written; capture thread p99 <= 4 ms; ffprobe finds the
//   screen video at 1080p with one frame per written frame and both files as long as the take.
// - EncoderThroughput: the screen encoders fed BGRA frames as a take does, at 1080p and 2160p, on all
//   cores and on 2; frames per second and the headroom over 60 fps (HEVC is chosen at >= 1.5x).
#include "Take/Capture/ScreenCaptureManager.h"
#include "Platform/Capture/X11ScreenCapture.h"
#include "Platform/Media/VideoWriter.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "support/CoreLimit.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size()))) - 1);
    return values[index];
}

bool haveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("needs an X server: run under scripts/test-services.sh");
    return false;
}

// The animated client over most of the screen, changing 60 times a second; killed by its pid.
class AnimatedClient {
public:
    AnimatedClient() {
        m_pid = ::fork();
        if (m_pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::execl(VORLANE_ANIMATED_CLIENT, VORLANE_ANIMATED_CLIENT, "0", "40", "1920", "1000", "60", nullptr);
            ::_exit(127);
        }
        std::this_thread::sleep_for(300ms);
    }
    ~AnimatedClient() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid;
};

long residentKilobytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A writer that takes every frame at once: the capture side alone is measured.
class NullWriter final : public RecordingVideoWriting {
public:
    void startWriting(std::optional<MediaTime>) override {}
    VideoFrameAppendResult appendVideoPixelBuffer(const PixelBufferRef&, MediaTime) override {
        return VideoFrameAppendResult::appended();
    }
    std::filesystem::path finishWriting(std::optional<MediaTime>) override { return "/dev/null"; }
    void cancelWriting(bool) override {}
};

DisplayInfo primaryDisplay() { return X11ScreenInventory().displays().front(); }

int runnableThreadsNow() {
    std::ifstream in("/proc/stat");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("procs_running ", 0) == 0) return std::atoi(line.c_str() + 14);
    return 0;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Work for every core, twice over, until destroyed: stress-ng when installed, else busy children.
class MachineLoad {
public:
    explicit MachineLoad(int threads) {
        const bool haveStress = std::system("command -v stress-ng >/dev/null 2>&1") == 0;
        if (haveStress) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                const std::string count = std::to_string(threads);
                ::execlp("stress-ng", "stress-ng", "--quiet", "--cpu", count.c_str(), nullptr);
                ::_exit(127);
            }
            m_children.push_back(pid);
            m_tool = "stress-ng --cpu " + std::to_string(threads);
            return;
        }
        for (int i = 0; i < threads; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                uint64_t n = 0;
                for (;;) benchmark::DoNotOptimize(++n);
            }
            m_children.push_back(pid);
        }
        m_tool = std::to_string(threads) + " busy loops";
    }
    ~MachineLoad() {
        for (pid_t pid : m_children) ::kill(pid, SIGKILL);
        for (pid_t pid : m_children) ::waitpid(pid, nullptr, 0);
    }
    const std::string& tool() const { return m_tool; }

private:
    std::vector<pid_t> m_children;
    std::string m_tool;
};

// What ffprobe says of one stream of a file: "key=value" lines.
std::map<std::string, std::string> probe(const std::filesystem::path& file, const char* stream) {
    const std::string command = std::string("ffprobe -v error -select_streams ") + stream +
                                " -count_packets -show_entries stream=codec_name,width,height,nb_read_packets"
                                ":format=duration -of default=nw=1 '" + file.string() + "' 2>/dev/null";
    std::map<std::string, std::string> out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            const auto eq = text.find('=');
            if (eq != std::string::npos) out[text.substr(0, eq)] = text.substr(eq + 1);
        }
        ::pclose(pipe);
    }
    return out;
}

// Times the capture thread's work for each frame it hands on: from the grab's request to the end of
// the hand-off (the delegate is told right after the recording manager took the frame).
// Also the thread's own CPU time between two frames (the grab's request, the polling of events, the
// hand-off): the wall time above includes the wait for the X server, which a loaded machine may
// keep from running.
class FrameCostRecorder final : public ScreenCaptureDelegate {
public:
    FrameCostRecorder() {
        m_costMs.reserve(120 * 60 * 4);
        m_cpuMs.reserve(120 * 60 * 4);
    }
    void captureManagerDidOutputVideoFrame(ScreenCaptureManager&, const CapturedFrame& frame) override {
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        const int64_t cpuNs = int64_t(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
        if (m_costMs.size() < m_costMs.capacity()) {
            m_costMs.push_back(static_cast<double>(HostTime::now().nanoseconds - frame.hostTime.nanoseconds) / 1e6);
            if (m_lastCpuNs) m_cpuMs.push_back(static_cast<double>(cpuNs - m_lastCpuNs) / 1e6);
        }
        m_lastCpuNs = cpuNs;
    }
    void captureManagerDidStopWithError(ScreenCaptureManager&, std::exception_ptr) override {}
    // Read after the stop only.
    const std::vector<double>& costMs() const { return m_costMs; }
    const std::vector<double>& cpuMs() const { return m_cpuMs; }

private:
    std::vector<double> m_costMs;
    std::vector<double> m_cpuMs;
    int64_t m_lastCpuNs = 0;
};

void CaptureThreadCostPerFrame(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    AnimatedClient client;
    const DisplayInfo display = primaryDisplay();
    std::vector<double> costMs;
    for (auto _ : state) {
        RecordingClock clock;
        VFRRecordingManager recording(60, clock, [](const auto&, const auto&) { return std::make_unique<NullWriter>(); }, nullptr);
        CaptureConfiguration c;
        c.width = static_cast<int64_t>(display.pixelFrame.size.width);
        c.height = static_cast<int64_t>(display.pixelFrame.size.height);
        c.frameRate = 60;
        c.capturesAudio = false;
        recording.startRecording("/dev/null", c);
        X11ScreenCapture capture;
        std::mutex mutex;
        ScreenCaptureSource source;
        source.rootPixels = display.pixelFrame;
        source.frameRate = 60;
        capture.start(
            source,
            [&](const CapturedFrame& frame) {
                recording.receiveFrame({frame.pixels, frame.width, frame.height, frame.bytesPerRow,
                                        MediaTime{frame.hostTime.nanoseconds, 1'000'000'000}, frame.buffer},
                                       kHostClockSource);
                const double ms = static_cast<double>(HostTime::now().nanoseconds - frame.hostTime.nanoseconds) / 1e6;
                std::lock_guard lock(mutex);
                costMs.push_back(ms);
            },
            nullptr);
        std::this_thread::sleep_for(5s);
        capture.stop();
        recording.stopRecording();
    }
    const double p50 = percentile(costMs, 0.5), p99 = percentile(costMs, 0.99);
    state.counters["frames"] = static_cast<double>(costMs.size());
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    // The first frames of a take meet whatever the capture left for its first grabs (fresh shared
    // memory, the server's set-up work): they count in the p99 of a 5 s take, and in a real take
    // their pictures would lie behind their times.
    const std::vector<double> first(costMs.begin(), costMs.begin() + std::min<std::ptrdiff_t>(8, std::ssize(costMs)));
    state.counters["first8_max_ms"] = first.empty() ? 0 : *std::max_element(first.begin(), first.end());
    std::printf("capture thread per 1080p frame (grab, damage, copy, admission): p50 %.2f ms, p99 %.2f ms over %zu frames"
                " (target: p99 <= 4 ms); the first 8 frames at most %.2f ms; load %s\n", p50, p99, costMs.size(),
                state.counters["first8_max_ms"].value, loadAverage().c_str());
}
BENCHMARK(CaptureThreadCostPerFrame)->Iterations(1)->Unit(benchmark::kSecond);

void Take1080p60(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const char* secondsText = std::getenv("VORLANE_BENCH_TAKE_SECONDS");
    const int seconds = secondsText ? std::max(5, std::atoi(secondsText)) : 60;
    AnimatedClient client;
    const DisplayInfo display = primaryDisplay();
    TemporaryFolder folder;
    const CaptureTarget target = CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height});
    for (auto _ : state) {
        RecordingClock clock;
        ScreenCaptureManager capture;
        auto c = CaptureConfiguration::forTarget(target, display.scaleFactor, 60, {});
        c.capturesAudio = true;
        capture.startRecording(target, c, folder.path() / "take.mov", clock);
        std::vector<long> rss;
        for (int s = 0; s < seconds; ++s) {
            std::this_thread::sleep_for(1s);
            rss.push_back(residentKilobytes());
        }
        const auto counters = capture.admissionCounters();
        const auto stopStart = std::chrono::steady_clock::now();
        clock.stop(HostTime::now());
        capture.stopRecording();
        const double stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopStart).count();
        const auto after = capture.admissionCounters();
        const double changed = static_cast<double>(after.admitted + after.droppedByAdmission);
        const double keptPercent = changed > 0 ? 100.0 * static_cast<double>(after.written) / changed : 0;
        const std::size_t tenth = std::max<std::size_t>(1, rss.size() / 10);
        const long early = *std::max_element(rss.begin() + static_cast<long>(std::min(rss.size() - 1, tenth)),
                                             rss.begin() + static_cast<long>(std::min(rss.size(), 3 * tenth)));
        const long late = *std::max_element(rss.end() - static_cast<long>(tenth), rss.end());
        state.counters["kept_percent"] = keptPercent;
        state.counters["dropped_by_admission"] = static_cast<double>(after.droppedByAdmission);
        state.counters["stop_s"] = stopSeconds;
        std::printf("%d s 1080p60 take: %.0f changed frames, %.1f %% written (target >= 99 %%), %lld dropped by admission"
                    " (target 0 on 8 cores), %lld dropped by the encoder queue\n",
                    seconds, changed, keptPercent, static_cast<long long>(after.droppedByAdmission),
                    static_cast<long long>(after.droppedByWriter));
        std::printf("memory: %ld MB early in the take, %ld MB at its end (target: flat); stop to final files %.2f s"
                    " (target <= 2 s)\n", early / 1024, late / 1024, stopSeconds);
        (void)counters;
    }
}
BENCHMARK(Take1080p60)->Iterations(1)->Unit(benchmark::kSecond);

void LoadedTake1080p60(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const char* secondsText = std::getenv("VORLANE_BENCH_TAKE_SECONDS");
    const int seconds = secondsText ? std::max(5, std::atoi(secondsText)) : 60;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    AnimatedClient client;
    const DisplayInfo display = primaryDisplay();
    TemporaryFolder folder;
    const CaptureTarget target = CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height});
    for (auto _ : state) {
        MachineLoad load(2 * cores);
        std::this_thread::sleep_for(1s);   // the load in place before the take chooses its encoder
        RecordingClock clock;
        ScreenCaptureManager capture;
        FrameCostRecorder costs;
        capture.delegate = &costs;
        auto c = CaptureConfiguration::forTarget(target, display.scaleFactor, 60, {});
        c.capturesAudio = true;
        const auto url = folder.path() / "loaded.mov";
        capture.startRecording(target, c, url, clock);
        double runnable = 0;
        for (int s = 0; s < seconds; ++s) {
            std::this_thread::sleep_for(1s);
            runnable += runnableThreadsNow();
        }
        const std::string loadDuringTake = loadAverage();
        const double recordedSeconds = static_cast<double>(clock.recordedDurationNs(HostTime::now())) / 1e9;
        clock.stop(HostTime::now());
        const auto result = capture.stopRecording();
        capture.delegate = nullptr;
        const auto counters = capture.admissionCounters();
        const int64_t withoutBuffer = capture.framesWithoutBuffer();
        const double changed = static_cast<double>(counters.admitted + counters.droppedByAdmission + withoutBuffer);
        const double keptPercent = changed > 0 ? 100.0 * static_cast<double>(counters.written) / changed : 0;
        const double p50 = percentile(costs.costMs(), 0.5), p99 = percentile(costs.costMs(), 0.99);

        auto video = probe(url, "v:0");
        std::map<std::string, std::string> audio;
        if (result && result->systemAudioURL) audio = probe(*result->systemAudioURL, "a:0");
        const double videoSeconds = std::atof(video["duration"].c_str());
        const double audioSeconds = std::atof(audio["duration"].c_str());
        const long long packets = std::atoll(video["nb_read_packets"].c_str());
        // The stop repeats the last picture once, so the file may hold one frame more than was written.
        const bool framesRight = packets >= counters.written && packets <= counters.written + 1;
        const bool videoRight = video["width"] == std::to_string(c.width) && video["height"] == std::to_string(c.height) &&
                                framesRight && std::abs(videoSeconds - recordedSeconds) < 0.1;
        const bool audioRight = std::abs(audioSeconds - recordedSeconds) < 0.1;

        state.counters["kept_percent"] = keptPercent;
        state.counters["p99_ms"] = p99;
        std::printf("load: %s during the %d s take (%.1f threads ready to run on average, %d cores); "
                    "load average at its end %s\n",
                    load.tool().c_str(), seconds, runnable / seconds, cores, loadDuringTake.c_str());
        std::printf("changed frames written: %.1f %% of %.0f (target >= 95 %%): %lld dropped at admission, %lld not grabbed"
                    " for want of a buffer, %lld dropped by the encoder queue\n",
                    keptPercent, changed, static_cast<long long>(counters.droppedByAdmission),
                    static_cast<long long>(withoutBuffer), static_cast<long long>(counters.droppedByWriter));
        std::printf("capture thread per frame (grab and hand-off): wall p50 %.2f ms, p99 %.2f ms; its own CPU p50 %.2f ms,"
                    " p99 %.2f ms; over %zu frames (target: p99 <= 4 ms)\n",
                    p50, p99, percentile(costs.cpuMs(), 0.5), percentile(costs.cpuMs(), 0.99), costs.costMs().size());
        std::printf("ffprobe: video %s %sx%s, %lld frames for %lld written, %.2f s; system audio %s %.2f s"
                    " (target: 1080p, one frame per written frame, both the take's %.2f s within 0.1 s): %s\n",
                    video["codec_name"].c_str(), video["width"].c_str(), video["height"].c_str(), packets,
                    static_cast<long long>(counters.written), videoSeconds, audio["codec_name"].c_str(), audioSeconds,
                    recordedSeconds, videoRight && audioRight ? "right" : "WRONG");
    }
}
BENCHMARK(LoadedTake1080p60)->Iterations(1)->Unit(benchmark::kSecond);

void EncoderThroughput(benchmark::State& state) {
    const auto codec = state.range(0) == 0 ? ScreenVideoCodec::hevc : ScreenVideoCodec::h264;
    const int height = static_cast<int>(state.range(1));
    const int width = height * 16 / 9;
    const bool twoCores = state.range(2) != 0;
    double fps = 0;
    {
        std::optional<testsupport::CoreLimit> limit;
        if (twoCores) limit.emplace(2);
        for (auto _ : state) fps = measureEncoderThroughput(codec, width, height, 60, height > 1080 ? 60 : 120, 10.0);
    }
    state.counters["fps"] = fps;
    std::printf("%s %dx%d on %s: %.1f fps, headroom %.2fx over 60 fps (HEVC is chosen at >= 1.5x)\n",
                codec == ScreenVideoCodec::hevc ? "HEVC (libx265 ultrafast)" : "H.264 (libx264 veryfast)", width, height,
                twoCores ? "2 cores" : "all cores", fps, fps / 60);
}
BENCHMARK(EncoderThroughput)
    ->ArgsProduct({{0, 1}, {1080, 2160}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
