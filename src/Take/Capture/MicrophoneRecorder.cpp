#include "Take/Capture/MicrophoneRecorder.h"

#include "Take/Capture/RecordingSampleRetimer.h"
#include "Take/Capture/SourceClock.h"
#include "Core/L10n.h"
#include "Platform/Audio/PulseAudioServer.h"
#include "Platform/Audio/PulseAudioSourceCapture.h"
#include "Platform/Log.h"
#include "Platform/Media/SystemAudioWriter.h"

namespace vorlane {

namespace {

std::string describe(MicrophoneRecorderError::Reason reason) {
    using R = MicrophoneRecorderError::Reason;
    switch (reason) {
    case R::noDeviceAvailable: return L10n::string("recording.error.no_microphone_device", "No microphone device available");
    case R::inputConfigFailed:
        return L10n::string("recording.error.microphone_input_configuration_failed", "Failed to configure microphone input");
    case R::outputConfigFailed:
        return L10n::string("recording.error.audio_output_configuration_failed", "Failed to configure audio output");
    }
    return {};
}

std::string endMessage(AudioInputCapture::EndReason reason) {
    if (reason == AudioInputCapture::EndReason::disconnected)
        return L10n::string("recording.warning.microphone_disconnected",
                            "The microphone was disconnected. The screen recording continues.");
    return L10n::string("recording.warning.microphone_stopped", "The microphone stopped. The screen recording continues.");
}

}  // namespace

MicrophoneRecorderError::MicrophoneRecorderError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

MicrophoneRecorder::MicrophoneRecorder()
    : MicrophoneRecorder([] { return std::make_unique<PulseAudioSourceCapture>(); },
                         [] { return std::make_unique<SystemAudioWriter>(); },
                         [] { return PulseAudioServer::resolve(""); }) {}

MicrophoneRecorder::MicrophoneRecorder(CaptureFactory makeCapture, WriterFactory makeWriter, DefaultDevice defaultDevice)
    : m_makeCapture(std::move(makeCapture)), m_makeWriter(std::move(makeWriter)), m_defaultDevice(std::move(defaultDevice)) {}

MicrophoneRecorder::~MicrophoneRecorder() {
    stopRecording();
}

void MicrophoneRecorder::startRecording(const std::filesystem::path& file, std::optional<AudioInputDevice> device,
                                        RecordingClock& clock) {
    if (!device) device = m_defaultDevice();
    if (!device) throw MicrophoneRecorderError(MicrophoneRecorderError::Reason::noDeviceAvailable);

    std::shared_ptr<RecordingAudioWriting> writer = m_makeWriter();
    writer->onFailure = [this](const std::string& message) { reportFailure(message); };
    writer->startWriting(file, 1);   // its error goes to the caller; the file is then not open

    auto capture = std::shared_ptr<AudioInputCapture>(m_makeCapture());
    {
        std::lock_guard lock(m_mutex);
        m_writer = writer;
        m_clock = &clock;
        m_capture = capture;
        m_acceptsSamples = true;
        m_reportedFailure = false;
    }
    try {
        m_sessionQueue.sync([&] {
            capture->start(
                *device, [this](const AudioSampleBuffer& buffer) { receive(buffer); },
                [this](AudioInputCapture::EndReason reason, const std::string&) { reportFailure(endMessage(reason)); });
        });
    } catch (const std::exception& e) {
        Log::recording().error("Microphone could not start: %s", e.what());
        throw MicrophoneRecorderError(MicrophoneRecorderError::Reason::inputConfigFailed, e.what());
    }
}

void MicrophoneRecorder::receive(const AudioSampleBuffer& buffer) {
    std::string failure;
    {
        std::lock_guard lock(m_mutex);
        if (!m_acceptsSamples || !m_clock || !m_writer) return;
        try {
            for (auto& piece : RecordingSampleRetimer::audioBuffers(buffer, kHostClockSource, *m_clock))
                m_writer->appendSampleBuffer(std::move(piece));
            return;
        } catch (const VorlaneError& e) {
            failure = e.userDescription();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    reportFailure(failure);
}

void MicrophoneRecorder::reportFailure(const std::string& message) {
    std::shared_ptr<AudioInputCapture> capture;
    {
        std::lock_guard lock(m_mutex);
        if (m_reportedFailure) return;
        m_reportedFailure = true;
        m_acceptsSamples = false;
        capture = m_capture;
    }
    Log::recording().warning("Microphone failed: %s", message);
    if (onFailure) onFailure(message);
    if (capture) m_sessionQueue.async([capture] { capture->stop(); });
}

std::optional<std::filesystem::path> MicrophoneRecorder::stopRecording() {
    std::shared_ptr<AudioInputCapture> capture;
    {
        std::lock_guard lock(m_mutex);
        capture = std::move(m_capture);
    }
    // Every buffer handed over before this returns has been queued on the writer.
    if (capture) m_sessionQueue.sync([capture] { capture->stop(); });
    std::shared_ptr<RecordingAudioWriting> writer;
    {
        std::lock_guard lock(m_mutex);
        m_acceptsSamples = false;
        writer = std::move(m_writer);
        m_clock = nullptr;
    }
    if (!writer) return std::nullopt;
    return writer->stopWriting();
}

}  // namespace vorlane
