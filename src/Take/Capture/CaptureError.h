#pragma once

#include "Core/VorlaneError.h"

namespace vorlane {

// Why the screen capture cannot start; the description is localized.
class CaptureError : public VorlaneError {
public:
    enum class Reason { alreadyCapturing, notCapturing, targetNotFound, permissionDenied, configurationFailed, recordingNotSupported };

    explicit CaptureError(Reason reason, std::string logText = {});
    Reason reason() const noexcept { return m_reason; }
    static std::string describe(Reason reason);
    friend bool operator==(const CaptureError& a, const CaptureError& b) { return a.m_reason == b.m_reason; }

private:
    Reason m_reason;
};

}  // namespace vorlane
