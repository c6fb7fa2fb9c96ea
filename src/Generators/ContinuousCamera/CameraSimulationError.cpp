#include "Generators/ContinuousCamera/CameraSimulationError.h"

#include "Core/L10n.h"

namespace vorlane {

CameraSimulationError::CameraSimulationError(Reason reason, std::string logText)
    : VorlaneError(L10n::string("generation.error.camera_simulation",
                                "The camera path could not be made: the generation settings or the recording hold "
                                "an impossible tick rate or length."),
                   std::move(logText)),
      m_reason(reason) {}

}  // namespace vorlane
