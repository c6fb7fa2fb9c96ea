#pragma once

#include "Core/VorlaneError.h"

#include <string>

namespace vorlane {

// A failure of the voice service as the user is told of it. The descriptions are fixed English
// texts. Callers raise `failed` with texts of their own too ("Couldn't read the microphone track.").
class VoiceError : public VorlaneError {
public:
    enum class Kind {
        failed,        // the service refused (a status other than 200 and 503), or the caller failed
        unavailable,   // no service address is set, or the service answered 503
        offline,       // the request failed in transport (no connection, time-out, no HTTP reply)
    };

    static VoiceError failed(std::string message);
    static VoiceError unavailable();
    static VoiceError offline(std::string logText = {});

    Kind kind() const noexcept { return m_kind; }
    // The carried message of `failed`; empty otherwise.
    const std::string& message() const noexcept { return m_message; }

    bool operator==(const VoiceError& other) const { return m_kind == other.m_kind && m_message == other.m_message; }

private:
    VoiceError(Kind kind, std::string message, std::string description, std::string logText);
    Kind m_kind;
    std::string m_message;
};

}  // namespace vorlane
