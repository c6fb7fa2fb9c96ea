#include "Take/Capture/WebcamRecorder.h"

#include "Core/L10n.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Log.h"
#include "Platform/Media/VideoWriter.h"

#include <algorithm>

namespace vorlane {

namespace {

std::string describe(WebcamError::Reason reason) {
    switch (reason) {
    case WebcamError::Reason::noDevice: return "No camera is available. Connect a camera and try again.";
    case WebcamError::Reason::configuration: return "The camera could not start. It may be in use by another app.";
    }
    return {};
}

std::string describe(const std::exception& e) {
    if (const auto* v = dynamic_cast<const VorlaneError*>(&e)) return v->userDescription();
    return e.what();
}

}  // namespace

WebcamError::WebcamError(Reason reason, std::string logText) : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

VideoWriterConfiguration WebcamRecorder::writerConfiguration(int width, int height) {
    VideoWriterConfiguration c;
    c.width = width;
    c.height = height;
    c.frameRate = 30;
    c.videoBitRate = 4'000'000;
    c.keyFrameInterval = 30;
    c.videoCodec = ScreenVideoCodec::h264;
    c.profileLevel = VideoWriterConfiguration::defaultProfileLevel(ScreenVideoCodec::h264);
    c.includeAudio = false;
    return c;
}

WebcamRecorder::WebcamRecorder()
    : WebcamRecorder([](const CameraDeviceInfo& device) { return CameraDevices::open(device); },
                     [](const std::filesystem::path& url, const VideoWriterConfiguration& configuration,
                        std::function<void()> onFrameDropped) -> std::unique_ptr<RecordingVideoWriting> {
                         auto writer = std::make_unique<VideoWriter>(url, configuration);
                         writer->onFrameDropped = std::move(onFrameDropped);
                         return writer;
                     },
                     [] { return CameraDevices::resolve(""); }) {}

WebcamRecorder::WebcamRecorder(CaptureFactory makeCapture, WriterFactory makeWriter, DefaultDevice defaultDevice, HostClock now)
    : m_makeCapture(std::move(makeCapture)),
      m_makeWriter(std::move(makeWriter)),
      m_defaultDevice(std::move(defaultDevice)),
      m_now(std::move(now)) {}

WebcamRecorder::~WebcamRecorder() { stopRecording(); }

void WebcamRecorder::start(std::optional<CameraDeviceInfo> device, std::optional<std::filesystem::path> outputURL,
                           RecordingClock* clock) {
    if (!device) device = m_defaultDevice();
    if (!device) throw WebcamError(WebcamError::Reason::noDevice);
    std::shared_ptr<CameraCapture> capture = m_makeCapture(*device);   // a CameraError goes to the caller
    if (!capture) throw WebcamError(WebcamError::Reason::configuration, "no capture for " + device->uniqueID);
    m_clock = clock;
    m_outputURL = std::move(outputURL);
    {
        std::lock_guard lock(m_mutex);
        m_capture = capture;
        m_acceptsSamples = true;
        m_reportedFailure = false;
    }
    try {
        m_sessionQueue.sync([&] {
            capture->start([this](const CameraFrame& frame) { receive(frame); },
                           [this](CameraCapture::EndReason reason, const std::string&) {
                               reportFailure(reason == CameraCapture::EndReason::disconnected
                                                 ? "The camera was disconnected. The screen recording continues."
                                                 : "The camera stopped. The screen recording continues.");
                           });
        });
    } catch (const std::exception& e) {
        Log::recording().error("Camera could not start: %s", e.what());
        throw WebcamError(WebcamError::Reason::configuration, e.what());
    }
}

void WebcamRecorder::receive(const CameraFrame& frame) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_acceptsSamples) return;
    }
    if (!frame.pixels) return;
    const HostTime now = m_now();
    if (now.isNumeric() && (!m_lastPreviewTime || now.nanoseconds - *m_lastPreviewTime >= previewIntervalNs)) {
        m_lastPreviewTime = now.nanoseconds;
        if (onPreview) onPreview(frame.pixels);
    }
    if (!m_clock || !m_outputURL) return;   // a preview
    const auto recorded = m_clock->recordedTimeNs(frame.time);
    if (!recorded) return;   // before the take's first frame, in a pause, or after the stop
    if (m_lastTime && *recorded <= *m_lastTime) return;
    if (!m_writer) {
        try {
            auto writer = m_makeWriter(*m_outputURL, writerConfiguration(frame.pixels->width(), frame.pixels->height()),
                                       [this] { reportFailure("Camera video could not keep up. The screen recording continues."); });
            writer->startWriting(MediaTime{0, 1'000'000'000});
            m_writer = std::move(writer);
            m_firstTime = *recorded;
        } catch (const std::exception& e) {
            reportFailure(describe(e));
            return;
        }
    }
    m_writer->appendVideoPixelBuffer(frame.pixels, MediaTime{*recorded - *m_firstTime, 1'000'000'000});
    m_lastTime = *recorded;
    if (frame.durationNs && *frame.durationNs > 0) m_lastFrameDuration = *frame.durationNs;
}

void WebcamRecorder::reportFailure(const std::string& message) {
    std::shared_ptr<CameraCapture> capture;
    {
        std::lock_guard lock(m_mutex);
        if (m_reportedFailure) return;
        m_reportedFailure = true;
        m_acceptsSamples = false;
        capture = m_capture;
    }
    Log::recording().warning("Camera failed: %s", message);
    if (onFailure) onFailure(message);
    if (capture) m_sessionQueue.async([capture] { capture->stop(); });
}

std::optional<WebcamRecordingResult> WebcamRecorder::stopRecording() {
    std::shared_ptr<CameraCapture> capture;
    {
        std::lock_guard lock(m_mutex);
        capture = std::move(m_capture);
    }
    if (capture) m_sessionQueue.sync([capture] { capture->stop(); });
    m_sessionQueue.drain();   // a stop queued by a failure report has run too
    {
        std::lock_guard lock(m_mutex);
        m_acceptsSamples = false;
    }
    std::unique_ptr<RecordingVideoWriting> writer = std::move(m_writer);
    if (!writer || !m_firstTime || !m_lastTime) return std::nullopt;
    const int64_t lastEnd = *m_lastTime + m_lastFrameDuration;
    const int64_t clockEnd = m_clock ? m_clock->recordedDurationNs(m_now()) : lastEnd;
    const int64_t end = std::min(clockEnd, lastEnd);
    const int64_t duration = end - *m_firstTime;
    const int64_t first = *m_firstTime;
    m_clock = nullptr;
    if (duration <= 0) {
        writer->cancelWriting(true);
        return std::nullopt;
    }
    try {
        auto url = writer->finishWriting(MediaTime{duration, 1'000'000'000});
        return WebcamRecordingResult{std::move(url), first / 1e9, duration / 1e9};
    } catch (const std::exception& e) {
        writer->cancelWriting(true);
        if (onFailure) onFailure("Camera video could not be finalized. Its source has been kept. " + describe(e));
        return std::nullopt;
    }
}

}  // namespace vorlane
