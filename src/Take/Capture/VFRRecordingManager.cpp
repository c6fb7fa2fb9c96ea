#include "Take/Capture/VFRRecordingManager.h"

#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Take/Capture/RecordingSampleRetimer.h"
#include "Platform/Log.h"

#include <algorithm>

namespace vorlane {

namespace {
constexpr int32_t nanoTimescale = 1'000'000'000;
}  // namespace

VFRRecordingError::VFRRecordingError()
    : VorlaneError(L10n::string("recording.error.already_recording", "Already recording")) {}

VFRRecordingManager::VFRRecordingManager(int targetFrameRate, RecordingClock& clock, WriterFactory writerFactory,
                                         AudioWriterFactory audioWriterFactory, HostClock now)
    : m_targetFrameRate(std::max(targetFrameRate, 1)), m_clock(clock), m_writerFactory(std::move(writerFactory)),
      m_audioWriterFactory(std::move(audioWriterFactory)), m_now(std::move(now)),
      m_writerQueue("vorlane.screen-writer") {}

VFRRecordingManager::~VFRRecordingManager() {
    {
        std::lock_guard lock(m_admissionMutex);
        m_acceptsFrames = false;
    }
    // A manager dropped without a stop leaves what was written as a playable file.
    m_writerQueue.sync([this] {
        if (m_systemAudioWriter) m_systemAudioWriter->stopWriting();
        if (m_videoWriter) m_videoWriter->cancelWriting(true);
        m_systemAudioWriter.reset();
        m_videoWriter.reset();
    });
}

int64_t VFRRecordingManager::bitRateFor(int64_t frameRate) {
    return static_cast<int64_t>(std::max(static_cast<double>(frameRate) / 60.0, 1.0) * 20'000'000.0);
}

void VFRRecordingManager::startRecording(const std::filesystem::path& outputURL,
                                         const CaptureConfiguration& configuration) {
    m_writerQueue.sync([&] {
        if (m_isRecording || m_started) throw VFRRecordingError();
        VideoWriterConfiguration video;
        video.width = static_cast<int>(configuration.width);
        video.height = static_cast<int>(configuration.height);
        video.frameRate = static_cast<int>(configuration.frameRate);
        video.videoBitRate = bitRateFor(configuration.frameRate);
        // A key frame every half second: a scrub decodes at most half a second of frames to reach
        // its time, for under 1 % more bytes than one a second.
        video.keyFrameInterval = std::max(1, static_cast<int>(configuration.frameRate / 2));
        video.videoCodec = ScreenVideoCodec::hevc;
        video.profileLevel = VideoWriterConfiguration::defaultProfileLevel(ScreenVideoCodec::hevc);

        auto writer = m_writerFactory(outputURL, video);
        writer->startWriting(MediaTime{0, nanoTimescale});
        m_videoWriter = std::move(writer);
        m_fatalFailure = nullptr;
        m_lastFrame.reset();
        m_lastFrameTimeNs.reset();
        m_outputURL = outputURL;
        m_started = true;

        if (configuration.capturesAudio && m_audioWriterFactory) {
            try {
                auto audio = m_audioWriterFactory();
                audio->onFailure = [this](const std::string& message) {
                    if (onFailure) onFailure(message);
                };
                std::filesystem::path audioURL = outputURL;
                audioURL.replace_extension("system.m4a");
                audio->startWriting(audioURL, 2);
                m_systemAudioWriter = std::move(audio);
            } catch (...) {
                if (onFailure)
                    onFailure("System audio could not start. The screen recording continues. " +
                              describeError(std::current_exception()));
            }
        }
        m_isRecording = true;
    });
    m_framePool = PixelBufferPool::make(static_cast<int>(configuration.width), static_cast<int>(configuration.height));
    std::lock_guard lock(m_admissionMutex);
    m_acceptsFrames = true;
}

void VFRRecordingManager::receiveFrame(const ScreenFrame& frame, const SourceClock& sourceClock) {
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;
    const HostTime hostTime = sourceClock.hostTime(frame.presentationTime);
    if (!hostTime.isNumeric()) return;
    {
        // A frame before the start or after the stop began must not become the take's time zero.
        std::lock_guard lock(m_admissionMutex);
        if (!m_acceptsFrames) return;
    }
    m_clock.start(hostTime);
    const auto recorded = m_clock.recordedTimeNs(hostTime);
    if (!recorded) return;

    {
        std::lock_guard lock(m_admissionMutex);
        if (!m_acceptsFrames || m_pendingFrames > 2) {
            if (m_acceptsFrames) {
                std::lock_guard counters(m_countersMutex);
                ++m_counters.droppedByAdmission;
            }
            return;
        }
        ++m_pendingFrames;
    }

    PixelBufferRef copy;
    try {
        if (frame.buffer && frame.buffer->width() == frame.width && frame.buffer->height() == frame.height) {
            copy = frame.buffer;   // the capture's own pooled buffer: nothing to copy
        } else {
            if (!m_framePool || m_framePool->width() != frame.width || m_framePool->height() != frame.height)
            m_framePool = PixelBufferPool::make(frame.width, frame.height);
            copy = m_framePool->acquire();
            copy->copyFrom(frame.pixels, frame.bytesPerRow, frame.height);
        }
    } catch (...) {
        std::lock_guard lock(m_admissionMutex);
        --m_pendingFrames;
        return;
    }
    {
        std::lock_guard counters(m_countersMutex);
        ++m_counters.admitted;
    }
    m_writerQueue.async([this, copy = std::move(copy), t = *recorded]() mutable { writeFrame(std::move(copy), t); });
}

void VFRRecordingManager::writeFrame(PixelBufferRef copy, int64_t recordedNs) {
    if (m_isRecording && m_videoWriter) {
        if (!m_lastFrameTimeNs || recordedNs > *m_lastFrameTimeNs) {
            const auto result = m_videoWriter->appendVideoPixelBuffer(copy, {recordedNs, nanoTimescale});
            if (result.kind == VideoFrameAppendResult::Kind::appended) {
                m_lastFrame = std::move(copy);
                m_lastFrameTimeNs = recordedNs;
            }
            {
                std::lock_guard counters(m_countersMutex);
                if (result.kind == VideoFrameAppendResult::Kind::appended) ++m_counters.written;
                if (result.kind == VideoFrameAppendResult::Kind::dropped) ++m_counters.droppedByWriter;
            }
            if (result.kind == VideoFrameAppendResult::Kind::failed) failRecording(result.error);
        } else {
            std::lock_guard counters(m_countersMutex);
            ++m_counters.skippedAsLate;
        }
    }
    releaseAdmission();
}

void VFRRecordingManager::releaseAdmission() {
    {
        std::lock_guard lock(m_admissionMutex);
        --m_pendingFrames;
    }
    std::lock_guard counters(m_countersMutex);
    ++m_counters.completed;
}

void VFRRecordingManager::failRecording(std::exception_ptr error) {
    if (m_fatalFailure) return;
    m_fatalFailure = error ? error : std::make_exception_ptr(VideoWriterError(VideoWriterError::Reason::failedToAppend));
    m_isRecording = false;
    {
        std::lock_guard lock(m_admissionMutex);
        m_acceptsFrames = false;
    }
    m_clock.stop(m_now());
    Log::capture().error("Screen recording failed: %s", describeError(m_fatalFailure));
    if (onFatalFailure) onFatalFailure(m_fatalFailure);
}

void VFRRecordingManager::receiveAudioSample(const AudioSampleBuffer& sample, const SourceClock& sourceClock) {
    std::vector<AudioSampleBuffer> buffers;
    try {
        buffers = RecordingSampleRetimer::audioBuffers(sample, sourceClock, m_clock);
    } catch (...) {
        if (onFailure) onFailure("System audio could not be synchronized. " + describeError(std::current_exception()));
        return;
    }
    if (buffers.empty()) return;
    m_writerQueue.async([this, buffers = std::move(buffers)]() mutable {
        if (!m_isRecording || !m_systemAudioWriter) return;
        for (auto& b : buffers) m_systemAudioWriter->appendSampleBuffer(std::move(b));
    });
}

CFRRecordingResult VFRRecordingManager::stopRecording() {
    {
        std::lock_guard lock(m_admissionMutex);
        m_acceptsFrames = false;
    }
    struct Handoff {
        std::unique_ptr<RecordingVideoWriting> video;
        std::unique_ptr<RecordingAudioWriting> audio;
        int64_t stopTimeNs = 0;
        std::optional<std::filesystem::path> outputURL;
    };
    Handoff h = m_writerQueue.sync([this] {
        m_isRecording = false;
        const int64_t stopTimeNs = m_clock.recordedDurationNs(m_now());
        if (!m_fatalFailure && m_lastFrame && m_lastFrameTimeNs && m_videoWriter) {
            const int64_t t = std::max<int64_t>(stopTimeNs - nanoTimescale / m_targetFrameRate, 0);
            if (t > *m_lastFrameTimeNs) {
                const auto result = m_videoWriter->appendVideoPixelBuffer(m_lastFrame, {t, nanoTimescale});
                if (result.kind == VideoFrameAppendResult::Kind::failed) failRecording(result.error);
                else if (result.kind == VideoFrameAppendResult::Kind::appended) m_lastFrameTimeNs = t;
            }
        }
        Handoff out{std::move(m_videoWriter), std::move(m_systemAudioWriter), stopTimeNs, m_outputURL};
        m_lastFrame.reset();
        return out;
    });

    CFRRecordingResult result;
    if (h.audio) result.systemAudioURL = h.audio->stopWriting();
    if (h.video) {
        try {
            result.videoURL = h.video->finishWriting(MediaTime{h.stopTimeNs, nanoTimescale});
        } catch (...) {
            const std::string reason = describeError(std::current_exception());
            h.video->cancelWriting(true);
            if (onFailure)
                onFailure("Screen recording could not be finalized. Its source has been kept at " +
                          (h.outputURL ? h.outputURL->string() : std::string("the recording folder")) + ". " + reason);
        }
    }
    if (onRecordingFinished) onRecordingFinished(result.videoURL);
    return result;
}

VFRRecordingManager::Counters VFRRecordingManager::counters() const {
    std::lock_guard lock(m_countersMutex);
    return m_counters;
}

}  // namespace vorlane
