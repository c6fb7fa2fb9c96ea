#pragma once

// The sources of one take as the recording coordinator sees them: the input-event recorder, the
// microphone, the camera and the screen capture, each behind a small interface whose slow steps
// are awaitable on the main thread. The desktop gives the real recorders (their blocking starts and
// stops run on the thread pool); tests give fakes that decide when each step ends.

#include "Take/Capture/CaptureConfiguration.h"
#include "Take/Capture/VFRRecordingManager.h"
#include "Take/Capture/WebcamRecorder.h"
#include "Core/Geometry.h"
#include "Core/PixelBuffer.h"
#include "Take/Recording/RecordingClock.h"
#include "Models/CaptureTarget.h"
#include "Models/MouseRecording.h"
#include "Platform/Audio/AudioInputDevice.h"
#include "Platform/Camera/CameraCapture.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class AtspiAccessibility;
class UserDefaults;

struct CapturedFrame;

// Records pointer, clicks, keys and the element under the pointer on the take's clock.
class TakeEventRecorder {
public:
    virtual ~TakeEventRecorder() = default;
    // `screenBounds`: global points, bottom-left origin. Cannot fail.
    virtual void start(const Rect& screenBounds, double scaleFactor, int frameRate,
                       std::shared_ptr<RecordingClock> clock) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual MouseRecording stop() = 0;
};

// Records one audio input into the take's microphone file.
class TakeMicrophone {
public:
    virtual ~TakeMicrophone() = default;
    // At most once per start, on any thread, with a sentence for the user.
    std::function<void(const std::string&)> onFailure;
    // Throws when the input cannot start; the owner then still awaits stop().
    virtual QCoro::Task<void> start(std::filesystem::path file, std::optional<AudioInputDevice> device,
                                    std::shared_ptr<RecordingClock> clock) = 0;
    // The finished file; none when nothing usable was written.
    virtual QCoro::Task<std::optional<std::filesystem::path>> stop() = 0;
};

// Records the camera into the take's camera file.
class TakeCamera {
public:
    virtual ~TakeCamera() = default;
    std::function<void(const PixelBufferRef&)> onPreview;   // any thread
    std::function<void(const std::string&)> onFailure;      // any thread, at most once per start
    virtual QCoro::Task<void> start(std::optional<CameraDeviceInfo> device, std::filesystem::path file,
                                    std::shared_ptr<RecordingClock> clock) = 0;
    virtual QCoro::Task<std::optional<WebcamRecordingResult>> stop() = 0;
};

// Captures the screen (and what the computer plays) into the take's screen video.
class TakeScreenCapture {
public:
    virtual ~TakeScreenCapture() = default;
    // Every complete screen frame, on the capture thread; the pixels are only borrowed for the call.
    std::function<void(const CapturedFrame&)> onFrame;
    // The capture stopped by itself or its writing failed; any thread, at most once per take.
    std::function<void(std::exception_ptr)> onStopped;
    // Problems the take survives (system audio); any thread.
    std::function<void(const std::string&)> onInputWarning;
    // The screen video is finished, during the stop.
    std::function<void(const std::filesystem::path&)> onFinished;
    virtual QCoro::Task<void> start(CaptureTarget target, CaptureConfiguration configuration,
                                    std::filesystem::path outputURL, std::shared_ptr<RecordingClock> clock) = 0;
    virtual QCoro::Task<std::optional<CFRRecordingResult>> stop() = 0;
};

enum class CaptureMediaKind { audio, video };

// Everything the coordinator takes from the machine, replaceable as a whole or in part.
struct TakeSources {
    std::function<std::unique_ptr<TakeEventRecorder>()> makeEventRecorder;
    std::function<std::unique_ptr<TakeMicrophone>()> makeMicrophone;
    std::function<std::unique_ptr<TakeCamera>()> makeCamera;
    std::function<std::unique_ptr<TakeScreenCapture>()> makeScreenCapture;
    // Whether the input may be used; may ask (and wait for) the system.
    std::function<QCoro::Task<bool>(CaptureMediaKind)> authorize;
    // The monitors, primary first (global points, bottom-left origin of the primary).
    std::function<std::vector<DisplayInfo>()> displays;
    std::function<HostTime()> hostNow;
    std::function<std::chrono::system_clock::time_point()> wallNow;

    // What the desktop's sources are handed by the application.
    struct Desktop {
        // The connection to the accessibility bus that names the element under each click (and keeps
        // keys typed into password fields out of the take); none: no accessibility.
        AtspiAccessibility* accessibility = nullptr;
        // Where the screen writer remembers its encoder calibration; none: for this process only.
        UserDefaults* codecCalibration = nullptr;
    };

    // The X server of DISPLAY, PulseAudio, the cameras of this machine and the real clocks.
    static TakeSources desktop(Desktop given);
    static TakeSources desktop();   // without accessibility; the calibration for this process only
};

}  // namespace vorlane
