#pragma once

#include "Core/VorlaneError.h"

#include <exception>
#include <string>

namespace vorlane {

// A media file that cannot be opened, read or converted. The reason is for code and tests; the user
// description is localized; what() carries the file and FFmpeg's own words for the log.
class MediaError : public VorlaneError {
public:
    enum class Reason {
        cannotOpen,         // missing, unreadable, or not a regular file
        notAMovie,          // no demuxer recognises the contents
        noVideoTrack,       // a readable file without a picture
        unsupportedCodec,   // the video is in a format this build cannot decode
        decodeFailed,       // reading, seeking or decoding stopped with an error
        conversionFailed,   // a decoded frame could not be turned into a picture
        noAudioTrack,       // a readable file without sound
        readStartFailed,    // a reading pass could not start (the cause's description follows)
        frameExtractionFailed,   // no single frame could be produced for a time (or it was cancelled)
        encodeFailed,       // an export file could not be encoded or written
    };

    MediaError(Reason reason, std::string logText);
    // readStartFailed, its description naming the cause's own ("Unknown error" without one).
    static MediaError readStartFailed(const std::exception* cause);

    Reason reason() const noexcept { return m_reason; }

    // The localized text for a reason, in the language installed now.
    static std::string describe(Reason reason);

private:
    MediaError(Reason reason, std::string userDescription, std::string logText);
    Reason m_reason;
};

}  // namespace vorlane
