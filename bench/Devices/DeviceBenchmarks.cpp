// The microphone and camera paths of a take:
//   microphone: retiming a 10 ms buffer and handing it to the AAC writer    target: <= 20 us a buffer
//   (also shown: the whole cost with the AAC encoding on the writer's thread)
//   synthetic camera at 1280x720, 30 fps, written as H.264 while a 1080p60
//   screen take is encoded at the same time                                  target: no dropped frame in 60 s
//   opening the camera file at the first frame (it holds the camera's thread) shown beside the four
//   frames a camera buffers
// VORLANE_BENCH_SECONDS shortens the camera run.

#include "Take/Capture/MicrophoneRecorder.h"
#include "Take/Capture/VFRRecordingManager.h"
#include "Take/Capture/WebcamRecorder.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Platform/Media/SystemAudioWriter.h"
#include "Platform/Media/VideoWriter.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace vorlane;

namespace {

struct SilentCapture final : AudioInputCapture {
    void start(const AudioInputDevice&, BufferHandler, EndHandler) override {}
    void stop() override {}
};

AudioSampleBuffer tenMilliseconds(int64_t hostNs) {
    auto b = AudioSampleBuffer::zeroed(AudioStreamDescription::interleavedFloat32(48000, 1), 480, MediaTime{hostNs, 1'000'000'000});
    auto* samples = reinterpret_cast<float*>(b.buffers[0].bytes.data());
    for (int i = 0; i < 480; ++i) samples[i] = 0.2f * std::sin(0.05f * float(i));
    return b;
}

// Buffers per round: 10 s of audio, well inside the writer's queue.
constexpr int kBuffers = 1000;

void runMicrophone(benchmark::State& state, bool includeEncoding) {
    const auto input = tenMilliseconds(0);
    double capturedNs = 0, totalNs = 0;
    int64_t buffers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TemporaryFolder folder;
        RecordingClock clock;
        clock.start(HostTime::fromNanoseconds(1'000'000'000));
        MicrophoneRecorder recorder([] { return std::make_unique<SilentCapture>(); },
                                    [] { return std::make_unique<SystemAudioWriter>(); },
                                    [] { return AudioInputDevice{"bench", "Bench", 1, 48000}; });
        bool failed = false;
        recorder.onFailure = [&](const std::string&) { failed = true; };
        recorder.startRecording(folder.path() / "bench.mic.m4a", std::nullopt, clock);
        AudioSampleBuffer buffer = input;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBuffers; ++i) {
            buffer.presentationTime = MediaTime{1'000'000'000 + int64_t(i) * 10'000'000, 1'000'000'000};
            recorder.receive(buffer);
        }
        const auto captured = std::chrono::steady_clock::now();
        if (!includeEncoding) state.PauseTiming();
        auto file = recorder.stopRecording();
        const auto finished = std::chrono::steady_clock::now();
        if (!includeEncoding) state.ResumeTiming();
        if (!file || failed) state.SkipWithError("the microphone file was not written");
        capturedNs += std::chrono::duration<double, std::nano>(captured - start).count();
        totalNs += std::chrono::duration<double, std::nano>(finished - start).count();
        buffers += kBuffers;
    }
    state.counters["us_per_buffer_capture_thread"] = capturedNs / 1000 / double(buffers);
    state.counters["us_per_buffer_with_encoding"] = totalNs / 1000 / double(buffers);
    state.counters["target_us"] = 20;
    state.SetItemsProcessed(buffers);
}

void BM_MicrophoneRetimeAndQueue(benchmark::State& state) { runMicrophone(state, false); }
BENCHMARK(BM_MicrophoneRetimeAndQueue)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MicrophoneRetimeAndEncode(benchmark::State& state) { runMicrophone(state, true); }
BENCHMARK(BM_MicrophoneRetimeAndEncode)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 1080p60 screen take of moving content, fed on the host clock as the capture would.
class ScreenTake {
public:
    ScreenTake(RecordingClock& clock, const std::filesystem::path& file)
        : m_manager(60, clock,
                    [](const std::filesystem::path& url, const VideoWriterConfiguration& c) -> std::unique_ptr<RecordingVideoWriting> {
                        return std::make_unique<VideoWriter>(url, c);
                    },
                    [] { return std::make_unique<SystemAudioWriter>(); }) {
        CaptureConfiguration configuration;
        configuration.width = 1920;
        configuration.height = 1080;
        configuration.frameRate = 60;
        configuration.capturesAudio = false;
        m_manager.startRecording(file, configuration);
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    CFRRecordingResult stop() {
        m_thread.request_stop();
        m_thread.join();
        return m_manager.stopRecording();
    }

private:
    void run(std::stop_token stop) {
        std::vector<uint8_t> pixels(1920 * 1080 * 4, 40);
        const int64_t start = HostTime::now().nanoseconds;
        for (int64_t n = 0; !stop.stop_requested(); ++n) {
            const int64_t due = start + n * 1'000'000'000 / 60;
            const int64_t wait = due - HostTime::now().nanoseconds;
            if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
            // A bar sweeping across the screen and a changing corner: every frame differs.
            const int x0 = int((n * 16) % 1900);
            for (int y = 0; y < 1080; y += 2) std::memset(&pixels[(std::size_t(y) * 1920 + std::size_t(x0)) * 4], int(n & 0xff), 20 * 4);
            m_manager.receiveFrame(ScreenFrame{pixels.data(), 1920, 1080, 1920 * 4, MediaTime{due, 1'000'000'000}, nullptr},
                                   kHostClockSource);
        }
    }

    VFRRecordingManager m_manager;
    std::jthread m_thread;
};

int64_t framesInFile(const std::filesystem::path& file) {
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                                file.string() + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char line[64] = {0};
    const bool read = fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    return read ? std::atoll(line) : -1;
}

// What the camera's first frame inside a take waits for: opening its H.264 file.
void BM_CameraWriterOpen(benchmark::State& state) {
    TemporaryFolder folder;
    int n = 0;
    for (auto _ : state) {
        VideoWriter writer(folder.path() / ("camera" + std::to_string(n++) + ".mov"), WebcamRecorder::writerConfiguration(1280, 720));
        writer.startWriting(MediaTime{0, 1'000'000'000});
        state.PauseTiming();
        writer.cancelWriting(false);
        state.ResumeTiming();
    }
    state.counters["frame_interval_ms"] = 1000.0 / 30;
    state.counters["camera_buffers_ms"] = 4 * 1000.0 / 30;
}
BENCHMARK(BM_CameraWriterOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SyntheticCameraBesideA1080p60ScreenTake(benchmark::State& state) {
    const char* env = std::getenv("VORLANE_BENCH_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : 60;
    for (auto _ : state) {
        TemporaryFolder folder;
        RecordingClock clock;
        SyntheticCamera* camera = nullptr;
        auto connected = std::make_shared<std::atomic<bool>>(true);
        std::atomic<int> writerDrops{0};
        WebcamRecorder recorder(
            [&](const CameraDeviceInfo&) {
                auto c = std::make_unique<SyntheticCamera>(SyntheticCameraOptions{}, connected);
                camera = c.get();
                return c;
            },
            [&](const std::filesystem::path& url, const VideoWriterConfiguration& c,
                std::function<void()> dropped) -> std::unique_ptr<RecordingVideoWriting> {
                auto w = std::make_unique<VideoWriter>(url, c);
                w->onFrameDropped = [&writerDrops, dropped] {
                    ++writerDrops;
                    dropped();
                };
                return w;
            },
            [] { return CameraDeviceInfo{"synthetic:bench", "Bench"}; });
        std::string failure;
        recorder.onFailure = [&](const std::string& m) { failure = m; };
        ScreenTake screen(clock, folder.path() / "screen.mov");
        recorder.start(std::nullopt, folder.path() / "camera.mov", &clock);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        clock.stop(HostTime::now());
        const auto result = recorder.stopRecording();
        const auto late = camera ? camera->lateFrames() : 0;
        const auto delivered = camera ? camera->deliveredFrames() : 0;
        screen.stop();
        if (!result) {
            state.SkipWithError(("no camera file: " + failure).c_str());
            break;
        }
        const int64_t inFile = framesInFile(result->url);
        const int64_t expected = std::llround(result->duration * 30);
        state.counters["seconds"] = seconds;
        state.counters["camera_frames_delivered"] = double(delivered);
        state.counters["camera_frames_late_at_source"] = double(late);
        state.counters["camera_frames_dropped_by_writer"] = writerDrops.load();
        state.counters["camera_frames_in_file"] = double(inFile);
        state.counters["camera_frames_expected"] = double(expected);
        state.counters["target_dropped"] = 0;
        if (!failure.empty()) state.SetLabel(failure);
    }
}
BENCHMARK(BM_SyntheticCameraBesideA1080p60ScreenTake)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
