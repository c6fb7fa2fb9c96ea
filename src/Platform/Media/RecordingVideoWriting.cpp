#include "Platform/Media/RecordingVideoWriting.h"

#include "Core/L10n.h"

namespace vorlane {

std::string VideoWriterConfiguration::defaultProfileLevel(ScreenVideoCodec codec) {
    return codec == ScreenVideoCodec::hevc ? "HEVC_Main_AutoLevel" : "H264_High_AutoLevel";
}

VideoWriterError::VideoWriterError(Reason reason, std::string detail)
    : VorlaneError(describe(reason, detail), detail.empty() ? describe(reason, detail) : detail), m_reason(reason) {}

std::string VideoWriterError::describe(Reason reason, const std::string& detail) {
    const std::string shown = detail.empty() ? std::string("Unknown error") : detail;
    switch (reason) {
    case Reason::failedToStart:
        return L10n::format("recording.error.start_writing_failed", "Failed to start writing: %@", shown);
    case Reason::failedToFinish:
        return L10n::format("recording.error.finish_writing_failed", "Failed to finish writing: %@", shown);
    case Reason::failedToAppend:
        return detail.empty() ? "A video frame could not be written. The recording has stopped." : detail;
    case Reason::writerNotInitialized:
        return L10n::string("recording.error.video_writer_not_initialized", "Video writer not initialized");
    case Reason::notWriting:
        return L10n::string("recording.error.not_currently_writing", "Not currently writing");
    }
    return shown;
}

}  // namespace vorlane
