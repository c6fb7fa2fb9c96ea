#pragma once

#include "Core/VorlaneError.h"

namespace vorlane {

// The X server cannot be reached or lacks something a stand-in needs. The user-facing text says what
// is missing; the log text carries the library's own words.
class X11Error : public VorlaneError {
public:
    enum class Reason { noDisplay, missingExtension, requestFailed };

    X11Error(Reason reason, std::string userDescription, std::string logText = {})
        : VorlaneError(std::move(userDescription), std::move(logText)), m_reason(reason) {}

    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

}  // namespace vorlane
