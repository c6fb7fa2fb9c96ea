#pragma once

#include "Core/AudioSampleBuffer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlane {

// The average power of captured audio, channel by channel, between two readings. Power is in
// decibels relative to a full-scale sine (AES17): a sine whose peaks reach full scale reads 0 dB, a
// sine at −25 dBFS reads −25 dB. Buffers come from a capture thread, readings from another: all
// members are thread-safe.
class AudioPowerMeter {
public:
    static constexpr float silenceDecibels = -160.0f;

    // Float or signed-integer PCM, interleaved or planar; other formats are ignored.
    void add(const AudioSampleBuffer& buffer);
    // The loudest channel's average power over what came since the last reading; none when nothing
    // came. Starts the next interval.
    std::optional<float> takeAveragePower();
    void reset();

    // The meter's 0…1 value for a power: −50 dB and below empty, 0 dB and above full, linear in
    // between; a power that is not a number reads 0.
    static double level(float powerDecibels);

private:
    std::mutex m_mutex;
    std::vector<double> m_sumOfSquares;   // per channel
    int64_t m_frames = 0;
};

}  // namespace vorlane
