#pragma once

// One libpulse record stream, for the audio capture classes of Platform only.

#include "Core/AudioSampleBuffer.h"

#include <functional>
#include <memory>
#include <string>

namespace vorlane::pulse {

// A record stream on a connection of its own: interleaved 32-bit float buffers stamped on the host
// clock. The first buffer is stamped from the stream's latency when it is read, every later one from
// the number of frames since, so that the stamps follow the sound card's own clock rather than when
// the buffers happen to arrive; a stamp that strays more than 40 ms from the stream's own timing is
// set again. The microphone and the system audio are both such a stream, each with its own settings
// and its own words for how it ended.
class RecordStream {
public:
    struct Settings {
        std::string source;   // the source's name
        int channels = 1;
        int sampleRate = 48000;
        int fragmentMilliseconds = 10;
        std::string streamName;
        // The server may not move the stream, and the removal of its source ends it.
        bool stayOnSource = false;
        // The source is the monitor of a sink: only what waits in the stream counts as latency.
        bool monitorTiming = false;
    };
    enum class Ending {
        serverLost,      // the sound server closed the connection
        streamFailed,    // the server failed or ended the stream; the error code says why
        moved,           // the stream was moved to another source (stayOnSource only)
        sourceRemoved,   // the source was removed (stayOnSource only)
    };
    using BufferHandler = std::function<void(const AudioSampleBuffer&)>;
    // Called at most once, on libpulse's thread, when the stream ends by itself once it ran. `error`
    // is libpulse's error code (PA_ERR_…), 0 where there is none.
    using EndHandler = std::function<void(Ending, int error)>;

    RecordStream();
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // Connects and starts recording; returns once the stream runs. A stream that cannot start throws
    // PulseAudioError and calls no handler. Handlers run on libpulse's thread.
    void start(const Settings& settings, BufferHandler onBuffer, EndHandler onEnd);
    // Returns when no handler runs any more. Idempotent; never called from a handler.
    void stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// libpulse's words for an error code.
std::string errorText(int error);

// The source that records what the default sink plays ("speakers.monitor"). Throws PulseAudioError.
std::string defaultSinkMonitor();

}  // namespace vorlane::pulse
