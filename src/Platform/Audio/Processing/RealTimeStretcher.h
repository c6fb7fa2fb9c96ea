#pragma once

// Time-stretch of a live stream with the pitch kept (Rubber Band in real-time mode), at a speed that
// can change at every restart: `speed` source frames go in for each frame that comes out. The
// stretcher's own delay is taken out, so the first frame out lines up with the first frame put in
// after restart(). Not thread-safe: one stretcher per feeding thread.

#include <cstddef>
#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace vorlane {

class RealTimeStretcher {
public:
    RealTimeStretcher(int sampleRate, int channels);
    ~RealTimeStretcher();
    RealTimeStretcher(const RealTimeStretcher&) = delete;
    RealTimeStretcher& operator=(const RealTimeStretcher&) = delete;

    // Drops whatever is inside and starts over at `speed` (finite, above 0).
    void restart(double speed);
    double speed() const { return m_speed; }

    // Source frames the stretcher wants before it can give more.
    std::size_t framesWanted() const;
    // Puts in `frames` frames of each channel.
    void put(const float* const* channels, std::size_t frames);
    // Frames ready to take.
    std::size_t available() const;
    // Takes up to `frames` ready frames into each channel; returns how many.
    std::size_t take(float* const* channels, std::size_t frames);

private:
    std::unique_ptr<RubberBand::RubberBandStretcher> m_stretcher;
    int m_channels;
    double m_speed = 1;
    std::size_t m_delayLeft = 0;   // frames out still to drop after a restart
    std::vector<std::vector<float>> m_scratch;
    std::vector<const float*> m_in;   // channel pointers, kept so that no call allocates
    std::vector<float*> m_out;
};

}  // namespace vorlane
