#pragma once

// What the windows may ask of the running take beyond its state: switching an input off or back on
// and hiding or showing its camera. Nothing happens without a take; the published state (offToggles,
// isCameraHidden) then stays as it is. Main thread.

#include "Timeline/RecordingSpan.h"

namespace vorlane {

class RecordingState;

namespace TakeControls {

void switchInput(RecordingState& recording, RecordingToggle toggle, bool off);
void hideCamera(RecordingState& recording, bool hidden);

}  // namespace TakeControls

}  // namespace vorlane
