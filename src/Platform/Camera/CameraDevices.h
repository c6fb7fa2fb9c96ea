#pragma once

#include "Platform/Camera/CameraCapture.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

struct SyntheticCameraOptions;

// The cameras of this machine: V4L2 capture devices by their stable names under /dev/v4l/by-id, then
// the synthetic cameras this process registered (tests, demos). Thread-safe.
class CameraDevices {
public:
    static std::vector<CameraDeviceInfo> devices();
    // The camera with this identifier among those connected now; the empty identifier means the
    // first camera. None when nothing matches (never another camera in its place).
    static std::optional<CameraDeviceInfo> resolve(const std::string& storedID);
    // A capture of an enumerated camera. Throws CameraError when it is not connected any more.
    static std::unique_ptr<CameraCapture> open(const CameraDeviceInfo& device);

    // Whether this user may open the camera's device node (a V4L2 node usually belongs to the
    // "video" group); a synthetic camera always opens.
    static bool mayOpen(const CameraDeviceInfo& device);

    // Registers a synthetic camera under "synthetic:" + options.name.
    static CameraDeviceInfo addSyntheticCamera(const SyntheticCameraOptions& options);
    // Unplugs it: its running captures end as disconnected, and it leaves the list.
    static void removeSyntheticCamera(const std::string& uniqueID);

    // Runs `changed` after each synthetic camera is added or removed (on the thread that did it);
    // V4L2 devices are watched through the by-id folder. Returns an id for removeChangeListener.
    static int addChangeListener(std::function<void()> changed);
    static void removeChangeListener(int id);

    static constexpr const char* byIdFolder = "/dev/v4l/by-id";
};

}  // namespace vorlane
