#pragma once

#include <stop_token>

namespace vorlane {

// The outcome of audio work whose stop token was requested: neither a success nor an error.
struct AudioWorkCancelled {};

inline void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw AudioWorkCancelled{};
}

}  // namespace vorlane
