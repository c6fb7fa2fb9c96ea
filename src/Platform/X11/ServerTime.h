#pragma once

#include "Core/HostTime.h"

#include <cstdint>
#include <optional>

namespace vorlane {

// X servers stamp events with CLOCK_MONOTONIC milliseconds cut to 32 bits. Given the host clock
// now (CLOCK_MONOTONIC nanoseconds), this is the host time of a server timestamp: the value with
// those low 32 bits nearest to now. nullopt when it lies more than `toleranceMs` from now, which
// means the server does not share this machine's clock (a remote display). Pure; thread-safe.
std::optional<int64_t> hostNanosecondsFromServerTime(uint32_t serverMs, int64_t nowNs, int64_t toleranceMs = 5000);

}  // namespace vorlane
