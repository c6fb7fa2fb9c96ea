#include "App/CaptureFlow/RecordingControls.h"

#include "App/State/CaptureSettings.h"
#include "App/State/NavigationState.h"
#include "App/State/RecordingState.h"
#include "Platform/Audio/PulseAudioServer.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Log.h"
#include "Take/Capture/RecordingCoordinator.h"

namespace vorlane {

std::vector<CaptureInputDevice> connectedCaptureDevices(bool audio) {
    std::vector<CaptureInputDevice> out;
    if (audio) {
        try {
            for (const AudioInputDevice& d : PulseAudioServer::inputDevices()) out.push_back({d.uniqueID, d.localizedName});
        } catch (const std::exception&) {
            // No sound server: no microphones to offer.
        }
    } else {
        for (const CameraDeviceInfo& d : CameraDevices::devices()) out.push_back({d.uniqueID, d.localizedName});
    }
    return out;
}

bool takeRecordsInput(const RecordingState& recording, RecordingToggle toggle, bool whenNoTake) {
    RecordingCoordinator* take = recording.recordingCoordinator();
    if (take && take->isRecording()) return take->records(toggle);
    return whenNoTake;
}

void setTakeInputOff(RecordingState& recording, RecordingToggle toggle, bool off) {
    if (RecordingCoordinator* take = recording.recordingCoordinator()) take->setToggle(toggle, off);
}

void setTakeCameraHidden(RecordingState& recording, bool hidden) {
    if (RecordingCoordinator* take = recording.recordingCoordinator()) take->setCameraHidden(hidden);
}

namespace {

QCoro::Task<void> turnOnLogged(QPointer<RecordingState> recording) {
    if (!recording) co_return;
    try {
        co_await recording->turnOnCamera();
    } catch (const std::exception& failure) {
        Log::recording().warning("The camera could not be turned on: %s", failure);
    }
}

}  // namespace

void turnOnTakeCamera(RecordingState& recording) { turnOnLogged(&recording); }

}  // namespace vorlane
