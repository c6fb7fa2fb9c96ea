#include "Render/Audio/EnergyProfile.h"

#include "Platform/Media/AudioFileReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vorlane {

namespace {
constexpr int64_t kWindowsPerRead = 500;
constexpr double kFloorDb = -120;
}  // namespace

float EnergyProfile::levelOf(double meanPower) {
    if (!(meanPower > 1e-12)) return static_cast<float>(kFloorDb);
    return static_cast<float>(10.0 * std::log10(meanPower));
}

EnergyProfile::Builder::Builder(int64_t framesPerWindow, double sampleRate)
    : m_framesPerWindow(std::max<int64_t>(1, framesPerWindow)), m_sampleRate(sampleRate) {}

inline void EnergyProfile::Builder::addFramePower(double power) {
    m_sum += power;
    if (++m_count == m_framesPerWindow) {
        m_levels.push_back(levelOf(m_sum / static_cast<double>(m_framesPerWindow)));
        m_sum = 0;
        m_count = 0;
    }
}

void EnergyProfile::Builder::appendMono(std::span<const float> samples) {
    std::size_t i = 0;
    while (i < samples.size()) {
        // Sum the rest of the current window in one tight loop.
        const auto room = static_cast<std::size_t>(m_framesPerWindow - m_count);
        const std::size_t n = std::min(room, samples.size() - i);
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double s = samples[i + k];
            sum += s * s;
        }
        m_sum += sum;
        m_count += static_cast<int64_t>(n);
        i += n;
        if (m_count == m_framesPerWindow) {
            m_levels.push_back(levelOf(m_sum / static_cast<double>(m_framesPerWindow)));
            m_sum = 0;
            m_count = 0;
        }
    }
}

void EnergyProfile::Builder::append(std::span<const std::span<const float>> channels, std::size_t frames) {
    if (channels.size() == 1) {
        appendMono(channels[0].first(frames));
        return;
    }
    const double divisor = static_cast<double>(std::max<std::size_t>(1, channels.size()));
    for (std::size_t i = 0; i < frames; ++i) {
        double power = 0;
        for (const auto& channel : channels) {
            const double s = channel[i];
            power += s * s;
        }
        addFramePower(power / divisor);
    }
}

EnergyProfile EnergyProfile::Builder::finish() && {
    if (m_count > 0) m_levels.push_back(levelOf(m_sum / static_cast<double>(m_count)));
    m_sum = 0;
    m_count = 0;
    return EnergyProfile{static_cast<double>(m_framesPerWindow) / m_sampleRate, std::move(m_levels)};
}

EnergyProfile EnergyProfile::measure(const std::filesystem::path& file, double window) {
    AudioFileReader reader(file);
    const double rate = reader.sampleRate();
    const double frames = window * rate;
    if (!std::isfinite(frames) || frames < 0 ||
        frames * kWindowsPerRead > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        throw std::invalid_argument("energy window out of range");
    }
    const auto framesPerWindow = std::max<int64_t>(1, static_cast<int64_t>(frames));
    Builder builder(framesPerWindow, rate);
    std::vector<std::vector<float>> buffer;
    std::vector<std::span<const float>> spans;
    for (;;) {
        const int64_t got = reader.read(buffer, framesPerWindow * kWindowsPerRead);
        if (got == 0) break;
        spans.assign(buffer.begin(), buffer.end());
        builder.append(spans, static_cast<std::size_t>(got));
    }
    return std::move(builder).finish();
}

std::vector<TimeRange> EnergyProfile::voicedRuns() const {
    std::vector<TimeRange> runs;
    if (levels.empty()) return runs;
    std::vector<float> sorted = levels;
    const std::size_t tenth = sorted.size() / 10;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(tenth), sorted.end());
    const double threshold = std::max(-45.0, static_cast<double>(sorted[tenth]) + 12.0);

    std::vector<TimeRange> raw;
    std::size_t start = 0;
    bool inside = false;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const bool voiced = static_cast<double>(levels[i]) >= threshold;
        if (voiced && !inside) {
            start = i;
            inside = true;
        } else if (!voiced && inside) {
            raw.push_back({static_cast<double>(start) * window, static_cast<double>(i) * window});
            inside = false;
        }
    }
    if (inside) raw.push_back({static_cast<double>(start) * window, static_cast<double>(levels.size()) * window});

    for (const TimeRange& run : raw) {
        if (!runs.empty() && run.lower <= runs.back().upper + 2 * window + 1e-9) {
            runs.back().upper = run.upper;
        } else {
            runs.push_back(run);
        }
    }
    return runs;
}

}  // namespace vorlane
