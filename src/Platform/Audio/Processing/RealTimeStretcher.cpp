#include "Platform/Audio/Processing/RealTimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {
constexpr std::size_t kMaxBlock = 4096;   // frames put in or taken at a time
}

RealTimeStretcher::RealTimeStretcher(int sampleRate, int channels)
    : m_stretcher(std::make_unique<RubberBand::RubberBandStretcher>(
          static_cast<std::size_t>(sampleRate), static_cast<std::size_t>(channels),
          RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionEngineFaster |
              RubberBand::RubberBandStretcher::OptionThreadingNever)),
      m_channels(channels),
      m_scratch(static_cast<std::size_t>(channels), std::vector<float>(kMaxBlock)),
      m_in(static_cast<std::size_t>(channels)),
      m_out(static_cast<std::size_t>(channels)) {
    m_stretcher->setMaxProcessSize(kMaxBlock);
    restart(1.0);
}

RealTimeStretcher::~RealTimeStretcher() = default;

void RealTimeStretcher::restart(double speed) {
    m_speed = std::isfinite(speed) && speed > 0 ? speed : 1.0;
    m_stretcher->reset();
    m_stretcher->setTimeRatio(1.0 / m_speed);
    // Silence ahead of the first frame so that it comes out whole, then the delay dropped.
    std::size_t pad = m_stretcher->getPreferredStartPad();
    std::vector<float*>& pointers = m_out;
    for (auto& channel : m_scratch) std::fill(channel.begin(), channel.end(), 0.0f);
    while (pad > 0) {
        const std::size_t n = std::min(pad, kMaxBlock);
        for (int c = 0; c < m_channels; ++c) pointers[static_cast<std::size_t>(c)] = m_scratch[static_cast<std::size_t>(c)].data();
        m_stretcher->process(pointers.data(), n, false);
        pad -= n;
    }
    m_delayLeft = m_stretcher->getStartDelay();
}

std::size_t RealTimeStretcher::framesWanted() const { return std::min(m_stretcher->getSamplesRequired(), kMaxBlock); }

void RealTimeStretcher::put(const float* const* channels, std::size_t frames) {
    std::vector<const float*>& pointers = m_in;
    pointers.assign(channels, channels + m_channels);
    while (frames > 0) {
        const std::size_t n = std::min(frames, kMaxBlock);
        m_stretcher->process(pointers.data(), n, false);
        for (auto& p : pointers) p += n;
        frames -= n;
    }
}

std::size_t RealTimeStretcher::available() const {
    const int ready = m_stretcher->available();
    if (ready <= 0) return 0;
    const auto frames = static_cast<std::size_t>(ready);
    return frames > m_delayLeft ? frames - m_delayLeft : 0;
}

std::size_t RealTimeStretcher::take(float* const* channels, std::size_t frames) {
    std::vector<float*>& pointers = m_out;
    while (m_delayLeft > 0) {
        const int ready = m_stretcher->available();
        if (ready <= 0) return 0;
        const std::size_t n = std::min({m_delayLeft, static_cast<std::size_t>(ready), kMaxBlock});
        for (int c = 0; c < m_channels; ++c) pointers[static_cast<std::size_t>(c)] = m_scratch[static_cast<std::size_t>(c)].data();
        m_delayLeft -= m_stretcher->retrieve(pointers.data(), n);
    }
    std::size_t done = 0;
    while (done < frames) {
        const int ready = m_stretcher->available();
        if (ready <= 0) break;
        const std::size_t n = std::min(frames - done, static_cast<std::size_t>(ready));
        for (int c = 0; c < m_channels; ++c) pointers[static_cast<std::size_t>(c)] = channels[c] + done;
        const std::size_t got = m_stretcher->retrieve(pointers.data(), n);
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace vorlane
