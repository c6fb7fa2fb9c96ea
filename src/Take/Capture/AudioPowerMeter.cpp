#include "Take/Capture/AudioPowerMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vorlane {

namespace {

constexpr std::size_t maxChannels = 32;

double sampleAt(const uint8_t* bytes, const AudioStreamDescription& format) {
    if (format.isFloat()) {
        if (format.bitsPerChannel == 32) {
            float v;
            std::memcpy(&v, bytes, sizeof v);
            return v;
        }
        double v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    switch (format.bitsPerChannel) {
    case 16: {
        int16_t v;
        std::memcpy(&v, bytes, sizeof v);
        return v / 32768.0;
    }
    case 32: {
        int32_t v;
        std::memcpy(&v, bytes, sizeof v);
        return v / 2147483648.0;
    }
    default: return 0;
    }
}

}  // namespace

void AudioPowerMeter::add(const AudioSampleBuffer& buffer) {
    const auto& format = buffer.format;
    if (!format.isUsablePCM() || buffer.frameCount <= 0) return;
    if (!format.isFloat() && !format.isSignedInteger()) return;
    if (format.isFloat() ? (format.bitsPerChannel != 32 && format.bitsPerChannel != 64)
                         : (format.bitsPerChannel != 16 && format.bitsPerChannel != 32))
        return;
    const std::size_t bytesPerSample = format.bytesPerSample();
    const auto channels = static_cast<std::size_t>(format.channelsPerFrame);
    if (channels > maxChannels) return;
    std::array<double, maxChannels> sums{};
    std::size_t channel = 0;
    for (const auto& part : buffer.buffers) {
        const std::size_t interleaved = part.channels;
        const std::size_t needed = static_cast<std::size_t>(buffer.frameCount) * interleaved * bytesPerSample;
        if (interleaved == 0 || part.bytes.size() < needed || channel + interleaved > channels) return;
        const uint8_t* p = part.bytes.data();
        for (int64_t f = 0; f < buffer.frameCount; ++f) {
            for (std::size_t c = 0; c < interleaved; ++c, p += bytesPerSample) {
                const double v = sampleAt(p, format);
                sums[channel + c] += v * v;
            }
        }
        channel += interleaved;
    }
    std::lock_guard lock(m_mutex);
    if (m_sumOfSquares.size() != channels) {
        m_sumOfSquares.assign(channels, 0.0);
        m_frames = 0;
    }
    for (std::size_t c = 0; c < channels; ++c) m_sumOfSquares[c] += sums[c];
    m_frames += buffer.frameCount;
}

std::optional<float> AudioPowerMeter::takeAveragePower() {
    std::lock_guard lock(m_mutex);
    if (m_frames == 0 || m_sumOfSquares.empty()) return std::nullopt;
    const double loudest = *std::max_element(m_sumOfSquares.begin(), m_sumOfSquares.end());
    const double meanSquare = loudest / static_cast<double>(m_frames);
    std::fill(m_sumOfSquares.begin(), m_sumOfSquares.end(), 0.0);
    m_frames = 0;
    // A full-scale sine has a mean square of 1/2.
    if (!(meanSquare > 0)) return silenceDecibels;
    return std::max(silenceDecibels, static_cast<float>(10.0 * std::log10(2.0 * meanSquare)));
}

void AudioPowerMeter::reset() {
    std::lock_guard lock(m_mutex);
    m_sumOfSquares.clear();
    m_frames = 0;
}

double AudioPowerMeter::level(float powerDecibels) {
    if (!std::isfinite(powerDecibels)) return 0;
    const float sum = powerDecibels + 50.0f;
    return std::clamp(static_cast<double>(sum) / 50.0, 0.0, 1.0);
}

}  // namespace vorlane
