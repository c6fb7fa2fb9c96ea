#pragma once

#include "Core/AudioSampleBuffer.h"
#include "Take/Capture/SourceClock.h"
#include "Core/VorlaneError.h"

#include <cstdint>
#include <vector>

namespace vorlane {

// Cuts captured audio to the take: what was captured before the first screen frame, inside a pause
// or after the stop goes; every remaining run of frames becomes a buffer of its own, interleaved,
// stamped with the recorded time of its first frame. Stateless; safe on any thread.
class RecordingSampleRetimer {
public:
    class RetimingError : public VorlaneError {
    public:
        enum class Reason { copyFailed, unsupportedAudio, invalidTime };
        explicit RetimingError(Reason reason, int32_t status = 0);
        Reason reason() const noexcept { return m_reason; }
        int32_t status() const noexcept { return m_status; }

    private:
        Reason m_reason;
        int32_t m_status;
    };

    // The parts of `buffer` that belong to the take, in time order (possibly none). Throws
    // RetimingError for a buffer that is not usable PCM or whose times cannot be converted.
    static std::vector<AudioSampleBuffer> audioBuffers(const AudioSampleBuffer& buffer, const SourceClock& sourceClock,
                                                       const RecordingClock& recordingClock);

    // `frameCount` zero frames in the format of `matching`, stamped `at`. Throws unsupportedAudio for
    // an unusable or unsigned format, or a count below 1.
    static AudioSampleBuffer silence(const AudioStreamDescription& matching, int64_t frameCount, MediaTime at);

    // A range boundary this close above a whole frame index (in frames) lands on that index.
    static constexpr double boundaryTolerance = 1e-6;
};

}  // namespace vorlane
