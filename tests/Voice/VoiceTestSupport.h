#pragma once

// Running the voice service's coroutines to their end in tests, and what they ended with.

#include "Core/Async/Cancelled.h"
#include "Project/CoroutineTestSupport.h"
#include "Voice/VoiceError.h"

#include <exception>
#include <optional>
#include <variant>

namespace vorlane::testsupport {

template <class T> struct Ended {
    std::optional<T> value;
    bool cancelled = false;
    std::exception_ptr error;

    // The VoiceError it failed with; none for a success, a stop or another error.
    std::optional<VoiceError> voiceError() const {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const VoiceError& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
    // The user description of any error it failed with.
    std::string description() const {
        if (!error) return {};
        try {
            std::rethrow_exception(error);
        } catch (const VorlaneError& e) {
            return e.userDescription();
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

template <class T> Ended<T> runToEnd(QCoro::Task<Outcome<T>> task) {
    auto result = runTask(std::move(task));
    Ended<T> ended;
    ended.error = result.error;
    if (result.value) {
        if (wasCancelled(*result.value)) {
            ended.cancelled = true;
        } else {
            ended.value = std::get<T>(std::move(*result.value));
        }
    }
    return ended;
}

}  // namespace vorlane::testsupport
