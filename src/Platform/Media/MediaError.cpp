#include "Platform/Media/MediaError.h"

#include "Core/L10n.h"

namespace vorlane {

MediaError::MediaError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

MediaError::MediaError(Reason reason, std::string userDescription, std::string logText)
    : VorlaneError(std::move(userDescription), std::move(logText)), m_reason(reason) {}

MediaError MediaError::readStartFailed(const std::exception* cause) {
    const auto* vorlaneCause = dynamic_cast<const VorlaneError*>(cause);
    const std::string inner = vorlaneCause ? vorlaneCause->userDescription()
                              : cause     ? std::string(cause->what())
                                          : L10n::string("render.error.unknown", "Unknown error");
    return MediaError(Reason::readStartFailed,
                      L10n::format("render.error.read_start_failed", "Failed to start reading: %@", inner),
                      std::string("cannot start reading: ") + (cause ? cause->what() : "unknown error"));
}

std::string MediaError::describe(Reason reason) {
    switch (reason) {
    case Reason::cannotOpen:
        return L10n::string("media.error.cannot_open", "The file could not be opened");
    case Reason::notAMovie:
        return L10n::string("media.error.not_a_movie", "The file is not a readable movie");
    case Reason::noVideoTrack:
        return L10n::string("project.error.no_video_track", "No video track found in the file");
    case Reason::unsupportedCodec:
        return L10n::string("media.error.unsupported_codec", "The movie's video format is not supported");
    case Reason::decodeFailed:
        return L10n::string("media.error.decode_failed", "The movie could not be decoded");
    case Reason::conversionFailed:
        return L10n::string("media.error.conversion_failed", "A video frame could not be converted");
    case Reason::noAudioTrack:
        return L10n::string("media.error.no_audio_track", "The file has no audio");
    case Reason::readStartFailed:
        return L10n::format("render.error.read_start_failed", "Failed to start reading: %@",
                            L10n::string("render.error.unknown", "Unknown error"));
    case Reason::frameExtractionFailed:
        return L10n::string("render.error.frame_extraction_failed", "Failed to extract frame");
    case Reason::encodeFailed:
        return L10n::string("export.error.writer_failed", "Failed to write video");
    }
    return L10n::string("media.error.decode_failed", "The movie could not be decoded");
}

}  // namespace vorlane
