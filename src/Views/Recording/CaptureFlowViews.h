#pragma once

#include "App/CaptureFlow/CaptureDesktop.h"
#include "App/CaptureFlow/CaptureFlowPanels.h"

#include <memory>

namespace vorlane {

// The capture flow's windows on this desktop: the toolbar, the set-up panel, the countdown, the
// selection overlays, and the "Discard this recording?" question.
CaptureFlowPanels captureFlowViews(std::shared_ptr<CaptureDesktop> desktop);

}  // namespace vorlane
