#pragma once

// Removes steady background noise (fans, hiss, hum) from a mono voice recording with WebRTC's
// noise suppressor at its strongest setting. Samples go in and come out in pieces of any size;
// the output lags the input by latency() frames, which the caller removes.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace vorlane {

class NoiseSuppressor {
public:
    // True for the sample rates this suppressor is set up for (8, 16, 22.05, 24, 32, 44.1, 48 and
    // 96 kHz).
    static bool supports(int sampleRate);

    // Throws std::runtime_error when the rate is not supported or the library cannot be set up.
    explicit NoiseSuppressor(int sampleRate);
    ~NoiseSuppressor();
    NoiseSuppressor(const NoiseSuppressor&) = delete;
    NoiseSuppressor& operator=(const NoiseSuppressor&) = delete;

    // Frames between a sound going in and the same sound coming out.
    std::size_t latency() const;

    // Replaces `samples` with as many output samples (the output stream continues where the last
    // call ended). Throws std::runtime_error when the library reports an error.
    void process(std::span<float> samples);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
