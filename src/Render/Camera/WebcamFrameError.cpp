#include "Render/Camera/WebcamFrameError.h"

#include "Core/L10n.h"

namespace vorlane {

namespace {

std::string describe(WebcamFrameError::Reason reason) {
    switch (reason) {
    // Fixed English, like the export's own text for a source without readable frames.
    case WebcamFrameError::Reason::noFrames: break;
    }
    return "The selected range contains no readable video frames. Check the source video and trim range.";
}

}  // namespace

WebcamFrameError::WebcamFrameError(Reason reason) : VorlaneError(describe(reason)), m_reason(reason) {}

}  // namespace vorlane
