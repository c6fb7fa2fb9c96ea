#include "Take/Capture/WebcamRecorder.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Camera/SyntheticCamera.h"

#include "Take/Capture/Devices/PipeMicrophone.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace vorlane {
namespace {

constexpr int64_t ms = 1'000'000;

// A camera the test hands frames to by hand.
struct ManualCamera final : CameraCapture {
    FrameHandler frames;
    EndHandler ended;
    bool failStart = false;
    void start(FrameHandler onFrame, EndHandler onEnd) override {
        if (failStart) throw CameraError("The camera could not start. It may be in use by another app.", "busy");
        frames = std::move(onFrame);
        ended = std::move(onEnd);
    }
    void stop() override {}
};

struct RecordingWriter final : RecordingVideoWriting {
    VideoWriterConfiguration configuration;
    std::function<void()> onFrameDropped;
    std::vector<int64_t> times;   // ns of file time
    std::optional<int64_t> finishedAt;
    std::optional<bool> cancelledKeeping;
    bool failFinish = false;
    void startWriting(std::optional<MediaTime> at) override { EXPECT_EQ(at, (MediaTime{0, 1'000'000'000})); }
    VideoFrameAppendResult appendVideoPixelBuffer(const PixelBufferRef&, MediaTime t) override {
        times.push_back(t.convertedTo(1'000'000'000).value);
        return VideoFrameAppendResult::appended();
    }
    std::filesystem::path finishWriting(std::optional<MediaTime> at) override {
        if (failFinish) throw VideoWriterError(VideoWriterError::Reason::failedToFinish);
        finishedAt = at->convertedTo(1'000'000'000).value;
        return "camera.mov";
    }
    void cancelWriting(bool preserveFile) override { cancelledKeeping = preserveFile; }
};

// What the recorder owns and destroys at its stop; the test keeps the writer itself to look at after.
struct WriterProxy final : RecordingVideoWriting {
    std::shared_ptr<RecordingWriter> target;
    explicit WriterProxy(std::shared_ptr<RecordingWriter> t) : target(std::move(t)) {}
    void startWriting(std::optional<MediaTime> at) override { target->startWriting(at); }
    VideoFrameAppendResult appendVideoPixelBuffer(const PixelBufferRef& b, MediaTime t) override {
        return target->appendVideoPixelBuffer(b, t);
    }
    std::filesystem::path finishWriting(std::optional<MediaTime> at) override { return target->finishWriting(at); }
    void cancelWriting(bool preserveFile) override { target->cancelWriting(preserveFile); }
};

struct CameraRig {
    ManualCamera* camera = nullptr;
    std::shared_ptr<RecordingWriter> writer;
    int writersMade = 0;
    bool writerThrows = false;
    bool failStart = false;
    bool failFinish = false;
    int64_t hostNow = 0;
    std::vector<int64_t> previews;
    std::vector<std::string> failures;
    WebcamRecorder recorder{[this](const CameraDeviceInfo&) {
                                auto c = std::make_unique<ManualCamera>();
                                c->failStart = failStart;
                                camera = c.get();
                                return c;
                            },
                            [this](const std::filesystem::path&, const VideoWriterConfiguration& configuration,
                                   std::function<void()> dropped) -> std::unique_ptr<RecordingVideoWriting> {
                                ++writersMade;
                                if (writerThrows) throw VideoWriterError(VideoWriterError::Reason::failedToStart);
                                auto w = std::make_shared<RecordingWriter>();
                                w->configuration = configuration;
                                w->onFrameDropped = std::move(dropped);
                                w->failFinish = failFinish;
                                writer = w;
                                return std::make_unique<WriterProxy>(w);
                            },
                            [] { return CameraDeviceInfo{"synthetic:default", "Default"}; },
                            [this] { return HostTime::fromNanoseconds(hostNow); }};
    std::shared_ptr<PixelBufferPool> pool = PixelBufferPool::make(64, 48);
    CameraRig() {
        recorder.onPreview = [this](const PixelBufferRef&) { previews.push_back(hostNow); };
        recorder.onFailure = [this](const std::string& m) { failures.push_back(m); };
    }
    // A frame stamped at host time `t`, delivered at that time.
    void frame(int64_t t, std::optional<int64_t> duration = 33'333'333) {
        hostNow = t;
        camera->frames(CameraFrame{pool->acquire(), HostTime::fromNanoseconds(t), duration});
    }
};

TEST(WebcamRecorder, APreviewComesAtMostTenTimesASecondAndWritesNothing) {
    CameraRig rig;
    rig.recorder.start(std::nullopt, std::nullopt, nullptr);
    for (int64_t t = 1000 * ms; t < 2000 * ms; t += 25 * ms) rig.frame(t);
    ASSERT_FALSE(rig.previews.empty());
    EXPECT_EQ(rig.previews.front(), 1000 * ms);   // the first frame always makes one
    for (std::size_t i = 1; i < rig.previews.size(); ++i) EXPECT_GE(rig.previews[i] - rig.previews[i - 1], 100 * ms);
    EXPECT_EQ(rig.previews.size(), 10u);
    EXPECT_EQ(rig.writersMade, 0);
    EXPECT_FALSE(rig.recorder.stopRecording());
}

TEST(WebcamRecorder, TheFileStartsAtItsFirstInTakeFrameAndEndsWithTheTake) {
    CameraRig rig;
    RecordingClock clock;
    clock.start(HostTime::fromNanoseconds(10'000 * ms));
    rig.recorder.start(std::nullopt, "camera.mov", &clock);
    rig.frame(9'900 * ms);            // before the first screen frame
    rig.frame(12'000 * ms);           // the camera starts 2 s into the take
    rig.frame(12'033 * ms);
    rig.frame(12'033 * ms);           // the same recorded time again
    clock.pause(HostTime::fromNanoseconds(12'050 * ms));
    rig.frame(12'066 * ms);           // paused
    clock.resume(HostTime::fromNanoseconds(13'050 * ms));
    rig.frame(13'060 * ms, std::nullopt);   // no duration reported
    ASSERT_TRUE(rig.writer);
    EXPECT_EQ(rig.writer->configuration.videoCodec, ScreenVideoCodec::h264);
    EXPECT_EQ(rig.writer->configuration.frameRate, 30);
    EXPECT_EQ(rig.writer->configuration.videoBitRate, 4'000'000);
    EXPECT_EQ(rig.writer->configuration.keyFrameInterval, 30);
    EXPECT_EQ(rig.writer->configuration.width, 64);
    // File times: 0, 33 ms, and the frame after the pause goes on from where the pause began.
    EXPECT_EQ(rig.writer->times, (std::vector<int64_t>{0, 33 * ms, 60 * ms}));

    // Stopped 10 ms after the last frame: the camera ends with the take, not a frame later.
    rig.hostNow = 13'070 * ms;
    clock.stop(HostTime::fromNanoseconds(13'070 * ms));
    const auto result = rig.recorder.stopRecording();
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(result->startOffset, 2.0);
    EXPECT_NEAR(result->duration, 0.070, 1e-9);
    EXPECT_EQ(rig.writer->finishedAt, 70 * ms);
    EXPECT_FALSE(rig.recorder.stopRecording());
}

TEST(WebcamRecorder, TheLastFrameCountsAThirtiethWhenTheTakeGoesOnLonger) {
    CameraRig rig;
    RecordingClock clock;
    clock.start(HostTime::fromNanoseconds(0));
    rig.recorder.start(std::nullopt, "camera.mov", &clock);
    rig.frame(100 * ms, std::nullopt);
    rig.frame(150 * ms, std::nullopt);
    rig.hostNow = 900 * ms;
    clock.stop(HostTime::fromNanoseconds(900 * ms));
    const auto result = rig.recorder.stopRecording();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->duration, 0.05 + 1.0 / 30, 1e-6);
}

TEST(WebcamRecorder, FailuresAreReportedOnceAndKeepWhatWasWritten) {
    CameraRig rig;
    RecordingClock clock;
    clock.start(HostTime::fromNanoseconds(0));
    rig.recorder.start(std::nullopt, "camera.mov", &clock);
    rig.frame(100 * ms);
    rig.camera->ended(CameraCapture::EndReason::disconnected, "gone");
    rig.camera->ended(CameraCapture::EndReason::failed, "again");
    rig.writer->onFrameDropped();
    rig.frame(200 * ms);
    ASSERT_EQ(rig.failures, std::vector<std::string>{"The camera was disconnected. The screen recording continues."});
    EXPECT_EQ(rig.writer->times.size(), 1u);
    rig.hostNow = 300 * ms;
    const auto result = rig.recorder.stopRecording();
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->duration, 1.0 / 30, 1e-6);

    // A take with no camera frame inside it gives nothing.
    CameraRig empty;
    RecordingClock later;
    later.start(HostTime::fromNanoseconds(5'000 * ms));
    empty.recorder.start(std::nullopt, "camera.mov", &later);
    empty.frame(100 * ms);
    EXPECT_FALSE(empty.recorder.stopRecording());
    EXPECT_EQ(empty.writersMade, 0);

    // The writer cannot start: one report, and no file.
    CameraRig noWriter;
    noWriter.writerThrows = true;
    noWriter.recorder.start(std::nullopt, "camera.mov", &clock);
    noWriter.frame(100 * ms);
    noWriter.frame(133 * ms);
    EXPECT_EQ(noWriter.failures.size(), 1u);
    EXPECT_EQ(noWriter.writersMade, 1);
    EXPECT_FALSE(noWriter.recorder.stopRecording());

    // Finishing fails: the file is kept and the user is told.
    CameraRig unfinished;
    unfinished.failFinish = true;
    RecordingClock clock2;
    clock2.start(HostTime::fromNanoseconds(0));
    unfinished.recorder.start(std::nullopt, "camera.mov", &clock2);
    unfinished.frame(100 * ms);
    unfinished.hostNow = 500 * ms;
    EXPECT_FALSE(unfinished.recorder.stopRecording());
    EXPECT_EQ(unfinished.writer->cancelledKeeping, true);
    ASSERT_EQ(unfinished.failures.size(), 1u);
    EXPECT_EQ(unfinished.failures[0].rfind("Camera video could not be finalized. Its source has been kept. ", 0), 0u);
}

TEST(WebcamRecorder, StartErrors) {
    CameraRig busy;
    busy.failStart = true;
    try {
        busy.recorder.start(std::nullopt, std::nullopt, nullptr);
        FAIL();
    } catch (const WebcamError& e) {
        EXPECT_EQ(e.reason(), WebcamError::Reason::configuration);
        EXPECT_EQ(e.userDescription(), "The camera could not start. It may be in use by another app.");
    }
    EXPECT_FALSE(busy.recorder.stopRecording());

    WebcamRecorder none([](const CameraDeviceInfo&) -> std::unique_ptr<CameraCapture> { return nullptr; },
                        [](auto&&...) -> std::unique_ptr<RecordingVideoWriting> { return nullptr; },
                        [] { return std::optional<CameraDeviceInfo>(); });
    try {
        none.start(std::nullopt, std::nullopt, nullptr);
        FAIL();
    } catch (const WebcamError& e) {
        EXPECT_EQ(e.reason(), WebcamError::Reason::noDevice);
        EXPECT_EQ(e.userDescription(), "No camera is available. Connect a camera and try again.");
    }
}

TEST(CameraDevices, IdentifiersAreMatchedNeverOpenedAsPaths) {
    SyntheticCameraOptions options;
    options.name = "Resolve Test";
    const auto added = CameraDevices::addSyntheticCamera(options);
    EXPECT_EQ(added.uniqueID, "synthetic:Resolve Test");
    EXPECT_EQ(CameraDevices::resolve(added.uniqueID), added);
    for (const char* hostile : {"/dev/video0", "../../dev/video0", "/etc/passwd", "synthetic:Nobody"}) {
        EXPECT_FALSE(CameraDevices::resolve(hostile)) << hostile;
        EXPECT_THROW(CameraDevices::open({hostile, "x"}), CameraError) << hostile;
    }
    CameraDevices::removeSyntheticCamera(added.uniqueID);
    EXPECT_FALSE(CameraDevices::resolve(added.uniqueID));
}

// --- The synthetic camera through the real writer -------------------------------------------------

std::vector<uint8_t> firstFrameBgra(const std::filesystem::path& file, int width, int height) {
    std::vector<uint8_t> out(std::size_t(width) * height * 4);
    FILE* p = popen(("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -pix_fmt bgra -f rawvideo -").c_str(), "r");
    if (!p) return {};
    const std::size_t got = fread(out.data(), 1, out.size(), p);
    pclose(p);
    if (got != out.size()) return {};
    return out;
}

TEST(WebcamRecorderWithSyntheticCamera, WritesAnUnmirroredH264FileOnTheTakesClock) {
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    SyntheticCameraOptions options;
    options.name = "Take Test " + std::to_string(getpid());
    // A small picture keeps the real-time encoder ahead of the camera on a loaded machine.
    options.width = 640;
    options.height = 360;
    const auto device = CameraDevices::addSyntheticCamera(options);
    TemporaryFolder folder;
    const auto file = folder.path() / "take.camera.mov";

    RecordingClock clock;
    WebcamRecorder recorder;   // the machine's cameras, selected by identifier
    std::mutex mutex;
    std::vector<int64_t> previewTimes;
    std::vector<std::string> failures;
    recorder.onPreview = [&](const PixelBufferRef&) {
        std::lock_guard lock(mutex);
        previewTimes.push_back(HostTime::now().nanoseconds);
    };
    recorder.onFailure = [&](const std::string& m) {
        std::lock_guard lock(mutex);
        failures.push_back(m);
    };
    recorder.start(CameraDevices::resolve(device.uniqueID), file, &clock);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64_t epoch = HostTime::now().nanoseconds;
    clock.start(HostTime::fromNanoseconds(epoch));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const int64_t end = HostTime::now().nanoseconds;
    clock.stop(HostTime::fromNanoseconds(end));
    const auto result = recorder.stopRecording();
    CameraDevices::removeSyntheticCamera(device.uniqueID);
    ASSERT_TRUE(result);
    EXPECT_TRUE(failures.empty());
    // The file starts at the first frame inside the take (frames are stamped when the camera made
    // them, so one frame after the take's start unless a loaded machine lost it) and never runs past
    // the take's end; the exact end rule is tested above on a clock of the test's own.
    EXPECT_GE(result->startOffset, 0.0);
    EXPECT_LE(result->startOffset, 0.2);
    EXPECT_LE(result->startOffset + result->duration, (end - epoch) / 1e9 + 1e-6);
    EXPECT_GT(result->duration, 0.3);
    for (std::size_t i = 1; i < previewTimes.size(); ++i) EXPECT_GE(previewTimes[i] - previewTimes[i - 1], 100 * ms);

    const std::string probe = testsupport::runCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" + file.string() + "'");
    EXPECT_EQ(probe, "h264,640,360");
    const auto bgra = firstFrameBgra(file, 640, 360);
    ASSERT_FALSE(bgra.empty());
    // The white block of the pattern is at the top left, as the camera drew it.
    auto luminance = [&](int x, int y) {
        const auto* p = &bgra[(std::size_t(y) * 640 + std::size_t(x)) * 4];
        return (p[0] + p[1] + p[2]) / 3;
    };
    EXPECT_GT(luminance(20, 50), 230);
    EXPECT_LT(luminance(619, 50), 200);
    auto pool = PixelBufferPool::make(640, 360);
    auto picture = pool->acquire();
    for (int y = 0; y < 360; ++y) std::memcpy(picture->row(y), &bgra[std::size_t(y) * 640 * 4], 640 * 4);
    EXPECT_TRUE(SyntheticCamera::frameNumber(*picture)) << "the frame counter survives the encoder";
}

TEST(WebcamRecorderWithSyntheticCamera, UnpluggingReportsOnceAndKeepsTheFile) {
    SyntheticCameraOptions options;
    options.name = "Unplug Test " + std::to_string(getpid());
    options.width = 320;
    options.height = 240;
    const auto device = CameraDevices::addSyntheticCamera(options);
    TemporaryFolder folder;
    RecordingClock clock;
    clock.start(HostTime::now());
    WebcamRecorder recorder;
    std::mutex mutex;
    std::vector<std::string> failures;
    recorder.onFailure = [&](const std::string& m) {
        std::lock_guard lock(mutex);
        failures.push_back(m);
    };
    recorder.start(CameraDevices::resolve(device.uniqueID), folder.path() / "take.camera.mov", &clock);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    CameraDevices::removeSyntheticCamera(device.uniqueID);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clock.stop(HostTime::now());
    const auto result = recorder.stopRecording();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(failures, std::vector<std::string>{"The camera was disconnected. The screen recording continues."});
    }
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::filesystem::exists(result->url));
    EXPECT_GT(result->duration, 0.0);
    EXPECT_LT(result->duration, 0.6);   // ends at the unplugging, not at the stop 0.7 s in
}

}  // namespace
}  // namespace vorlane
