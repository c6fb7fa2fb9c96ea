#include "Render/Audio/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

// The analogue prototypes of the two K-weighting stages, re-derived for the actual sample rate so that
// 48 kHz reproduces the tabulated coefficients and every other rate has the same response.
constexpr double kShelfWarp = 5284.078578647628;       // pi x 1681.974450955533 Hz
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfVh = 1.5848647011308556;        // +3.999843853973347 dB
constexpr double kShelfVb = 1.2587209302325617;
constexpr double kHighPassWarp = 119.8061151453059;    // pi x 38.13547087602444 Hz
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = 10.0;

double blockLoudness(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

}  // namespace

LoudnessMeter::Stream::Stream(double sampleRate) {
    const double fs = std::max(sampleRate, 1.0);

    {
        const double k = std::tan(kShelfWarp / fs);
        const double a0 = 1 + k / kShelfQ + k * k;
        m_shelf.b0 = (kShelfVh + kShelfVb * k / kShelfQ + k * k) / a0;
        m_shelf.b1 = 2 * (k * k - kShelfVh) / a0;
        m_shelf.b2 = (kShelfVh - kShelfVb * k / kShelfQ + k * k) / a0;
        m_shelf.a1 = 2 * (k * k - 1) / a0;
        m_shelf.a2 = (1 - k / kShelfQ + k * k) / a0;
    }
    {
        const double k = std::tan(kHighPassWarp / fs);
        const double a0 = 1 + k / kHighPassQ + k * k;
        m_highPass.b0 = 1;
        m_highPass.b1 = -2;
        m_highPass.b2 = 1;
        m_highPass.a1 = 2 * (k * k - 1) / a0;
        m_highPass.a2 = (1 - k / kHighPassQ + k * k) / a0;
    }

    // NaN compares false, so it also gives no hop.
    m_step = sampleRate > 0 ? static_cast<int64_t>(0.1 * sampleRate) : 0;
}

void LoudnessMeter::Stream::append(std::span<const float> samples) {
    if (m_step <= 0 || samples.data() == nullptr || samples.empty()) return;
    for (const float sample : samples) {
        const double weighted = m_highPass.process(m_shelf.process(static_cast<double>(sample)));
        m_partial += weighted * weighted;
        if (++m_partialCount == m_step) {
            m_energies.push_back(m_partial);
            m_partial = 0;
            m_partialCount = 0;
        }
    }
}

std::optional<double> LoudnessMeter::Stream::integratedLoudness() const {
    const std::size_t hops = m_energies.size();
    if (hops < 4) return std::nullopt;

    const double blockSamples = 4.0 * static_cast<double>(m_step);
    auto blockMeanSquare = [&](std::size_t j) {
        return (m_energies[j] + m_energies[j + 1] + m_energies[j + 2] + m_energies[j + 3]) / blockSamples;
    };

    // Two passes over the hop sums instead of keeping the blocks: nothing is allocated here.
    double absoluteSum = 0;
    std::size_t absoluteCount = 0;
    for (std::size_t j = 0; j + 3 < hops; ++j) {
        const double z = blockMeanSquare(j);
        if (z > 0 && blockLoudness(z) > kAbsoluteGateLufs) {
            absoluteSum += z;
            ++absoluteCount;
        }
    }
    if (absoluteCount == 0) return std::nullopt;

    const double relativeGate = blockLoudness(absoluteSum / static_cast<double>(absoluteCount)) - kRelativeGateLu;
    double gatedSum = 0;
    std::size_t gatedCount = 0;
    for (std::size_t j = 0; j + 3 < hops; ++j) {
        const double z = blockMeanSquare(j);
        if (z > 0 && blockLoudness(z) > kAbsoluteGateLufs && blockLoudness(z) > relativeGate) {
            gatedSum += z;
            ++gatedCount;
        }
    }
    if (gatedCount == 0) return std::nullopt;
    return blockLoudness(gatedSum / static_cast<double>(gatedCount));
}

}  // namespace vorlane
