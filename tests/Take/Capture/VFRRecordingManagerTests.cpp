#include "Take/Capture/VFRRecordingManager.h"
#include "Nanoseconds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorlane {
namespace {

using testsupport::ms;
using testsupport::sec;

// Shared between a test and the writers it hands the manager (which owns them).
struct WriterLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> appendsNs;
    std::vector<const PixelBuffer*> appendedBuffers;
    std::optional<int64_t> finishedAtNs;
    bool cancelledPreserving = false;
    bool gateOpen = true;
    int appendsInside = 0;            // appends blocked at the gate right now
    int failFromAppend = -1;          // append index from which the writer reports failure
    bool finishThrows = false;
    std::vector<AudioSampleBuffer> audio;
    bool audioStartThrows = false;

    void setGate(bool open) {
        std::lock_guard lock(mutex);
        gateOpen = open;
        changed.notify_all();
    }
    void waitForBlockedAppend() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return appendsInside > 0; });
    }
};

class FakeVideoWriter final : public RecordingVideoWriting {
public:
    explicit FakeVideoWriter(WriterLog& log) : m_log(log) {}
    void startWriting(std::optional<MediaTime>) override {}
    VideoFrameAppendResult appendVideoPixelBuffer(const PixelBufferRef& buffer, MediaTime t) override {
        std::unique_lock lock(m_log.mutex);
        ++m_log.appendsInside;
        m_log.changed.notify_all();
        m_log.changed.wait(lock, [&] { return m_log.gateOpen; });
        --m_log.appendsInside;
        const int index = static_cast<int>(m_log.appendsNs.size());
        m_log.appendsNs.push_back(t.convertedTo(1'000'000'000).value);
        m_log.appendedBuffers.push_back(buffer.get());
        if (m_log.failFromAppend >= 0 && index >= m_log.failFromAppend)
            return VideoFrameAppendResult::failed(
                std::make_exception_ptr(VideoWriterError(VideoWriterError::Reason::failedToAppend)));
        return VideoFrameAppendResult::appended();
    }
    std::filesystem::path finishWriting(std::optional<MediaTime> at) override {
        std::lock_guard lock(m_log.mutex);
        m_log.finishedAtNs = at ? at->convertedTo(1'000'000'000).value : -1;
        if (m_log.finishThrows) throw VideoWriterError(VideoWriterError::Reason::failedToFinish, "disk gone");
        return "/takes/take.mov";
    }
    void cancelWriting(bool preserveFile) override {
        std::lock_guard lock(m_log.mutex);
        m_log.cancelledPreserving = preserveFile;
    }

private:
    WriterLog& m_log;
};

class FakeAudioWriter final : public RecordingAudioWriting {
public:
    explicit FakeAudioWriter(WriterLog& log) : m_log(log) {}
    void startWriting(const std::filesystem::path& file, int) override {
        if (m_log.audioStartThrows) throw VorlaneError("No room for audio");
        m_file = file;
    }
    void appendSampleBuffer(AudioSampleBuffer buffer) override {
        std::lock_guard lock(m_log.mutex);
        m_log.audio.push_back(std::move(buffer));
    }
    std::optional<std::filesystem::path> stopWriting() override {
        std::lock_guard lock(m_log.mutex);
        if (m_log.audio.empty()) return std::nullopt;
        return m_file;
    }

private:
    WriterLog& m_log;
    std::filesystem::path m_file;
};

class Admission : public ::testing::Test {
protected:
    void SetUp() override { pixels.assign(4 * 4 * 2, 0x7f); }

    std::unique_ptr<VFRRecordingManager> make(int fps = 30) {
        auto m = std::make_unique<VFRRecordingManager>(
            fps, clock, [this](const auto&, const auto&) { return std::make_unique<FakeVideoWriter>(log); },
            [this] { return std::make_unique<FakeAudioWriter>(log); }, [this] { return HostTime::fromNanoseconds(now.load()); });
        m->onFailure = [this](const std::string& message) {
            std::lock_guard lock(log.mutex);
            failures.push_back(message);
        };
        m->onFatalFailure = [this](std::exception_ptr) { ++fatalFailures; };
        return m;
    }
    CaptureConfiguration configuration(bool audio = false) {
        CaptureConfiguration c;
        c.width = 4;
        c.height = 2;
        c.frameRate = 30;
        c.capturesAudio = audio;
        return c;
    }
    void frame(VFRRecordingManager& m, int64_t hostNs) {
        m.receiveFrame({pixels.data(), 4, 2, 16, MediaTime{hostNs, 1'000'000'000}, nullptr}, kHostClockSource);
    }
    // Waits until every admitted frame has been through the writer queue.
    static void settle(const VFRRecordingManager& m) {
        for (;;) {
            const auto c = m.counters();
            if (c.completed == c.admitted) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void settledFrame(VFRRecordingManager& m, int64_t hostNs) {
        frame(m, hostNs);
        settle(m);
    }

    RecordingClock clock;
    WriterLog log;
    std::vector<uint8_t> pixels;
    std::vector<std::string> failures;
    std::atomic<int> fatalFailures{0};
    std::atomic<int64_t> now{0};
};

TEST_F(Admission, TheFirstFrameStartsTheClockAndFramesAreWrittenAtTheirRecordedTime) {
    auto m = make();
    frame(*m, 5 * sec);   // before the start: not admitted
    m->startRecording("/takes/take.mov", configuration());
    frame(*m, 10 * sec);
    frame(*m, 10 * sec + 500 * ms);
    now = 10 * sec + 510 * ms;
    const auto result = m->stopRecording();
    EXPECT_EQ(log.appendsNs, (std::vector<int64_t>{0, 500 * ms}));
    EXPECT_EQ(result.videoURL, std::filesystem::path("/takes/take.mov"));
    EXPECT_FALSE(result.systemAudioURL);
}

TEST_F(Admission, AtMostThreeFramesArePendingAndTheFourthIsDropped) {
    auto m = make();
    m->startRecording("/takes/take.mov", configuration());
    log.setGate(false);
    frame(*m, 1 * sec);
    log.waitForBlockedAppend();
    frame(*m, 1 * sec + 10 * ms);
    frame(*m, 1 * sec + 20 * ms);
    frame(*m, 1 * sec + 30 * ms);   // dropped
    EXPECT_EQ(m->counters().droppedByAdmission, 1);
    log.setGate(true);
    now = 1 * sec + 40 * ms;
    m->stopRecording();
    EXPECT_EQ(log.appendsNs, (std::vector<int64_t>{0, 10 * ms, 20 * ms}));
    EXPECT_EQ(m->counters().admitted, 3);
}

TEST_F(Admission, AFrameInTheSourcesPooledBufferIsWrittenFromItAndABorrowedOneIsCopied) {
    auto m = make();
    m->startRecording("/takes/take.mov", configuration());
    auto pool = PixelBufferPool::make(4, 2);
    PixelBufferRef pooled = pool->acquire();
    m->receiveFrame({pooled->data(), 4, 2, pooled->bytesPerRow(), MediaTime{1 * sec, 1'000'000'000}, pooled},
                    kHostClockSource);
    frame(*m, 1 * sec + 10 * ms);
    // A buffer of another size than the frame it claims to hold is not trusted: copied.
    PixelBufferRef wrongSize = PixelBufferPool::make(8, 2)->acquire();
    m->receiveFrame({pixels.data(), 4, 2, 16, MediaTime{1 * sec + 20 * ms, 1'000'000'000}, wrongSize},
                    kHostClockSource);
    now = 1 * sec + 30 * ms;
    m->stopRecording();
    ASSERT_EQ(log.appendedBuffers.size(), 3u);
    EXPECT_EQ(log.appendedBuffers[0], pooled.get());
    for (const PixelBuffer* copy : {log.appendedBuffers[1], log.appendedBuffers[2]}) {
        EXPECT_NE(copy, pooled.get());
        EXPECT_NE(copy, wrongSize.get());
    }
}

TEST_F(Admission, AFrameAtOrBeforeTheLastWrittenOneIsSkippedAndReleasesItsPlace) {
    auto m = make();
    m->startRecording("/takes/take.mov", configuration());
    settledFrame(*m, 1 * sec);
    settledFrame(*m, 1 * sec + 200 * ms);
    settledFrame(*m, 1 * sec + 100 * ms);
    settledFrame(*m, 1 * sec + 200 * ms);
    for (int i = 0; i < 5; ++i) settledFrame(*m, 1 * sec + (300 + i) * ms);
    now = 1 * sec + 310 * ms;
    m->stopRecording();
    EXPECT_EQ(log.appendsNs, (std::vector<int64_t>{0, 200 * ms, 300 * ms, 301 * ms, 302 * ms, 303 * ms, 304 * ms}));
    EXPECT_EQ(m->counters().skippedAsLate, 2);
}

TEST_F(Admission, TheStopShowsTheLastFrameUntilOneFrameBeforeTheStop) {
    struct Case {
        int64_t stopAfterNs;
        std::vector<int64_t> appends;
    };
    for (const Case& c : {Case{2 * sec, {0, 2 * sec - 33'333'333}}, Case{20 * ms, {0}}}) {
        RecordingClock fresh;
        WriterLog freshLog;
        VFRRecordingManager m(
            30, fresh, [&](const auto&, const auto&) { return std::make_unique<FakeVideoWriter>(freshLog); },
            nullptr, [&] { return HostTime::fromNanoseconds(3 * sec + c.stopAfterNs); });
        m.startRecording("/takes/take.mov", configuration());
        frame(m, 3 * sec);
        m.stopRecording();
        EXPECT_EQ(freshLog.appendsNs, c.appends);
        EXPECT_EQ(freshLog.finishedAtNs, c.stopAfterNs);
    }
}

TEST_F(Admission, AStopBeforeAnyFrameFinishesAtZero) {
    auto m = make();
    m->startRecording("/takes/take.mov", configuration(true));
    now = 9 * sec;
    const auto result = m->stopRecording();
    EXPECT_TRUE(log.appendsNs.empty());
    EXPECT_EQ(log.finishedAtNs, 0);
    EXPECT_TRUE(result.videoURL);
    EXPECT_FALSE(result.systemAudioURL);   // the audio file never got a buffer
    // A second stop finds no writers.
    EXPECT_EQ(m->stopRecording(), CFRRecordingResult{});
}

TEST_F(Admission, PausedFramesAreRefusedAndTheResumeLeavesNoGap) {
    auto m = make();
    m->startRecording("/takes/take.mov", configuration());
    frame(*m, 1 * sec);
    clock.pause(HostTime::fromNanoseconds(1 * sec + 100 * ms));
    frame(*m, 1 * sec + 500 * ms);
    clock.resume(HostTime::fromNanoseconds(3 * sec + 100 * ms));
    frame(*m, 3 * sec + 200 * ms);
    now = 3 * sec + 210 * ms;
    m->stopRecording();
    EXPECT_EQ(log.appendsNs, (std::vector<int64_t>{0, 200 * ms}));
}

TEST_F(Admission, AFailedAppendStopsTheClockOnceAndTheStopKeepsTheSource) {
    log.failFromAppend = 1;
    log.finishThrows = true;
    auto m = make();
    m->startRecording("/takes/take.mov", configuration());
    now = 1 * sec + 120 * ms;
    settledFrame(*m, 1 * sec);
    settledFrame(*m, 1 * sec + 100 * ms);   // fails: the clock stops at 1.12 s
    settledFrame(*m, 1 * sec + 110 * ms);   // refused
    EXPECT_EQ(log.appendsNs, (std::vector<int64_t>{0, 100 * ms}));
    now = 5 * sec;
    const auto result = m->stopRecording();
    EXPECT_EQ(fatalFailures.load(), 1);
    EXPECT_FALSE(clock.recordedTimeNs(HostTime::fromNanoseconds(1 * sec + 130 * ms)));
    EXPECT_EQ(log.appendsNs.size(), 2u);   // nothing shown again at the stop
    EXPECT_FALSE(result.videoURL);
    EXPECT_TRUE(log.cancelledPreserving);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("Screen recording could not be finalized. Its source has been kept at /takes/take.mov. ", 0), 0u)
        << failures[0];
}

TEST_F(Admission, SystemAudioIsRetimedIntoItsOwnFile) {
    auto m = make();
    m->startRecording("/takes/take.mov", configuration(true));
    frame(*m, 1 * sec);
    AudioSampleBuffer a;
    a.format = AudioStreamDescription::interleavedFloat32(48000, 2);
    a.frameCount = 4800;
    a.presentationTime = MediaTime{950 * ms, 1'000'000'000};
    a.buffers.push_back({2, std::vector<uint8_t>(4800 * 8)});
    m->receiveAudioSample(a, kHostClockSource);
    a.frameCount = 0;
    m->receiveAudioSample(a, kHostClockSource);   // unusable: reported, take goes on
    now = 2 * sec;
    const auto result = m->stopRecording();
    ASSERT_EQ(log.audio.size(), 1u);
    EXPECT_EQ(log.audio[0].frameCount, 2400);
    EXPECT_EQ(log.audio[0].presentationTime->value, 0);
    EXPECT_EQ(result.systemAudioURL, std::filesystem::path("/takes/take.system.m4a"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "System audio could not be synchronized. A capture sample could not be synchronized safely.");
}

TEST_F(Admission, AnAudioWriterThatCannotStartLeavesTheTakeWithoutSystemAudio) {
    log.audioStartThrows = true;
    auto m = make();
    m->startRecording("/takes/take.mov", configuration(true));
    EXPECT_THROW(m->startRecording("/takes/take.mov", configuration(true)), VFRRecordingError);
    frame(*m, 1 * sec);
    now = 1 * sec + 10 * ms;
    const auto result = m->stopRecording();
    EXPECT_TRUE(result.videoURL);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "System audio could not start. The screen recording continues. No room for audio");
}

TEST(CaptureConfiguration, SizesComeFromPointsTimesTheRealScaleAndWindowsAndRegionsSetTheirRectangle) {
    const std::vector<CaptureDisplayBounds> displays{{1, {{0, 0}, {1920, 1080}}}, {2, {{1920, 0}, {1280, 1024}}}};
    const auto display = CaptureConfiguration::forTarget(CaptureTarget::display({1, 1920, 1080}), 1, 60, displays);
    EXPECT_EQ(display.width, 1920);
    EXPECT_EQ(display.height, 1080);
    EXPECT_FALSE(display.sourceRect);
    EXPECT_TRUE(display.capturesShadow);

    const auto window = CaptureConfiguration::forTarget(
        CaptureTarget::window({42, {{2000, 100}, {640.7, 480}}}), 2, 30, displays);
    EXPECT_EQ(window.width, 1280);
    EXPECT_EQ(window.scaleFactor, 2);
    EXPECT_FALSE(window.capturesShadow);
    EXPECT_EQ(window.sourceRect, (Rect{{80, 100}, {640.7, 480}}));

    const auto offscreen = CaptureConfiguration::forTarget(
        CaptureTarget::window({43, {{-5000, -5000}, {100, 100}}}), 1, 30, displays);
    EXPECT_EQ(offscreen.sourceRect, (Rect{{-5000, -5000}, {100, 100}}));

    const auto region = CaptureConfiguration::forTarget(
        CaptureTarget::region({{10, 20}, {640, 360}}, {1, 1920, 1080}), 1, 60, displays);
    EXPECT_EQ(region.width, 640);
    EXPECT_EQ(region.sourceRect, (Rect{{10, 20}, {640, 360}}));
}

}  // namespace
}  // namespace vorlane
