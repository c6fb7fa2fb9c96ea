#pragma once

// What a screen shows of one piece of long work (an export, captions, a new voice): nothing yet or
// done, running, failed with the words the user reads, or cancelled. The end of a run is read from
// what the work handed back (a value, the kit's Cancelled, or an error it threw) by one rule, so that
// every screen shows a stopped run as cancelled, never as a failure, and a failure with the error's
// user-facing description. Screens with a richer state (phases, counts) derive their end from it.
//
// Plain value; any thread.

#include "Core/Async/Cancelled.h"
#include "Core/ErrorText.h"

#include <exception>
#include <optional>
#include <string>

namespace vorlane {

struct RunState {
    enum class Kind { idle, running, failed, cancelled };
    Kind kind = Kind::idle;
    std::string message;   // failed only: what the user is told

    static RunState idle() { return {}; }
    static RunState running() { return {Kind::running, {}}; }
    static RunState failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static RunState cancelled() { return {Kind::cancelled, {}}; }

    // A value: idle (the run is over and nothing is wrong); Cancelled: cancelled.
    template <class T> static RunState ended(const Outcome<T>& outcome) {
        return wasCancelled(outcome) ? cancelled() : idle();
    }
    // The error a run threw: cancelled when it is the kit's Cancelled (a stop thrown from deep
    // inside the work), otherwise failed with the error's user-facing description. None: idle.
    static RunState ended(const std::exception_ptr& error);
    // A run that hands back either an outcome or the error it failed with (an error wins). With
    // neither it failed without saying why
    // ("Unknown error").
    template <class T> static RunState ended(const std::optional<Outcome<T>>& outcome, const std::exception_ptr& error) {
        if (error) return ended(error);
        if (outcome) return ended(*outcome);
        return failed(unknownErrorText());
    }

    bool isFailed() const { return kind == Kind::failed; }
    bool isCancelled() const { return kind == Kind::cancelled; }
    bool operator==(const RunState&) const = default;
};

}  // namespace vorlane
