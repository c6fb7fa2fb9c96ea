#include "Render/Audio/VoiceDsp.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace vorlane::VoiceDsp {

Biquad Biquad::highPass(double sampleRate, double frequency, double q) {
    const double w0 = 2 * std::numbers::pi * frequency / sampleRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha;
    Biquad f;
    f.m_b0 = (1 + cosw) / 2 / a0;
    f.m_b1 = -(1 + cosw) / a0;
    f.m_b2 = (1 + cosw) / 2 / a0;
    f.m_a1 = -2 * cosw / a0;
    f.m_a2 = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::peaking(double sampleRate, double frequency, double bandwidthOctaves, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40);
    const double w0 = 2 * std::numbers::pi * frequency / sampleRate;
    const double sinw = std::sin(w0);
    const double alpha = sinw * std::sinh(std::numbers::ln2 / 2 * bandwidthOctaves * w0 / sinw);
    const double a0 = 1 + alpha / a;
    Biquad f;
    f.m_b0 = (1 + alpha * a) / a0;
    f.m_b1 = -2 * std::cos(w0) / a0;
    f.m_b2 = (1 - alpha * a) / a0;
    f.m_a1 = -2 * std::cos(w0) / a0;
    f.m_a2 = (1 - alpha / a) / a0;
    return f;
}

void Biquad::process(std::span<float> samples) {
    double z1 = m_z1;
    double z2 = m_z2;
    for (float& sample : samples) {
        const double x = sample;
        const double y = m_b0 * x + z1;
        z1 = m_b1 * x - m_a1 * y + z2;
        z2 = m_b2 * x - m_a2 * y;
        sample = static_cast<float>(y);
    }
    m_z1 = z1;
    m_z2 = z2;
}

double Biquad::responseDb(double sampleRate, double frequency) const {
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * frequency / sampleRate);
    const std::complex<double> h = (m_b0 + m_b1 * z + m_b2 * z * z) / (1.0 + m_a1 * z + m_a2 * z * z);
    return 20 * std::log10(std::abs(h));
}

namespace {
double onePole(double seconds, double sampleRate) {
    return seconds > 0 ? std::exp(-1.0 / (seconds * sampleRate)) : 0.0;
}
}  // namespace

Compressor::Compressor(double sampleRate, double thresholdDb, double headroomDb, double attackSeconds, double releaseSeconds)
    : m_threshold(thresholdDb), m_headroom(std::max(0.1, headroomDb)), m_attack(onePole(attackSeconds, sampleRate)),
      m_release(onePole(releaseSeconds, sampleRate)) {}

double Compressor::gainDb(double levelDb) const {
    const double over = levelDb - m_threshold;
    if (over <= 0) return 0;
    return m_headroom * (1 - std::exp(-over / m_headroom)) - over;
}

void Compressor::process(std::span<float> samples) {
    double gain = m_gainDb;
    for (float& sample : samples) {
        const double magnitude = std::abs(static_cast<double>(sample));
        const double target = magnitude > 1e-6 ? gainDb(20 * std::log10(magnitude)) : 0.0;
        const double coefficient = target < gain ? m_attack : m_release;
        gain = target + coefficient * (gain - target);
        sample = static_cast<float>(sample * std::pow(10.0, gain / 20));
    }
    m_gainDb = gain;
}

PeakLimiter::PeakLimiter(double sampleRate, double preGainDb, double ceiling, double lookAheadSeconds, double decaySeconds)
    : m_preGain(std::pow(10.0, preGainDb / 20)), m_ceiling(ceiling), m_decay(onePole(decaySeconds, sampleRate)),
      m_delay(static_cast<std::size_t>(std::max(1.0, std::round(lookAheadSeconds * sampleRate)))),
      m_window(m_delay + 1), m_history(m_window, 0.0f), m_required(m_window, 1.0), m_smoothing(m_window, 1.0),
      m_smoothingSum(static_cast<double>(m_window)) {
    m_minQueue.reserve(4096);
}

void PeakLimiter::process(std::span<float> samples) {
    for (float& sample : samples) {
        const std::size_t n = m_position++;
        const std::size_t slot = n % m_window;
        const double x = static_cast<double>(sample) * m_preGain;
        const double magnitude = std::abs(x);
        const double required = magnitude > m_ceiling ? m_ceiling / magnitude : 1.0;

        // Sliding minimum of the required gains over the last m_window frames.
        m_history[slot] = static_cast<float>(x);
        m_required[slot] = required;
        while (m_minQueue.size() > m_queueHead && m_required[m_minQueue.back() % m_window] >= required &&
               m_minQueue.back() + m_window > n) {
            m_minQueue.pop_back();
        }
        m_minQueue.push_back(n);
        while (m_minQueue[m_queueHead] + m_window <= n) ++m_queueHead;
        if (m_queueHead > 2048) {
            m_minQueue.erase(m_minQueue.begin(), m_minQueue.begin() + static_cast<std::ptrdiff_t>(m_queueHead));
            m_queueHead = 0;
        }
        const double held = m_required[m_minQueue[m_queueHead] % m_window];

        // Falls at once, recovers with the decay.
        m_released = held < m_released ? held : held + m_decay * (m_released - held);

        // Average over the window so the gain reaches each peak's value exactly as it passes out.
        m_smoothingSum += m_released - m_smoothing[slot];
        m_smoothing[slot] = m_released;
        const double gain = std::min(1.0, m_smoothingSum / static_cast<double>(m_window));

        // The frame leaving the delay line entered m_delay frames ago: the slot after this one.
        const float leaving = m_history[(n + 1) % m_window];
        sample = static_cast<float>(static_cast<double>(leaving) * gain);
    }
}

}  // namespace vorlane::VoiceDsp
