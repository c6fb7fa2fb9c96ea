#include "Platform/Media/MediaError.h"

#include "Core/L10n.h"

namespace vorlane {

MediaError::MediaError(Reason reason, std::string logText)
    : VorlaneError(describe(reason), std::move(logText)), m_reason(reason) {}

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
    }
    return L10n::string("media.error.decode_failed", "The movie could not be decoded");
}

}  // namespace vorlane
