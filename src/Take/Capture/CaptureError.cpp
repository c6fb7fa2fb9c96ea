#include "Take/Capture/CaptureError.h"

#include "Core/L10n.h"

namespace vorlane {

CaptureError::CaptureError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

std::string CaptureError::describe(Reason reason) {
    switch (reason) {
    case Reason::alreadyCapturing: return L10n::string("capture.error.already_in_progress", "Capture is already in progress");
    case Reason::notCapturing: return L10n::string("capture.error.not_in_progress", "No capture in progress");
    case Reason::targetNotFound: return L10n::string("capture.error.target_not_found", "Capture target not found");
    case Reason::permissionDenied: return L10n::string("capture.error.permission_denied", "Screen capture permission denied");
    case Reason::configurationFailed: return L10n::string("capture.error.configuration_failed", "Failed to configure capture");
    case Reason::recordingNotSupported:
        return L10n::string("recording.error.requires_macos_15", "Recording needs an X11 session");
    }
    return {};
}

}  // namespace vorlane
