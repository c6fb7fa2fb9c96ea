#pragma once

// How the preview's sound follows the picture's clock. Before each chunk it writes, the feeder asks
// where that chunk should start so that what the clock shows is heard when the chunk plays out, and
// whether the sound must move there.
//
// The device's timing tells when the chunk will be heard (the sink's played count against the
// frames written, at a host time); the clock tells which source time it shows then. The stray is
// that time minus where the sound is. The sound moves:
//   - at once when nothing sounds yet or its rate is not the clock's,
//   - at once after a new anchor (a start, a seek, a rate change) that it strays from by more than
//     kAnchorTolerance, and at once when it strays by more than kJumpTolerance: the device's
//     position jumped (a sink that took back what it had queued to play a new stream sooner),
//   - otherwise when the median stray of the last kWindow chunks since the last move lies beyond
//     kSteadyTolerance, by that median: a shift of the device's timing is met within kWindow
//     chunks and by what it really is, and one odd report moves nothing.
//
// Pure logic on the feeder's thread; no clock is read here.

#include "Platform/Audio/PulseAudioPlaybackStream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorlane {

class SoundClockFollower {
public:
    static constexpr std::size_t kWindow = 8;            // chunks
    static constexpr double kAnchorTolerance = 0.001;    // s
    static constexpr double kSteadyTolerance = 0.003;    // s
    static constexpr double kJumpTolerance = 0.050;      // s

    // The picture's clock: source time = anchorVideo + rate × (host − anchorHostNs).
    struct Clock {
        double anchorVideo = 0;
        int64_t anchorHostNs = 0;
        double rate = 1;
        bool operator==(const Clock&) const = default;
    };

    explicit SoundClockFollower(int sampleRate) : m_sampleRate(sampleRate) {}

    // The source time the clock shows when the next frame written (at.writtenFrames) is heard.
    double expectedSourceTime(const PlaybackPosition& at, const Clock& clock) const;

    // Where the sound must move before the chunk at `at.writtenFrames` is written (source seconds),
    // or none to play on from `position`, the source time of the chunk's first frame. `sounding`:
    // whether the sound plays at all yet; `soundRate`: the rate it plays at.
    std::optional<double> follow(const PlaybackPosition& at, const Clock& clock, double position, bool sounding,
                                 double soundRate);

    // Forgets the clock (a pause): the next play is a new anchor.
    void reset();

private:
    int m_sampleRate;
    std::optional<Clock> m_clock;
    std::array<double, kWindow> m_strays{};
    std::size_t m_count = 0;   // strays since the last move, at most kWindow kept
};

}  // namespace vorlane
