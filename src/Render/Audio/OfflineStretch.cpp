#include "Render/Audio/OfflineStretch.h"

#include "Core/Async/Cancelled.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vorlane::OfflineStretch {

namespace {
constexpr std::size_t kBlock = 4096;   // frames handed to the stretcher at a time
}

std::unique_ptr<RubberBand::RubberBandStretcher> make(int sampleRate, int channels, double speed) {
    using Stretcher = RubberBand::RubberBandStretcher;
    return std::make_unique<Stretcher>(
        static_cast<std::size_t>(sampleRate), static_cast<std::size_t>(channels),
        Stretcher::OptionProcessOffline | Stretcher::OptionEngineFaster | Stretcher::OptionWindowShort |
            (channels > 1 ? Stretcher::OptionThreadingAuto : Stretcher::OptionThreadingNever),
        1.0 / speed);
}

std::vector<float> stretchedMono(std::span<const float> samples, double speed, int sampleRate, std::stop_token stop) {
    const auto wanted = static_cast<std::size_t>(std::round(static_cast<double>(samples.size()) / speed));
    std::vector<float> out;
    if (samples.empty() || wanted == 0) return out;
    out.reserve(wanted);

    auto stretcher = make(sampleRate, 1, speed);
    stretcher->setExpectedInputDuration(samples.size());
    stretcher->setMaxProcessSize(kBlock);
    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
        throwIfStopped(stop);
        const std::size_t n = std::min(kBlock, samples.size() - at);
        const float* channel = samples.data() + at;
        stretcher->study(&channel, n, at + n == samples.size());
    }

    std::size_t toTrim = stretcher->getStartDelay();
    std::vector<float> retrieved;
    auto collect = [&] {
        for (;;) {
            const int available = stretcher->available();
            if (available <= 0) return available;
            retrieved.resize(static_cast<std::size_t>(available));
            float* channel = retrieved.data();
            std::size_t got = stretcher->retrieve(&channel, retrieved.size());
            std::size_t from = std::min(toTrim, got);
            toTrim -= from;
            const std::size_t keep = std::min(got - from, wanted - out.size());
            out.insert(out.end(), retrieved.begin() + static_cast<std::ptrdiff_t>(from),
                       retrieved.begin() + static_cast<std::ptrdiff_t>(from + keep));
        }
    };
    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
        throwIfStopped(stop);
        const std::size_t n = std::min(kBlock, samples.size() - at);
        const float* channel = samples.data() + at;
        stretcher->process(&channel, n, at + n == samples.size());
        collect();
    }
    // Single-threaded offline: everything is ready once the last block was processed; -1 says so.
    while (out.size() < wanted && collect() == 0) {
        throwIfStopped(stop);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return out;
}

}  // namespace vorlane::OfflineStretch
