#include "Platform/Audio/PulseAudioSourceCapture.h"

#include "Platform/Audio/PulseAudioRecordStream.h"
#include "Platform/Log.h"

#include <pulse/pulseaudio.h>

namespace vorlane {

struct PulseAudioSourceCapture::State {
    pulse::RecordStream stream;
};

PulseAudioSourceCapture::PulseAudioSourceCapture() : m_state(std::make_unique<State>()) {}

PulseAudioSourceCapture::~PulseAudioSourceCapture() { stop(); }

void PulseAudioSourceCapture::start(const AudioInputDevice& device, BufferHandler onBuffer, EndHandler onEnd) {
    pulse::RecordStream::Settings settings;
    settings.source = device.uniqueID;
    settings.channels = device.channels >= 1 && device.channels <= static_cast<int>(PA_CHANNELS_MAX) ? device.channels : 1;
    settings.sampleRate = device.sampleRate >= 8000 && device.sampleRate <= 384000 ? device.sampleRate : 48000;
    settings.fragmentMilliseconds = fragmentMilliseconds;
    settings.streamName = "Vorlane microphone";
    settings.stayOnSource = true;
    m_state->stream.start(settings, std::move(onBuffer), [onEnd = std::move(onEnd)](pulse::RecordStream::Ending ending, int error) {
        using Ending = pulse::RecordStream::Ending;
        EndReason reason = EndReason::disconnected;
        std::string detail;
        switch (ending) {
        case Ending::serverLost:
            reason = EndReason::serverLost;
            detail = "the sound server closed the connection";
            break;
        case Ending::streamFailed:
            // A stream that may not move dies with its source.
            reason = error == PA_ERR_KILLED || error == PA_ERR_NOENTITY ? EndReason::disconnected : EndReason::failed;
            detail = pulse::errorText(error);
            break;
        case Ending::moved:
            detail = "the stream was moved to another source";
            break;
        case Ending::sourceRemoved:
            detail = "the source was removed";
            break;
        }
        Log::capture().warning("Microphone capture ended: %s", detail);
        if (onEnd) onEnd(reason, detail);
    });
    Log::capture().info("Microphone capture started from %s", device.uniqueID);
}

void PulseAudioSourceCapture::stop() { m_state->stream.stop(); }

}  // namespace vorlane
