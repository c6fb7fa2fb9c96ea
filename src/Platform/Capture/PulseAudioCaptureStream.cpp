#include "Platform/Capture/PulseAudioCaptureStream.h"

#include "Core/L10n.h"
#include "Platform/Audio/PulseAudioRecordStream.h"
#include "Platform/Log.h"

namespace vorlane {

namespace {

std::string unavailable() {
    return L10n::string("capture.error.audio_unavailable", "The sound server cannot be reached.");
}

}  // namespace

struct PulseAudioCaptureStream::State {
    pulse::RecordStream stream;
};

PulseAudioCaptureStream::PulseAudioCaptureStream() : m_state(std::make_unique<State>()) {}

PulseAudioCaptureStream::~PulseAudioCaptureStream() { stop(); }

std::string PulseAudioCaptureStream::defaultSinkMonitor() {
    try {
        return pulse::defaultSinkMonitor();
    } catch (const PulseAudioError& e) {
        throw PulseAudioError(unavailable(), e.what());
    }
}

void PulseAudioCaptureStream::start(const Options& options, BufferHandler onBuffer, FailureHandler onFailure) {
    stop();
    pulse::RecordStream::Settings settings;
    settings.source = options.sourceName.empty() ? defaultSinkMonitor() : options.sourceName;
    settings.channels = options.channels;
    settings.sampleRate = options.sampleRate;
    settings.fragmentMilliseconds = options.fragmentMilliseconds;
    settings.streamName = options.streamName;
    settings.monitorTiming = settings.source.size() > 8 && settings.source.ends_with(".monitor");
    try {
        m_state->stream.start(
            settings, std::move(onBuffer),
            [onFailure = std::move(onFailure)](pulse::RecordStream::Ending ending, int) {
                const std::string why = ending == pulse::RecordStream::Ending::serverLost ? "The sound server went away."
                                                                                         : "The audio device stopped.";
                Log::capture().error("Audio stream failed: %s", why);
                if (onFailure)
                    onFailure(L10n::string("capture.error.audio_stream_stopped", "Audio capture stopped.") + " " + why);
            });
    } catch (const PulseAudioError& e) {
        throw PulseAudioError(unavailable(), e.what());
    }
    Log::capture().info("Audio capture started from %s", settings.source);
}

void PulseAudioCaptureStream::stop() { m_state->stream.stop(); }

}  // namespace vorlane
