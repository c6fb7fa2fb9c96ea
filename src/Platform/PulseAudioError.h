#pragma once

#include "Core/VorlaneError.h"

namespace vorlane {

// A PulseAudio server that does not answer, refuses this program or ends a stream.
class PulseAudioError : public VorlaneError {
public:
    using VorlaneError::VorlaneError;
};

}  // namespace vorlane
