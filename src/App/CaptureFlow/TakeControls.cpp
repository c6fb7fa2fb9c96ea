#include "App/CaptureFlow/TakeControls.h"

#include "App/State/CaptureSettings.h"
#include "App/State/NavigationState.h"
#include "App/State/RecordingState.h"
#include "Take/Capture/RecordingCoordinator.h"

namespace vorlane::TakeControls {

void switchInput(RecordingState& recording, RecordingToggle toggle, bool off) {
    if (RecordingCoordinator* take = recording.recordingCoordinator()) take->setToggle(toggle, off);
}

void hideCamera(RecordingState& recording, bool hidden) {
    if (RecordingCoordinator* take = recording.recordingCoordinator()) take->setCameraHidden(hidden);
}

}  // namespace vorlane::TakeControls
