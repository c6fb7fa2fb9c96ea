#include "Voice/VoiceError.h"

namespace vorlane {

VoiceError::VoiceError(Kind kind, std::string message, std::string description, std::string logText)
    : VorlaneError(std::move(description), std::move(logText)), m_kind(kind), m_message(std::move(message)) {}

VoiceError VoiceError::failed(std::string message) {
    return VoiceError(Kind::failed, message, message, {});
}

VoiceError VoiceError::unavailable() {
    return VoiceError(Kind::unavailable, {}, "New voice isn't available right now.", {});
}

VoiceError VoiceError::offline(std::string logText) {
    return VoiceError(Kind::offline, {}, "Couldn't reach Tessary's server. Check your connection and try again.",
                      std::move(logText));
}

}  // namespace vorlane
