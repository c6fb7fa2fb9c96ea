#pragma once

// The one outcome of work that was stopped on request: never an error, never a success. Long work
// (copying a package, analysing a video, mixing audio, capturing, exporting) returns Outcome<T> and
// checks its std::stop_token per chunk or frame. Deep inside such work, where no outcome can be
// returned, a stop is thrown as Cancelled itself (throwIfStopped) and the engine that owns the work
// turns it into the outcome.

#include <stop_token>
#include <variant>

namespace vorlane {

struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};

template <class T> using Outcome = std::variant<T, Cancelled>;

template <class T> bool wasCancelled(const Outcome<T>& outcome) noexcept {
    return std::holds_alternative<Cancelled>(outcome);
}

inline void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Cancelled{};
}

}  // namespace vorlane
