#pragma once

#include "Core/VorlaneError.h"

namespace vorlane {

// The desktop portal or PipeWire could not give the screen. The user-facing text says what to do;
// the log text carries the service's own words.
class WaylandCaptureError : public VorlaneError {
public:
    enum class Reason { portalUnavailable, cancelled, portalFailed, streamFailed, timedOut };

    WaylandCaptureError(Reason reason, std::string userDescription, std::string logText = {})
        : VorlaneError(std::move(userDescription), std::move(logText)), m_reason(reason) {}

    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

}  // namespace vorlane
