#pragma once

#include "Core/VorlaneError.h"

namespace vorlane {

// Why the camera frame provider gave no picture.
class WebcamFrameError : public VorlaneError {
public:
    enum class Reason {
        noFrames,   // the camera file's timing is unusable, or nothing was decoded at or before a time
    };

    explicit WebcamFrameError(Reason reason);

    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

}  // namespace vorlane
