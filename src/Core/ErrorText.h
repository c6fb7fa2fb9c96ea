#pragma once

#include "Core/L10n.h"
#include "Core/VorlaneError.h"

#include <exception>
#include <string>

namespace vorlane {

inline std::string unknownErrorText() { return L10n::string("render.error.unknown", "Unknown error"); }

// What the user is told of an error carried as an exception_ptr: a VorlaneError's user description,
// another exception's own text, "Unknown error" for anything else (or nothing).
inline std::string describeError(const std::exception_ptr& error) {
    if (!error) return unknownErrorText();
    try {
        std::rethrow_exception(error);
    } catch (const VorlaneError& e) {
        return e.userDescription();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknownErrorText();
    }
}

}  // namespace vorlane
