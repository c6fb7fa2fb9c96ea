#pragma once

// The voice chain's own filters: second-order sections, a feed-forward compressor and a look-ahead
// peak limiter. Each processes mono float samples in place, in pieces of any size, and says how
// many frames its output lags its input so that the chain can line the result up with the source.

#include <cstddef>
#include <span>
#include <vector>

namespace vorlane::VoiceDsp {

// A biquad in transposed direct form II (coefficients normalised by a0).
class Biquad {
public:
    // Standard audio-EQ-cookbook designs.
    static Biquad highPass(double sampleRate, double frequency, double q = 0.7071067811865476);
    static Biquad peaking(double sampleRate, double frequency, double bandwidthOctaves, double gainDb);

    void process(std::span<float> samples);
    // The filter's gain in dB at `frequency`, from its coefficients.
    double responseDb(double sampleRate, double frequency) const;
    static constexpr std::size_t latency() { return 0; }

private:
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_z1 = 0, m_z2 = 0;
};

// Feed-forward compressor. Above the threshold the level rises ever more slowly and never more
// than `headroomDb` past it (out = T + H(1 - e^(-(in - T)/H))); the gain follows with the attack
// time when it falls and the release time when it recovers. No look-ahead: latency 0.
class Compressor {
public:
    Compressor(double sampleRate, double thresholdDb, double headroomDb, double attackSeconds, double releaseSeconds);
    void process(std::span<float> samples);
    // The static curve's gain in dB for a level in dBFS.
    double gainDb(double levelDb) const;
    static constexpr std::size_t latency() { return 0; }

private:
    double m_threshold, m_headroom;
    double m_attack, m_release;   // one-pole coefficients
    double m_gainDb = 0;          // smoothed gain, <= 0
};

// Look-ahead peak limiter: the input is multiplied by the pre-gain, and the gain drops ahead of
// every peak so that no output sample exceeds `ceiling`; it recovers with the decay time.
class PeakLimiter {
public:
    PeakLimiter(double sampleRate, double preGainDb, double ceiling = 1.0, double lookAheadSeconds = 0.005,
                double decaySeconds = 0.024);
    void process(std::span<float> samples);
    std::size_t latency() const { return m_delay; }

private:
    double m_preGain;
    double m_ceiling;
    double m_decay;
    std::size_t m_delay;             // frames of look-ahead
    std::size_t m_window;            // m_delay + 1
    std::size_t m_position = 0;      // frames seen
    std::vector<float> m_history;    // pre-gained input, ring of m_window
    std::vector<double> m_required;  // required gains, ring of m_window
    std::vector<std::size_t> m_minQueue;   // indices of a monotonic queue over m_required
    std::size_t m_queueHead = 0;
    double m_released = 1;           // the held minimum after the decay
    std::vector<double> m_smoothing; // ring of m_window released gains
    double m_smoothingSum;
};

}  // namespace vorlane::VoiceDsp
