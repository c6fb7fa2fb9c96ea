#pragma once

#include "Core/PixelBuffer.h"
#include "Core/HostTime.h"
#include "Core/VorlaneError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorlane {

class CameraError : public VorlaneError {
public:
    using VorlaneError::VorlaneError;
};

// One camera as the user picks it. `uniqueID` is what the settings store: a V4L2 device's name under
// /dev/v4l/by-id, or "synthetic:" and a name for the stand-in camera. It is only ever matched against
// the enumerated devices; the stored text is never opened as a path.
struct CameraDeviceInfo {
    std::string uniqueID;
    std::string localizedName;
    bool operator==(const CameraDeviceInfo&) const = default;
};

// One camera frame: BGRA pixels as the camera delivers them (never mirrored), stamped on the host
// clock when the sensor produced it.
struct CameraFrame {
    PixelBufferRef pixels;
    HostTime time;
    std::optional<int64_t> durationNs;   // none when the camera does not say
};

// One running camera. Frames arrive in order on one thread of the capture's own.
class CameraCapture {
public:
    enum class EndReason { disconnected, failed };
    using FrameHandler = std::function<void(const CameraFrame&)>;
    // Called at most once, on the capture's thread, when the camera ends by itself.
    using EndHandler = std::function<void(EndReason, const std::string& detail)>;

    virtual ~CameraCapture() = default;
    // Opens the device and starts streaming; returns once it runs. Throws CameraError.
    virtual void start(FrameHandler onFrame, EndHandler onEnd) = 0;
    // Returns when no handler runs any more. Idempotent; never called from a handler.
    virtual void stop() = 0;
};

}  // namespace vorlane
