#include "Take/Capture/ScreenCaptureManager.h"

#include "Core/ErrorText.h"
#include "Platform/Capture/PulseAudioCaptureStream.h"
#include "Platform/Capture/X11ScreenCapture.h"
#include "Platform/Log.h"
#include "Platform/Media/SystemAudioWriter.h"
#include "Platform/Media/VideoWriter.h"
#include "Platform/DisplaySession.h"
#include "Platform/Wayland/PipeWireScreenStream.h"
#include "Platform/Wayland/ScreenCastPortal.h"
#include "Platform/Wayland/ScreenCastTokenStore.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Take/Capture/StreamRegion.h"

#include <variant>

namespace vorlane {

ScreenCaptureManager::ScreenCaptureManager(std::string displayName) : m_displayName(std::move(displayName)) {
    writerFactory = [this](const std::filesystem::path& url, const VideoWriterConfiguration& configuration) {
        VideoWriterConfiguration chosen = configuration;
        chosen.videoCodec =
            chooseScreenCodec(configuration.width, configuration.height, configuration.frameRate, codecCalibration);
        chosen.profileLevel = VideoWriterConfiguration::defaultProfileLevel(chosen.videoCodec);
        return std::make_unique<VideoWriter>(url, chosen);
    };
    audioWriterFactory = [] { return std::make_unique<SystemAudioWriter>(); };
    usesScreenCastPortal = [] { return currentDisplaySession() == DisplaySession::wayland; };
}

ScreenCaptureManager::~ScreenCaptureManager() {
    stopRecording();
    std::lock_guard lock(m_notifyMutex);
    m_notifiers.clear();
}

void ScreenCaptureManager::notifyStopped(std::exception_ptr error) {
    m_isCapturing = false;
    if (m_stoppedNotified.exchange(true)) return;   // one report per take
    std::lock_guard lock(m_notifyMutex);
    m_notifiers.emplace_back([this, error] {
        if (delegate) delegate->captureManagerDidStopWithError(*this, error);
    });
}

void ScreenCaptureManager::startRecording(const CaptureTarget& target, const CaptureConfiguration& configuration,
                                          const std::filesystem::path& outputURL, RecordingClock& clock) {
    if (m_isCapturing || m_recordingManager) throw CaptureError(CaptureError::Reason::alreadyCapturing);
    m_hasCursorMetadata = false;
    m_lastStreamFigures.reset();
    if (usesScreenCastPortal && usesScreenCastPortal()) {
        startPortalCapture(target, configuration, outputURL, clock);
        return;
    }
    const char* display = m_displayName.empty() ? nullptr : m_displayName.c_str();

    // The target's place on the screen, from the server as it is now.
    ScreenCaptureSource source;
    source.frameRate = static_cast<int>(configuration.frameRate);
    {
        X11ScreenInventory inventory(display);
        const auto displays = inventory.displays();
        auto findDisplay = [&](uint32_t id) -> const DisplayInfo& {
            for (const auto& d : displays)
                if (d.displayId == id) return d;
            throw CaptureError(CaptureError::Reason::targetNotFound, "no display " + std::to_string(id));
        };
        if (const auto* d = std::get_if<CaptureDisplay>(&target.value())) {
            source.rootPixels = findDisplay(d->displayID).pixelFrame;
        } else if (const auto* r = std::get_if<CaptureTarget::Region>(&target.value())) {
            const DisplayInfo& d = findDisplay(r->display.displayID);
            const double scale = d.scaleFactor > 0 ? d.scaleFactor : 1;
            source.rootPixels = {{d.pixelFrame.origin.x + r->rect.origin.x * scale, d.pixelFrame.origin.y + r->rect.origin.y * scale},
                                 {r->rect.size.width * scale, r->rect.size.height * scale}};
        } else if (const auto* w = std::get_if<CaptureWindow>(&target.value())) {
            bool found = false;
            for (const auto& info : inventory.windows()) found = found || info.windowId == w->windowID;
            if (!found) throw CaptureError(CaptureError::Reason::targetNotFound, "no window " + std::to_string(w->windowID));
            source.kind = ScreenCaptureSource::Kind::window;
            source.windowId = w->windowID;
        }
    }

    auto capture = std::make_unique<X11ScreenCapture>(display);
    auto manager = makeRecordingManager(configuration, clock);
    manager->startRecording(outputURL, configuration);
    m_recordingManager = std::move(manager);
    m_recordingURL = outputURL;
    m_stoppedNotified = false;

    VFRRecordingManager* recording = m_recordingManager.get();
    try {
        capture->start(
            source,
            frameHandler(recording),
            [this](std::exception_ptr error) { notifyStopped(error); });
    } catch (...) {
        m_capture = std::move(capture);
        stopRecording();
        throw;
    }
    m_capture = std::move(capture);
    m_isCapturing = true;

    startSystemAudio(configuration);
    Log::capture().info("VFR recording started (%ldfps target): %s", configuration.frameRate, outputURL);
}

std::function<void(const CapturedFrame&)> ScreenCaptureManager::frameHandler(VFRRecordingManager* recording,
                                                                              std::optional<StreamRegion> region) {
    return [this, recording, region](const CapturedFrame& whole) {
        const std::optional<CapturedFrame> part = region ? region->cut(whole) : std::nullopt;
        if (region && !part) return;   // the shared picture no longer holds the region
        const CapturedFrame& frame = part ? *part : whole;
        recording->receiveFrame({frame.pixels, frame.width, frame.height, frame.bytesPerRow,
                                 MediaTime{frame.hostTime.nanoseconds, 1'000'000'000}, frame.buffer},
                                kHostClockSource);
        if (delegate) delegate->captureManagerDidOutputVideoFrame(*this, frame);
    };
}

std::unique_ptr<VFRRecordingManager> ScreenCaptureManager::makeRecordingManager(const CaptureConfiguration& configuration,
                                                                                 RecordingClock& clock) {
    auto manager = std::make_unique<VFRRecordingManager>(static_cast<int>(configuration.frameRate), clock, writerFactory,
                                                         audioWriterFactory);
    manager->onFailure = [this](const std::string& message) {
        if (onInputWarning) onInputWarning(message);
    };
    manager->onFatalFailure = [this](std::exception_ptr error) { notifyStopped(error); };
    manager->onRecordingFinished = [this](const std::optional<std::filesystem::path>& url) {
        if (url && delegate) delegate->captureManagerDidFinishRecordingTo(*this, *url);
    };
    return manager;
}

void ScreenCaptureManager::startSystemAudio(const CaptureConfiguration& configuration) {
    if (!configuration.capturesAudio) return;
    VFRRecordingManager* recording = m_recordingManager.get();
    auto audio = std::make_unique<PulseAudioCaptureStream>();
    try {
        audio->start(
            {},
            [recording](const AudioSampleBuffer& buffer) { recording->receiveAudioSample(buffer, kHostClockSource); },
            [this](const std::string& message) {
                if (onInputWarning) onInputWarning(message + " The screen recording continues.");
            });
        m_audio = std::move(audio);
    } catch (const std::exception& e) {
        Log::capture().error("System audio capture failed to start: %s", e);
        if (onInputWarning)
            onInputWarning("System audio could not start. The screen recording continues. " +
                           describeError(std::current_exception()));
    }
}

void ScreenCaptureManager::startPortalCapture(const CaptureTarget& target, CaptureConfiguration configuration,
                                              const std::filesystem::path& outputURL, RecordingClock& clock) {
    // The desktop owns the choice: a window target asks its chooser for a window, any other for a
    // display. The kept token brings back the last choice without the chooser.
    const bool wantsWindow = std::holds_alternative<CaptureWindow>(target.value());
    const ScreenCastTokenStore tokens;
    ScreenCastPortal::Selection selection;
    selection.sourceTypes = wantsWindow ? ScreenCastPortal::window : ScreenCastPortal::monitor;
    selection.preferCursorMetadata = true;
    selection.restoreToken = tokens.load();

    auto portal = std::make_unique<ScreenCastPortal>();
    ScreenCastPortal::Session session = portal->open(selection);
    if (session.restoreToken) tokens.save(*session.restoreToken);
    const bool cursorMetadata = session.cursorMode == ScreenCastPortal::metadata;

    auto stream = std::make_unique<PipeWireScreenStream>();
    PipeWireScreenStream::Options options;
    options.frameRate = static_cast<int>(configuration.frameRate);
    options.wantsCursorMetadata = cursorMetadata;
    stream->open(session.pipeWireFd, session.streams.front().nodeId, options);

    // The picture is as large as the stream the desktop sends, or as the region cut out of it.
    std::optional<StreamRegion> region;
    if (const auto* r = std::get_if<CaptureTarget::Region>(&target.value())) {
        region = StreamRegion::of(r->rect, r->display.width, r->display.height, stream->width(), stream->height());
        if (!region)
            throw CaptureError(CaptureError::Reason::targetNotFound,
                               "the region lies outside the screen the desktop shared");
    }
    configuration.width = region ? region->width : stream->width();
    configuration.height = region ? region->height : stream->height();
    configuration.sourceRect.reset();
    auto manager = makeRecordingManager(configuration, clock);
    manager->startRecording(outputURL, configuration);
    m_recordingManager = std::move(manager);
    m_recordingURL = outputURL;
    m_stoppedNotified = false;
    m_hasCursorMetadata = cursorMetadata;
    if (onCursorMode) onCursorMode(cursorMetadata);
    m_portal = std::move(portal);

    VFRRecordingManager* recording = m_recordingManager.get();
    try {
        stream->start(
            frameHandler(recording, region),
            [this, region](const StreamCursorSample& sample) {
                if (onCursorSample) onCursorSample(region ? region->placed(sample) : sample);
            },
            [this](std::exception_ptr error) { notifyStopped(error); });
    } catch (...) {
        m_stream = std::move(stream);
        stopRecording();
        throw;
    }
    m_stream = std::move(stream);
    m_isCapturing = true;
    startSystemAudio(configuration);
    Log::capture().info("VFR recording started through the screen-cast portal (%ldfps target, %ldx%ld, cursor %s): %s",
                        configuration.frameRate, configuration.width, configuration.height,
                        cursorMetadata ? "as metadata" : "in the frames", outputURL);
}

std::optional<CFRRecordingResult> ScreenCaptureManager::stopRecording() {
    if (!m_capture && !m_stream && !m_portal && !m_recordingManager) return std::nullopt;
    // Each source is stopped whatever happened to the one before; each error is logged on its own.
    try {
        if (m_audio) m_audio->stop();
    } catch (const std::exception& e) {
        Log::capture().error("Error stopping recording: %@", e);
    }
    try {
        if (m_capture) {
            m_capture->stop();
            m_lastIdleTicks = m_capture->statistics().idleTicks;
            m_lastGrabbedFrames = m_capture->statistics().frames;
            m_lastFramesWithoutBuffer = m_capture->statistics().framesWithoutBuffer;
        }
        if (m_stream) {
            m_stream->stop();
            m_lastStreamFigures = streamFigures();
            const auto figures = m_stream->statistics();
            m_lastIdleTicks = figures.idleBuffers;
            m_lastGrabbedFrames = figures.frames;
            m_lastFramesWithoutBuffer = figures.framesWithoutBuffer;
        }
        if (m_portal) m_portal->close();
    } catch (const std::exception& e) {
        Log::capture().error("Error stopping recording: %@", e);
    }
    std::optional<CFRRecordingResult> result;
    if (m_recordingManager) {
        result = m_recordingManager->stopRecording();
        m_lastCounters = m_recordingManager->counters();
    }
    m_recordingManager.reset();
    m_audio.reset();
    m_capture.reset();
    m_stream.reset();
    m_portal.reset();
    m_recordingURL.reset();
    m_isCapturing = false;
    const std::string path = result && result->videoURL ? result->videoURL->string() : std::string("nil");
    // Where the changed frames went: every one that was grabbed and not written is counted here.
    Log::capture().info("VFR recording stopped: %s (%ld frames grabbed, %ld changes not grabbed for want of a buffer, "
                        "%ld admitted, %ld dropped at admission, %ld written, %ld dropped by the writer)",
                        path, m_lastGrabbedFrames, m_lastFramesWithoutBuffer, m_lastCounters.admitted, m_lastCounters.droppedByAdmission,
                        m_lastCounters.written, m_lastCounters.droppedByWriter);
    return result;
}

VFRRecordingManager::Counters ScreenCaptureManager::admissionCounters() const {
    return m_recordingManager ? m_recordingManager->counters() : m_lastCounters;
}

int64_t ScreenCaptureManager::idleTicks() const {
    if (m_stream) return m_stream->statistics().idleBuffers;
    return m_capture ? m_capture->statistics().idleTicks : m_lastIdleTicks;
}

ScreenCaptureManager::StreamFigures ScreenCaptureManager::streamFigures() const {
    StreamFigures figures;
    if (!m_stream) return m_lastStreamFigures.value_or(figures);
    for (const auto& work : m_stream->recentWork()) figures.work.emplace_back(work.wallNs, work.cpuNs);
    const auto statistics = m_stream->statistics();
    figures.buffers = statistics.buffers;
    figures.idleBuffers = statistics.idleBuffers;
    return figures;
}

int64_t ScreenCaptureManager::framesWithoutBuffer() const {
    if (m_stream) return m_stream->statistics().framesWithoutBuffer;
    return m_capture ? m_capture->statistics().framesWithoutBuffer : m_lastFramesWithoutBuffer;
}

}  // namespace vorlane
