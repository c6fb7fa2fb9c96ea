#include "Render/Export/ExportEngineError.h"

#include "Core/L10n.h"

namespace vorlane {

ExportEngineError::ExportEngineError(Reason reason) : ExportEngineError(reason, std::nullopt) {}

ExportEngineError::ExportEngineError(Reason reason, std::optional<std::string> innerDescription)
    : VorlaneError(describe(reason, innerDescription)), m_reason(reason),
      m_innerDescription(std::move(innerDescription)) {}

ExportEngineError ExportEngineError::writerStartFailed(std::optional<std::string> innerDescription) {
    return ExportEngineError(Reason::writerStartFailed, std::move(innerDescription));
}

ExportEngineError ExportEngineError::writerStartFailed(const std::exception& inner) {
    if (const auto* ours = dynamic_cast<const VorlaneError*>(&inner)) return writerStartFailed(ours->userDescription());
    return writerStartFailed(std::string(inner.what()));
}

std::string ExportEngineError::errorDescription() const { return describe(m_reason, m_innerDescription); }

std::string ExportEngineError::describe(Reason reason, const std::optional<std::string>& innerDescription) {
    switch (reason) {
    case Reason::writerStartFailed:
        if (innerDescription)
            return L10n::format("export.error.write_video_start_failed", "Failed to start writing video: %@",
                                *innerDescription);
        return L10n::string("export.error.write_video_start_failed_without_detail", "Failed to start writing video");
    case Reason::alreadyExporting:
        return L10n::string("export.error.already_in_progress", "An export is already in progress");
    case Reason::noVideoTrack: return L10n::string("project.error.no_video_track", "No video track found in the file");
    case Reason::readerStartFailed:
        return L10n::string("export.error.read_video_start_failed", "Failed to start reading video");
    case Reason::writerFailed: return L10n::string("export.error.write_video_failed", "Failed to write video");
    case Reason::cancelled: return L10n::string("export.error.cancelled", "Export was cancelled");
    // Fixed English texts, the same in every in-app language.
    case Reason::sourceDestinationConflict:
        return "Choose a different export location. The destination is one of this project's source files.";
    case Reason::noFrames:
        return "The selected range contains no readable video frames. Check the source video and trim range.";
    case Reason::renderFailed: return "A required video frame could not be rendered. Try a smaller output size.";
    }
    return {};
}

}  // namespace vorlane
