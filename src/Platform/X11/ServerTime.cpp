#include "Platform/X11/ServerTime.h"

namespace vorlane {

std::optional<int64_t> hostNanosecondsFromServerTime(uint32_t serverMs, int64_t nowNs, int64_t toleranceMs) {
    constexpr int64_t kWrap = int64_t{1} << 32;
    const int64_t nowMs = nowNs / 1'000'000;
    // The candidate in now's 2^32 window, then the neighbour windows when they are nearer.
    int64_t ms = (nowMs & ~(kWrap - 1)) | serverMs;
    if (ms - nowMs > kWrap / 2) ms -= kWrap;
    else if (nowMs - ms > kWrap / 2) ms += kWrap;
    const int64_t distance = ms > nowMs ? ms - nowMs : nowMs - ms;
    if (ms < 0 || distance > toleranceMs) return std::nullopt;
    return ms * 1'000'000;
}

}  // namespace vorlane
