#include "Take/Capture/MicrophoneLevelMonitor.h"
#include "Take/Capture/MicrophoneRecorder.h"
#include "Platform/Audio/PulseAudioServer.h"
#include "Platform/Media/AudioFileReader.h"

#include "Take/Capture/Devices/PipeMicrophone.h"
#include "Take/Capture/Devices/QtTestApp.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <random>

namespace vorlane {
namespace {

using testsupport::PipeMicrophone;
using testsupport::pulseAudioRunning;
using testsupport::spinUntil;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// --- The meter's arithmetic -------------------------------------------------------------------

AudioSampleBuffer sineBuffer(int channels, const std::vector<double>& amplitudes, int frames = 4800) {
    AudioSampleBuffer b;
    b.format = AudioStreamDescription::interleavedFloat32(48000, static_cast<uint32_t>(channels));
    b.frameCount = frames;
    b.presentationTime = MediaTime{0, 1'000'000'000};
    b.buffers.resize(1);
    b.buffers[0].channels = static_cast<uint32_t>(channels);
    b.buffers[0].bytes.resize(static_cast<std::size_t>(frames * channels) * sizeof(float));
    auto* p = reinterpret_cast<float*>(b.buffers[0].bytes.data());
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            *p++ = static_cast<float>(amplitudes[static_cast<std::size_t>(c)] * std::sin(2 * std::numbers::pi * 1000 * f / 48000.0));
    return b;
}

TEST(AudioPowerMeter, LoudestChannelAgainstAFullScaleSineMappedFromMinusFiftyToZero) {
    AudioPowerMeter meter;
    EXPECT_FALSE(meter.takeAveragePower());
    const double minus25 = std::pow(10.0, -25.0 / 20.0);
    meter.add(sineBuffer(2, {0.001, minus25}));
    const auto power = meter.takeAveragePower();
    ASSERT_TRUE(power);
    EXPECT_NEAR(*power, -25.0f, 0.05f);
    EXPECT_NEAR(AudioPowerMeter::level(*power), 0.5, 0.002);
    EXPECT_FALSE(meter.takeAveragePower());   // every reading starts a new interval

    meter.add(sineBuffer(1, {1.0}));
    EXPECT_NEAR(*meter.takeAveragePower(), 0.0f, 0.05f);
    meter.add(sineBuffer(1, {0.0}));
    EXPECT_EQ(*meter.takeAveragePower(), AudioPowerMeter::silenceDecibels);

    const struct {
        float power;
        double level;
    } cases[] = {{0, 1}, {-25, 0.5}, {-50, 0}, {-80, 0}, {6, 1}, {NAN, 0}, {INFINITY, 0}, {-INFINITY, 0}, {-160, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(AudioPowerMeter::level(c.power), c.level) << c.power;
}

// --- The level monitor -------------------------------------------------------------------------

TEST(MicrophoneLevelMonitor, WithoutAccessOrForAnUnknownInputNothingRunsAndTheLevelIsZero) {
    testsupport::qtApp();
    int captures = 0;
    MicrophoneLevelMonitor::Environment env;
    env.microphoneAllowed = [] { return false; };
    env.resolve = [](const std::string& id) -> std::optional<AudioInputDevice> {
        if (id.empty() || id == "known") return AudioInputDevice{"known", "Known", 1, 48000};
        return std::nullopt;
    };
    env.makeCapture = [&]() -> std::unique_ptr<AudioInputCapture> {
        ++captures;
        return nullptr;
    };
    MicrophoneLevelMonitor denied(env);
    denied.start("known");
    EXPECT_FALSE(denied.isMetering());
    EXPECT_EQ(denied.level(), 0);

    env.microphoneAllowed = [] { return true; };
    MicrophoneLevelMonitor unknown(env);
    unknown.start("unplugged");   // never falls back to the default input
    EXPECT_FALSE(unknown.isMetering());
    EXPECT_EQ(captures, 0);

    // A capture that cannot start leaves the meter stopped at 0.
    struct Refusing final : AudioInputCapture {
        void start(const AudioInputDevice&, BufferHandler, EndHandler) override { throw PulseAudioError("refused"); }
        void stop() override {}
    };
    env.makeCapture = [&]() -> std::unique_ptr<AudioInputCapture> {
        ++captures;
        return std::make_unique<Refusing>();
    };
    MicrophoneLevelMonitor refused(env);
    refused.start("");
    EXPECT_TRUE(spinUntil([&] { return !refused.isMetering(); }, 5000));
    EXPECT_EQ(refused.level(), 0);
    EXPECT_EQ(captures, 1);
}

TEST(MicrophoneLevelMonitor, ReadsAMinus25DbfsSineOnThePipeMicrophoneAsOneHalf) {
    if (!pulseAudioRunning()) GTEST_SKIP() << "needs scripts/test-services.sh";
    testsupport::qtApp();
    PipeMicrophone mic;
    ASSERT_TRUE(mic.ok());
    const double amplitude = std::pow(10.0, -25.0 / 20.0);
    mic.feed([amplitude](int64_t f) { return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 440.0 * f / 48000.0)); });

    std::vector<double> levels;   // outlives the monitor, which may still report while it goes
    MicrophoneLevelMonitor monitor;
    QObject::connect(&monitor, &MicrophoneLevelMonitor::levelChanged, [&](double level) { levels.push_back(level); });
    monitor.start(mic.name());
    ASSERT_TRUE(monitor.isMetering());
    // Let the stream settle, then look at a second of readings.
    ASSERT_TRUE(spinUntil([&] { return levels.size() >= 25; }, 20000));
    std::vector<double> settled(levels.end() - 10, levels.end());
    std::sort(settled.begin(), settled.end());
    EXPECT_NEAR(settled[5], 0.5, 0.02);
    monitor.stop();
    EXPECT_EQ(monitor.level(), 0);
    EXPECT_EQ(levels.back(), 0);

    // A source name nobody has: no meter, even though a default input exists.
    monitor.start(mic.name() + "_gone");
    EXPECT_FALSE(monitor.isMetering());
}

TEST(PulseAudioServer, InputsLeaveMonitorsOutAndResolveOnlyKnownNames) {
    if (!pulseAudioRunning()) GTEST_SKIP() << "needs scripts/test-services.sh";
    PipeMicrophone pipe;
    ASSERT_TRUE(pipe.ok());
    const auto devices = PulseAudioServer::inputDevices();
    auto has = [&](const std::string& id) {
        return std::any_of(devices.begin(), devices.end(), [&](const auto& d) { return d.uniqueID == id; });
    };
    EXPECT_TRUE(has("mic"));
    EXPECT_TRUE(has(pipe.name()));
    EXPECT_FALSE(has("speakers.monitor"));
    EXPECT_EQ(PulseAudioServer::defaultInputDeviceID(), "mic");
    EXPECT_EQ(PulseAudioServer::resolve("")->uniqueID, "mic");
    EXPECT_EQ(PulseAudioServer::resolve(pipe.name())->channels, 1);
    EXPECT_FALSE(PulseAudioServer::resolve("speakers.monitor"));
    EXPECT_FALSE(PulseAudioServer::resolve("/dev/snd/pcmC0D0c"));
}

// --- The recorder with a capture and a writer of the test's own ----------------------------------

struct FakeCapture final : AudioInputCapture {
    std::function<void(FakeCapture&)> onStart;
    BufferHandler buffers;
    EndHandler ended;
    // Shared, so that a test can count stops after the recorder has let the capture go.
    std::shared_ptr<std::atomic<int>> stops = std::make_shared<std::atomic<int>>(0);
    void start(const AudioInputDevice&, BufferHandler onBuffer, EndHandler onEnd) override {
        buffers = std::move(onBuffer);
        ended = std::move(onEnd);
        if (onStart) onStart(*this);
    }
    void stop() override { ++*stops; }
};

struct FakeWriter final : RecordingAudioWriting {
    std::mutex mutex;
    std::vector<AudioSampleBuffer> appended;
    bool started = false;
    void startWriting(const std::filesystem::path&, int channels) override {
        EXPECT_EQ(channels, 1);
        started = true;
    }
    void appendSampleBuffer(AudioSampleBuffer buffer) override {
        std::lock_guard lock(mutex);
        appended.push_back(std::move(buffer));
    }
    std::optional<std::filesystem::path> stopWriting() override {
        if (appended.empty()) return std::nullopt;
        return std::filesystem::path("mic.m4a");
    }
};

struct RecorderRig {
    FakeCapture* capture = nullptr;
    FakeWriter* writer = nullptr;
    std::function<void(FakeCapture&)> onStart;
    std::optional<AudioInputDevice> defaultDevice = AudioInputDevice{"mic", "Mic", 1, 48000};
    MicrophoneRecorder recorder{[this] {
                                    auto c = std::make_unique<FakeCapture>();
                                    c->onStart = onStart;
                                    capture = c.get();
                                    return c;
                                },
                                [this] {
                                    auto w = std::make_unique<FakeWriter>();
                                    writer = w.get();
                                    return w;
                                },
                                [this] { return defaultDevice; }};
    std::vector<std::string> failures;
    RecorderRig() {
        recorder.onFailure = [this](const std::string& m) { failures.push_back(m); };
    }
};

AudioSampleBuffer monoBuffer(int64_t hostNs, int frames = 480) {
    auto b = AudioSampleBuffer::zeroed(AudioStreamDescription::interleavedFloat32(48000, 1), frames, MediaTime{hostNs, 1'000'000'000});
    return b;
}

TEST(MicrophoneRecorder, StartErrorsSayWhatFailed) {
    RecorderRig noDevice;
    noDevice.defaultDevice.reset();
    RecordingClock clock;
    try {
        noDevice.recorder.startRecording("mic.m4a", std::nullopt, clock);
        FAIL();
    } catch (const MicrophoneRecorderError& e) {
        EXPECT_EQ(e.reason(), MicrophoneRecorderError::Reason::noDeviceAvailable);
        EXPECT_EQ(e.userDescription(), "No microphone device available");
    }
    EXPECT_FALSE(noDevice.recorder.stopRecording());

    RecorderRig refused;
    refused.onStart = [](FakeCapture&) { throw std::runtime_error("no such entity"); };
    try {
        refused.recorder.startRecording("mic.m4a", std::nullopt, clock);
        FAIL();
    } catch (const MicrophoneRecorderError& e) {
        EXPECT_EQ(e.reason(), MicrophoneRecorderError::Reason::inputConfigFailed);
        EXPECT_EQ(e.userDescription(), "Failed to configure microphone input");
    }
    EXPECT_FALSE(refused.recorder.stopRecording());   // nothing was written
    EXPECT_FALSE(refused.recorder.stopRecording());
}

TEST(MicrophoneRecorder, OneReportPerStartAndNothingTakenAfterIt) {
    RecorderRig rig;
    RecordingClock clock;
    clock.start(HostTime::fromNanoseconds(1'000'000'000));
    rig.recorder.startRecording("mic.m4a", std::nullopt, clock);
    rig.capture->buffers(monoBuffer(900'000'000));     // before the first frame: nothing
    rig.capture->buffers(monoBuffer(1'100'000'000));
    ASSERT_EQ(rig.writer->appended.size(), 1u);
    EXPECT_EQ(rig.writer->appended[0].presentationTime->convertedTo(1'000'000'000).value, 100'000'000);

    rig.capture->ended(AudioInputCapture::EndReason::failed, "stream failed");
    rig.capture->ended(AudioInputCapture::EndReason::disconnected, "gone");
    rig.writer->onFailure("writer failed");
    rig.capture->buffers(monoBuffer(1'200'000'000));
    ASSERT_EQ(rig.failures.size(), 1u);
    EXPECT_EQ(rig.failures[0], "The microphone stopped. The screen recording continues.");
    EXPECT_EQ(rig.writer->appended.size(), 1u);
    const auto stops = rig.capture->stops;
    EXPECT_EQ(rig.recorder.stopRecording(), std::filesystem::path("mic.m4a"));   // what came before is kept
    EXPECT_GE(stops->load(), 1);
    EXPECT_FALSE(rig.recorder.stopRecording());
}

// --- The recorder on a real PulseAudio source ---------------------------------------------------

// White noise of a fixed seed, 50 ms: a burst whose place cross-correlation finds exactly.
std::vector<float> burst(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> out(2400);
    for (auto& v : out) v = noise(random);
    return out;
}

struct Match {
    double seconds = 0;
    double strength = 0;   // normalised correlation, 1 for an exact copy
};

Match find(const std::vector<float>& signal, const std::vector<float>& pattern, int rate) {
    Match best;
    double patternEnergy = 0;
    for (float v : pattern) patternEnergy += double(v) * v;
    for (std::size_t at = 0; at + pattern.size() <= signal.size(); at += 1) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            dot += double(signal[at + i]) * pattern[i];
            energy += double(signal[at + i]) * signal[at + i];
        }
        const double strength = energy > 0 ? dot / std::sqrt(energy * patternEnergy) : 0;
        if (strength > best.strength) best = {double(at) / rate, strength};
    }
    return best;
}

TEST(MicrophoneRecorderOnPulseAudio, BurstsLandAtTheirRecordedTimesAndPausedOrEarlyAudioIsAbsent) {
    if (!pulseAudioRunning()) GTEST_SKIP() << "needs scripts/test-services.sh";
    PipeMicrophone mic;
    ASSERT_TRUE(mic.ok());
    const auto device = PulseAudioServer::device(mic.name());
    ASSERT_TRUE(device);
    TemporaryFolder folder;
    const auto file = folder.path() / "take.mic.m4a";

    // Bursts at these offsets (seconds from the first written frame): before the take, in the take,
    // inside a pause, after it.
    const double early = 0.3, first = 1.0, paused = 1.7, late = 2.3;
    const auto a = burst(1), b = burst(2), c = burst(3), d = burst(4);
    auto at = [](double seconds) { return static_cast<int64_t>(seconds * PipeMicrophone::rate); };
    const std::vector<std::pair<int64_t, const std::vector<float>*>> schedule{
        {at(early), &a}, {at(first), &b}, {at(paused), &c}, {at(late), &d}};
    const int64_t writeStart = mic.feed([&](int64_t f) {
        for (auto& [start, pattern] : schedule)
            if (f >= start && f < start + int64_t(pattern->size())) return (*pattern)[std::size_t(f - start)];
        return 0.0f;
    });
    auto hostAt = [&](double seconds) { return writeStart + static_cast<int64_t>(seconds * 1e9); };
    auto sleepUntil = [&](double seconds) {
        const int64_t wait = hostAt(seconds) - HostTime::now().nanoseconds;
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    };

    RecordingClock clock;
    MicrophoneRecorder recorder;
    std::vector<std::string> failures;
    recorder.onFailure = [&](const std::string& m) { failures.push_back(m); };
    recorder.startRecording(file, device, clock);
    sleepUntil(0.6);
    const int64_t epoch = HostTime::now().nanoseconds;   // the first screen frame
    clock.start(HostTime::fromNanoseconds(epoch));
    sleepUntil(1.5);
    const int64_t pauseStart = HostTime::now().nanoseconds;
    clock.pause(HostTime::fromNanoseconds(pauseStart));
    sleepUntil(2.0);
    const int64_t pauseEnd = HostTime::now().nanoseconds;
    clock.resume(HostTime::fromNanoseconds(pauseEnd));
    sleepUntil(2.8);
    clock.stop(HostTime::now());
    const auto written = recorder.stopRecording();
    mic.stopFeeding();
    ASSERT_TRUE(written);
    EXPECT_TRUE(failures.empty());

    AudioFileReader reader(*written, {48000, 1});
    const auto samples = reader.readAllMono();
    const double seconds = double(samples.size()) / 48000;
    const double expectedLength = (hostAt(2.8) - epoch - (pauseEnd - pauseStart)) / 1e9;
    EXPECT_NEAR(seconds, expectedLength, 0.3);

    const Match foundB = find(samples, b, 48000), foundD = find(samples, d, 48000);
    const Match foundA = find(samples, a, 48000), foundC = find(samples, c, 48000);
    EXPECT_GT(foundB.strength, 0.7);
    EXPECT_GT(foundD.strength, 0.7);
    EXPECT_LT(foundA.strength, 0.3) << "audio from before the first screen frame is in the file";
    EXPECT_LT(foundC.strength, 0.3) << "audio from inside the pause is in the file";
    const double expectedB = (hostAt(first) - epoch) / 1e9;
    const double expectedD = (hostAt(late) - epoch - (pauseEnd - pauseStart)) / 1e9;
    EXPECT_NEAR(foundB.seconds, expectedB, 0.1);
    EXPECT_NEAR(foundD.seconds, expectedD, 0.1);
    // The pause (half a second) leaves no gap: the distance between the two is exact up to the
    // stream's timing, which may be set again by up to 40 ms.
    EXPECT_NEAR(foundD.seconds - foundB.seconds, expectedD - expectedB, 0.045);
}

TEST(MicrophoneRecorderOnPulseAudio, UnloadingTheSourceReportsTheDisconnectionOnceAndKeepsTheFile) {
    if (!pulseAudioRunning()) GTEST_SKIP() << "needs scripts/test-services.sh";
    PipeMicrophone mic;
    ASSERT_TRUE(mic.ok());
    const auto device = PulseAudioServer::device(mic.name());
    ASSERT_TRUE(device);
    TemporaryFolder folder;
    mic.feed([](int64_t f) { return static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440.0 * f / 48000.0)); });

    RecordingClock clock;
    clock.start(HostTime::now());
    MicrophoneRecorder recorder;
    std::mutex mutex;
    std::vector<std::string> failures;
    recorder.onFailure = [&](const std::string& m) {
        std::lock_guard lock(mutex);
        failures.push_back(m);
    };
    recorder.startRecording(folder.path() / "take.mic.m4a", device, clock);
    sleepMs(600);
    mic.unload();
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard lock(mutex);
            if (!failures.empty()) break;
        }
        sleepMs(50);
    }
    sleepMs(200);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], "The microphone was disconnected. The screen recording continues.");
    }
    clock.stop(HostTime::now());
    const auto written = recorder.stopRecording();
    ASSERT_TRUE(written);
    AudioFileReader reader(*written, {48000, 1});
    EXPECT_GT(reader.readAllMono().size(), 48000u / 5);
}

}  // namespace
}  // namespace vorlane
