#pragma once

#include "Core/AudioSampleBuffer.h"
#include "Core/VorlaneError.h"
#include "Platform/PulseAudioError.h"

#include <functional>
#include <memory>
#include <string>

namespace vorlane {

// The system audio through libpulse: the monitor of the default sink (what the computer plays) or a
// named source. Buffers are interleaved 32-bit float stamped on the host clock, as pulse::RecordStream
// stamps them; the stream follows its source wherever the server moves it.
class PulseAudioCaptureStream {
public:
    struct Options {
        std::string sourceName;   // empty: the monitor of the default sink
        int channels = 2;
        int sampleRate = 48000;
        int fragmentMilliseconds = 20;
        std::string streamName = "Vorlane system audio";
    };
    using BufferHandler = std::function<void(const AudioSampleBuffer&)>;
    // The stream ended by itself (the server went away, the device was removed), in words for the user.
    using FailureHandler = std::function<void(const std::string&)>;

    PulseAudioCaptureStream();
    ~PulseAudioCaptureStream();
    PulseAudioCaptureStream(const PulseAudioCaptureStream&) = delete;
    PulseAudioCaptureStream& operator=(const PulseAudioCaptureStream&) = delete;

    // Connects and starts recording; handlers run on libpulse's thread. Throws PulseAudioError.
    void start(const Options& options, BufferHandler onBuffer, FailureHandler onFailure);
    // Returns when no handler runs any more. Idempotent.
    void stop();

    // The source that records what the default sink plays ("speakers.monitor"). Throws PulseAudioError.
    static std::string defaultSinkMonitor();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
