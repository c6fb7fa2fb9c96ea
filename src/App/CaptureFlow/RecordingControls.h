#pragma once

// What the recording controls (the toolbar's bar, the menu-bar pickers) reach below the application
// state: the preferences they bind to, the devices they offer and the take's input switches.

#include "Platform/UserDefaults.h"
#include "Timeline/RecordingSpan.h"

#include <string>
#include <vector>

namespace vorlane {

class RecordingState;

struct CaptureInputDevice {
    std::string uniqueID;
    std::string localizedName;
};

// The microphones (PulseAudio inputs, monitors left out; none when no server answers) or the
// cameras connected now, in the order the system lists them.
std::vector<CaptureInputDevice> connectedCaptureDevices(bool audio);

// The running take's switches; each does nothing without a recording take.
bool takeRecordsInput(const RecordingState& recording, RecordingToggle toggle, bool whenNoTake);
void setTakeInputOff(RecordingState& recording, RecordingToggle toggle, bool off);
void setTakeCameraHidden(RecordingState& recording, bool hidden);
// Starts the chosen camera in the running take and returns at once; a failure is logged.
void turnOnTakeCamera(RecordingState& recording);

}  // namespace vorlane
