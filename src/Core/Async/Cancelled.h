#pragma once

// The one outcome of work that was stopped on request: never an error, never a success. Long work
// (copying a package, analysing a video, exporting) returns Outcome<T> and checks its
// std::stop_token per chunk or frame.

#include <variant>

namespace vorlane {

struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};

template <class T> using Outcome = std::variant<T, Cancelled>;

template <class T> bool wasCancelled(const Outcome<T>& outcome) noexcept {
    return std::holds_alternative<Cancelled>(outcome);
}

}  // namespace vorlane
