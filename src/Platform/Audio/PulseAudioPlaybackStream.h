#pragma once

// A playback stream of 32-bit float interleaved samples to a PulseAudio sink, fed by one thread, with
// the stream's own timing: how many frames the sink has played out at a given moment of the host
// clock (CLOCK_MONOTONIC) and how many were written. A frame written now is heard once the frames
// written before it have played, so its host time follows from those two counts.
//
// The sink's clock never waits for the feeder: the stream starts once the feeder has filled what
// the sink first asks for, and should the feeder fall behind later, the sink plays silence and the
// frames that come too late are dropped. Written frame n is therefore the sink's n-th frame, heard
// on time or not at all, and the played count is a straight line of the sink's clock: an underflow
// never shifts what follows it.
//
// The played count is worked out from the server's own snapshots (its read index and the sink's
// latency at a moment of the host clock), carried forward at the sample rate, not from libpulse's
// smoothed and monotonic clock: that one runs on while a new stream waits for a sink that is still
// draining a long latency, then stands still until the truth catches up, which misplaces every
// chunk written meanwhile by up to the sink's latency.

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

namespace vorlane {

struct PlaybackPosition {
    int64_t hostTimeNs = 0;      // CLOCK_MONOTONIC when the counts were taken
    int64_t playedFrames = 0;    // frames the sink has played out by then (its own clock); below 0
                                 // while the sink has yet to reach the first frame, above
                                 // writtenFrames after the feeder fell behind
    int64_t writtenFrames = 0;   // frames written so far
};

class PulseAudioPlaybackStream {
public:
    struct Options {
        int sampleRate = 48000;
        int channels = 2;
        double targetLatency = 0.05;   // seconds of sound kept written ahead of the sink
        std::string sinkName;          // empty: the server's default sink
        std::string clientName = "Vorlane";
        std::string streamName = "Preview";
    };

    // Connects and starts the stream (it plays silence until written to). Throws PulseAudioError
    // when no server answers or the stream cannot be created.
    explicit PulseAudioPlaybackStream(Options options);
    ~PulseAudioPlaybackStream();
    PulseAudioPlaybackStream(const PulseAudioPlaybackStream&) = delete;
    PulseAudioPlaybackStream& operator=(const PulseAudioPlaybackStream&) = delete;

    // Waits until the sink takes more and returns how many frames it takes now; 0 once `stop` is
    // requested or the stream has failed. Feeding thread only.
    int64_t waitWritable(std::stop_token stop);
    // Appends interleaved frames (a whole number of them). Returns false when the stream has failed
    // (the server went away). Feeding thread only.
    bool write(std::span<const float> interleaved);

    // Asks for real-time scheduling of the calling thread (the feeder), as sound programs do, so
    // that a busy machine does not starve the device; keeps normal scheduling where that is not
    // allowed. The stream's own libpulse thread gets the same. Feeding thread only.
    static void raiseFeedingThreadPriority();

    // The host clock the positions are taken on (CLOCK_MONOTONIC ns). Thread-safe.
    static int64_t hostNowNs();

    // Thread-safe.
    PlaybackPosition position() const;
    bool hasFailed() const;
    // Times the sink found nothing written and played silence (the feeder fell behind).
    int64_t underflows() const;
    int sampleRate() const { return m_options.sampleRate; }
    int channels() const { return m_options.channels; }

private:
    struct State;
    Options m_options;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
