#include "App/TakeControls.h"

#include "App/CaptureSettings.h"
#include "App/NavigationState.h"
#include "App/RecordingState.h"
#include "Take/Capture/RecordingCoordinator.h"

namespace vorlane::TakeControls {

void switchInput(RecordingState& recording, RecordingToggle toggle, bool off) {
    if (RecordingCoordinator* take = recording.recordingCoordinator()) take->setToggle(toggle, off);
}

void hideCamera(RecordingState& recording, bool hidden) {
    if (RecordingCoordinator* take = recording.recordingCoordinator()) take->setCameraHidden(hidden);
}

}  // namespace vorlane::TakeControls
