#pragma once

#include <cstdint>

namespace vorlane::testsupport {

// Host-clock spans in nanoseconds, the unit capture timestamps count in.
inline constexpr int64_t ms = 1'000'000;
inline constexpr int64_t sec = 1'000'000'000;

}  // namespace vorlane::testsupport
