#pragma once

#include "Core/VorlaneError.h"

#include <exception>
#include <string>

namespace vorlane {

// The error of a take as a whole; the description is localized when the error is made.
class RecordingError : public VorlaneError {
public:
    enum class Reason { captureFailed, writeFailed, alreadyRecording, notRecording, noTarget, recordingNotSupported };

    // `cause` is the error that captureFailed and writeFailed carry; its description fills theirs.
    explicit RecordingError(Reason reason, std::exception_ptr cause = {});
    Reason reason() const noexcept { return m_reason; }
    const std::exception_ptr& cause() const noexcept { return m_cause; }
    static std::string describe(Reason reason, const std::exception_ptr& cause = {});

private:
    Reason m_reason;
    std::exception_ptr m_cause;
};

}  // namespace vorlane
