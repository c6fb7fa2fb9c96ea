#include "Render/Preview/SoundClockFollower.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

double SoundClockFollower::expectedSourceTime(const PlaybackPosition& at, const Clock& clock) const {
    const int64_t heardAtNs = at.hostTimeNs + (at.writtenFrames - at.playedFrames) * 1'000'000'000LL / m_sampleRate;
    return clock.anchorVideo + clock.rate * static_cast<double>(heardAtNs - clock.anchorHostNs) / 1e9;
}

std::optional<double> SoundClockFollower::follow(const PlaybackPosition& at, const Clock& clock, double position,
                                                 bool sounding, double soundRate) {
    const double expected = expectedSourceTime(at, clock);
    const double stray = expected - position;
    const bool newAnchor = m_clock != clock;
    m_clock = clock;
    if (!sounding || soundRate != clock.rate || (newAnchor && std::abs(stray) > kAnchorTolerance) ||
        std::abs(stray) > kJumpTolerance) {
        m_count = 0;
        return expected;
    }
    m_strays[m_count++ % kWindow] = stray;
    if (m_count < kWindow) return std::nullopt;
    std::array<double, kWindow> sorted = m_strays;
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    const double median = sorted[kWindow / 2];
    if (std::abs(median) <= kSteadyTolerance) return std::nullopt;
    m_count = 0;
    return position + median;
}

void SoundClockFollower::reset() {
    m_clock.reset();
    m_count = 0;
}

}  // namespace vorlane
