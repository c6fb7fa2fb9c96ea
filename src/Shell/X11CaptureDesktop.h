#pragma once

#include "App/CaptureFlow/CaptureDesktop.h"

#include <memory>

namespace vorlane {

// The capture flow's desktop on the X server Qt is connected to: the pointer, the window list and
// the Escape grab over X11, the conversions through the primary screen's device pixel ratio.
// `ownProcessId`'s windows are never offered to the picker.
std::shared_ptr<CaptureDesktop> makeX11CaptureDesktop(int ownProcessId);

}  // namespace vorlane
