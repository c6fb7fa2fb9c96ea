#pragma once

// Rubber Band's offline time-stretch, pitch kept, as the export's mix-down and the new voice's
// mix use it: one set of options for both, and a whole mono clip stretched in one call.

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace vorlane::OfflineStretch {

// A stretcher that plays `channels` channels `speed` times as fast (output length = input /
// speed), studying the whole input before processing it.
std::unique_ptr<RubberBand::RubberBandStretcher> make(int sampleRate, int channels, double speed);

// `samples` played `speed` times as fast: at most round(samples / speed) frames (halves away from
// zero), the stretcher's start delay trimmed. `stop` is asked per block; a stop throws
// Cancelled. Any thread.
std::vector<float> stretchedMono(std::span<const float> samples, double speed, int sampleRate,
                                 std::stop_token stop = {});

}  // namespace vorlane::OfflineStretch
