#include "Take/Capture/RecordingError.h"

#include "Core/ErrorText.h"
#include "Core/L10n.h"

namespace vorlane {

RecordingError::RecordingError(Reason reason, std::exception_ptr cause)
    : VorlaneError(describe(reason, cause)), m_reason(reason), m_cause(std::move(cause)) {}

std::string RecordingError::describe(Reason reason, const std::exception_ptr& cause) {
    switch (reason) {
    case Reason::captureFailed:
        return L10n::format("recording.error.capture_failed", "Capture failed: %@", describeError(cause));
    case Reason::writeFailed:
        return L10n::format("recording.error.write_failed", "Write failed: %@", describeError(cause));
    case Reason::alreadyRecording:
        return L10n::string("recording.error.recording_already_in_progress", "Recording is already in progress");
    case Reason::notRecording:
        return L10n::string("recording.error.no_recording_in_progress", "No recording in progress");
    case Reason::noTarget:
        return L10n::string("recording.error.no_capture_target_selected", "No capture target selected");
    case Reason::recordingNotSupported:
        return L10n::string("recording.error.requires_macos_15", "Recording needs an X11 session");
    }
    return {};
}

}  // namespace vorlane
