#pragma once

// Integrated loudness of one mono stream in LUFS by the gated method of ITU-R BS.1770: K-weighting,
// 400 ms blocks every 100 ms, an absolute gate at -70 LUFS and a relative gate 10 LU below the mean
// of the blocks that pass it. The samples arrive in buffers of any size; the meter keeps the filter
// state and one energy sum per 100 ms hop, never the samples, so its result does not depend on how
// the stream is cut into buffers.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorlane {

class LoudnessMeter {
public:
    LoudnessMeter() = delete;

    // One processing run's meter: a plain value, appended to and read on that run's thread only.
    class Stream {
    public:
        explicit Stream(double sampleRate);   // Hz; a rate under 10 Hz gives a meter that ignores input

        void append(std::span<const float> samples);
        // The gated loudness of every complete hop so far; nullopt under 400 ms of audio or when every
        // block is gated out. Reading changes nothing.
        std::optional<double> integratedLoudness() const;

        int64_t samplesPerHop() const { return m_step; }

    private:
        // A second-order section in direct form I; a1 and a2 are normalised by the leading coefficient.
        struct Biquad {
            double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            double process(double x) {
                const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }
        };

        Biquad m_shelf;      // first K-weighting stage: the high-frequency shelf
        Biquad m_highPass;   // second stage: the low-frequency high-pass
        int64_t m_step = 0;  // samples per 100 ms hop, 0.1 x rate truncated
        std::vector<double> m_energies;   // per completed hop: the SUM of squared weighted samples
        double m_partial = 0;             // sum of squares of the hop in progress
        int64_t m_partialCount = 0;       // samples in the hop in progress, always below m_step
    };
};

}  // namespace vorlane
