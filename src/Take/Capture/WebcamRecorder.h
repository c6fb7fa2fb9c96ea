#pragma once

#include "Core/Async/SerialQueue.h"
#include "Take/Recording/RecordingClock.h"
#include "Core/VorlaneError.h"
#include "Platform/Camera/CameraCapture.h"
#include "Platform/Media/RecordingVideoWriting.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vorlane {

// A take's camera file: the file, the recorded time at which its time zero lies (the first written
// frame's) and the seconds of camera video in it.
struct WebcamRecordingResult {
    std::filesystem::path url;
    double startOffset = 0;
    double duration = 0;
    bool operator==(const WebcamRecordingResult&) const = default;
};

class WebcamError : public VorlaneError {
public:
    enum class Reason { noDevice, configuration };
    explicit WebcamError(Reason reason, std::string logText = {});
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

// Runs one camera for a preview (at most ten pictures a second) or, with a file and the take's clock,
// also writes every frame that falls inside the take to an H.264 movie (30 fps, 4 Mbit/s, a key frame
// a second) in recorded time: the file starts at its first frame, whose recorded time is the result's
// start offset, and frames are stored as the camera delivers them, never mirrored. A camera that
// fails is reported once and gives no more frames; what was written is finished at the stop.
//
// Start and stop come from one owner thread; frames and previews on the camera's thread.
class WebcamRecorder {
public:
    using CaptureFactory = std::function<std::unique_ptr<CameraCapture>(const CameraDeviceInfo&)>;
    // Makes (does not start) the writer of the camera file; `onFrameDropped` is for the writer to call.
    using WriterFactory = std::function<std::unique_ptr<RecordingVideoWriting>(
        const std::filesystem::path&, const VideoWriterConfiguration&, std::function<void()> onFrameDropped)>;
    using DefaultDevice = std::function<std::optional<CameraDeviceInfo>()>;
    using HostClock = std::function<HostTime()>;

    static constexpr int64_t previewIntervalNs = 100'000'000;
    static VideoWriterConfiguration writerConfiguration(int width, int height);

    // The machine's cameras, the real video writer and the first camera as the default.
    WebcamRecorder();
    WebcamRecorder(CaptureFactory makeCapture, WriterFactory makeWriter, DefaultDevice defaultDevice,
                   HostClock now = &HostTime::now);
    ~WebcamRecorder();
    WebcamRecorder(const WebcamRecorder&) = delete;
    WebcamRecorder& operator=(const WebcamRecorder&) = delete;

    std::function<void(const PixelBufferRef&)> onPreview;
    std::function<void(const std::string&)> onFailure;

    // Throws WebcamError or the camera's CameraError. After a throw the owner still calls the stop.
    void start(std::optional<CameraDeviceInfo> device, std::optional<std::filesystem::path> outputURL,
               RecordingClock* clock);
    // None for a preview, when no frame was written, or when the file could not be finished.
    std::optional<WebcamRecordingResult> stopRecording();

    // One frame as the camera hands it over (public for benchmarks).
    void receive(const CameraFrame& frame);

private:
    void reportFailure(const std::string& message);

    CaptureFactory m_makeCapture;
    WriterFactory m_makeWriter;
    DefaultDevice m_defaultDevice;
    HostClock m_now;

    std::mutex m_mutex;   // the three flags and the capture
    bool m_acceptsSamples = false;
    bool m_reportedFailure = false;
    std::shared_ptr<CameraCapture> m_capture;

    // The camera's thread only, until the stop has stopped the camera.
    RecordingClock* m_clock = nullptr;
    std::optional<std::filesystem::path> m_outputURL;
    std::unique_ptr<RecordingVideoWriting> m_writer;
    std::optional<int64_t> m_firstTime;
    std::optional<int64_t> m_lastTime;
    int64_t m_lastFrameDuration = 1'000'000'000 / 30;
    std::optional<int64_t> m_lastPreviewTime;

    SerialQueue m_sessionQueue{"org.vorlane.camera-session"};   // after m_capture: drained first
};

}  // namespace vorlane
