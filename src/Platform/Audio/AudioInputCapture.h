#pragma once

#include "Core/AudioSampleBuffer.h"
#include "Platform/Audio/AudioInputDevice.h"

#include <functional>
#include <string>

namespace vorlane {

// One running capture of an audio input: interleaved float buffers stamped on the host clock
// (CLOCK_MONOTONIC nanoseconds, timescale 1e9), handed over in order on one thread of the capture's
// own. PulseAudioSourceCapture is the real one; tests drive the recorders with their own.
class AudioInputCapture {
public:
    enum class EndReason {
        disconnected,   // the device went away; the capture is not moved to another one
        serverLost,     // the sound server closed the connection
        failed,         // the stream stopped for another reason
    };
    using BufferHandler = std::function<void(const AudioSampleBuffer&)>;
    // Called at most once, on the capture's thread, when the capture ends by itself.
    using EndHandler = std::function<void(EndReason, const std::string& detail)>;

    virtual ~AudioInputCapture() = default;
    // Starts capturing `device`; returns once it runs. Throws (PulseAudioError for the real one).
    virtual void start(const AudioInputDevice& device, BufferHandler onBuffer, EndHandler onEnd) = 0;
    // Returns when no handler runs any more. Idempotent; never called from a handler.
    virtual void stop() = 0;
};

}  // namespace vorlane
