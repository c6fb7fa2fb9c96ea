#pragma once

// The soundtrack of an export: every audio source cut to the kept ranges of the edit and laid back
// to back, levelled with its segments' volume envelope and its own volume, summed, sped up with the
// pitch kept, and softened with a short V-shaped dip at every join. The result is 48 kHz stereo
// float, delivered in chunks of any size so that nothing but a few buffers is ever held.
//
// Channel rule: a mono source goes to both channels at unity gain (no pan law), a stereo source
// keeps its channels, a source with more channels is folded to stereo by FFmpeg's standard downmix.
// Sources are read from position zero of their first audio track (recordings start at recorded time
// zero), so source seconds and timeline seconds are the same clock.

#include "Core/VorlaneError.h"
#include "Timeline/Segments.h"
#include "Timeline/TimeRange.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace vorlane {

class AudioMixerError : public VorlaneError {
public:
    enum class Reason { readerStartFailed, noAudioTrack, noSamples, readerFailed, writerFailed };

    explicit AudioMixerError(Reason reason, std::string logText = {});
    Reason reason() const noexcept { return m_reason; }
    static std::string describe(Reason reason);

private:
    Reason m_reason;
};

// One source of the mix: a recorded audio (or movie) file, its volume and its track's segments.
struct MixSource {
    std::filesystem::path file;
    float volume = 1;
    std::vector<AudioSegment> segments;
};

class AudioMixdown {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr double kJoinFade = 0.01;    // s each side of a join: a 20 ms dip to silence
    static constexpr double kGainFade = 0.03;    // s: the longest fade between two segment levels
    static constexpr double kEndTolerance = 0.025;   // output s a source may end short of what it declared

    // Opens every source. `speed` is clamped to 1…2. Throws AudioMixerError(noSamples) when no kept
    // range is usable or no source reaches any of them (a source that reaches none is left out with a
    // warning in the log), AudioMixerError(noAudioTrack) for a source without sound, MediaError when
    // a file cannot be opened. A stop request makes later calls throw Cancelled.
    AudioMixdown(std::vector<MixSource> sources, std::span<const TimeRange> keptRanges, double speed,
                 std::stop_token stop = {});
    ~AudioMixdown();
    AudioMixdown(const AudioMixdown&) = delete;
    AudioMixdown& operator=(const AudioMixdown&) = delete;

    // Frames the whole soundtrack has: the kept length over the speed, at 48 kHz.
    int64_t totalFrames() const;
    int64_t framesDelivered() const;
    // How many sources take part (the ones that reach no kept range are left out).
    int sourceCount() const;

    // Replaces `interleaved` with up to `maxFrames` next frames (L R L R…) and returns how many;
    // fewer only at the end, 0 once everything was delivered. At a speed other than 1 the first call
    // also runs the stretcher's analysis pass over the whole mix. Throws AudioMixerError(readerFailed)
    // when a source cannot be decoded to its end, Cancelled after a stop request.
    int64_t read(std::vector<float>& interleaved, int64_t maxFrames);

    // The kept ranges that can be used: finite, starting at 0 or later, not empty; in order.
    static std::vector<TimeRange> usableRanges(std::span<const TimeRange> keptRanges);
    // Output seconds at which one kept range ends and the next begins.
    static std::vector<double> joinTimes(std::span<const TimeRange> usable, double speed);
    // Dips interleaved frames whose first frame plays at `startTime` s: each frame is scaled by the
    // smallest min(|t - join| / fade, 1) over the joins.
    static void applyJoinDips(std::span<float> interleaved, int channels, double startTime, double rate,
                              std::span<const double> joins, double fade);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Writes the whole mix-down as a new AAC file (MPEG-4 audio, 48 kHz stereo, 128 kbit/s; the
// encoder's priming is cut by the file's edit list) through the recorders' audio writer. Throws
// what the mix-down throws, AudioMixerError(writerFailed) when the file cannot be finished.
void writeSoundtrackFile(AudioMixdown& mix, const std::filesystem::path& file);

}  // namespace vorlane
