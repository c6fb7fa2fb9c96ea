#include "Platform/Camera/CameraDevices.h"

#include "Platform/Camera/SyntheticCamera.h"
#include "Platform/Camera/V4L2Camera.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include <unistd.h>

namespace vorlane {

namespace {

constexpr std::string_view syntheticPrefix = "synthetic:";

struct SyntheticEntry {
    SyntheticCameraOptions options;
    std::shared_ptr<std::atomic<bool>> connected;
};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::pair<std::string, SyntheticEntry>>& registry() {
    static std::vector<std::pair<std::string, SyntheticEntry>> r;
    return r;
}

std::vector<CameraDeviceInfo> v4l2Devices() {
    std::vector<CameraDeviceInfo> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(CameraDevices::byIdFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // One node per camera: the capture interface (index0); the others carry metadata.
        if (name.size() < 7 || name.compare(name.size() - 7, 7, "-index0") != 0) continue;
        std::string label = name.substr(0, name.size() - 7);
        if (label.rfind("usb-", 0) == 0) label = label.substr(4);
        if (const auto v = label.rfind("-video"); v != std::string::npos) label = label.substr(0, v);
        std::replace(label.begin(), label.end(), '_', ' ');
        out.push_back({name, label});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.uniqueID < b.uniqueID; });
    return out;
}

}  // namespace

std::vector<CameraDeviceInfo> CameraDevices::devices() {
    auto out = v4l2Devices();
    std::lock_guard lock(registryMutex());
    for (const auto& [id, entry] : registry()) out.push_back({id, entry.options.name});
    return out;
}

std::optional<CameraDeviceInfo> CameraDevices::resolve(const std::string& storedID) {
    const auto all = devices();
    if (storedID.empty()) {
        if (all.empty()) return std::nullopt;
        return all.front();
    }
    for (const auto& d : all)
        if (d.uniqueID == storedID) return d;
    return std::nullopt;
}

std::unique_ptr<CameraCapture> CameraDevices::open(const CameraDeviceInfo& device) {
    if (device.uniqueID.rfind(syntheticPrefix, 0) == 0) {
        std::lock_guard lock(registryMutex());
        for (const auto& [id, entry] : registry())
            if (id == device.uniqueID) return std::make_unique<SyntheticCamera>(entry.options, entry.connected);
    } else {
        // Only a name the enumeration just listed becomes a path.
        for (const auto& d : v4l2Devices())
            if (d.uniqueID == device.uniqueID) return std::make_unique<V4L2Camera>(std::filesystem::path(byIdFolder) / d.uniqueID);
    }
    throw CameraError("No camera is available. Connect a camera and try again.", "camera not connected: " + device.uniqueID);
}

namespace {

struct ChangeListeners {
    std::mutex mutex;
    int nextId = 1;
    std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> listeners;
};

ChangeListeners& changeListeners() {
    static ChangeListeners l;
    return l;
}

void notifyChange() {
    std::vector<std::shared_ptr<std::function<void()>>> toCall;
    {
        std::lock_guard lock(changeListeners().mutex);
        for (const auto& [id, fn] : changeListeners().listeners) toCall.push_back(fn);
    }
    for (const auto& fn : toCall) (*fn)();
}

}  // namespace

int CameraDevices::addChangeListener(std::function<void()> changed) {
    std::lock_guard lock(changeListeners().mutex);
    const int id = changeListeners().nextId++;
    changeListeners().listeners.emplace_back(id, std::make_shared<std::function<void()>>(std::move(changed)));
    return id;
}

void CameraDevices::removeChangeListener(int id) {
    std::lock_guard lock(changeListeners().mutex);
    std::erase_if(changeListeners().listeners, [id](const auto& entry) { return entry.first == id; });
}

CameraDeviceInfo CameraDevices::addSyntheticCamera(const SyntheticCameraOptions& options) {
    const std::string id = std::string(syntheticPrefix) + options.name;
    {
        std::lock_guard lock(registryMutex());
        auto& r = registry();
        std::erase_if(r, [&](const auto& e) {
            if (e.first != id) return false;
            e.second.connected->store(false);
            return true;
        });
        r.push_back({id, {options, std::make_shared<std::atomic<bool>>(true)}});
    }
    notifyChange();
    return {id, options.name};
}

void CameraDevices::removeSyntheticCamera(const std::string& uniqueID) {
    {
        std::lock_guard lock(registryMutex());
        std::erase_if(registry(), [&](const auto& e) {
            if (e.first != uniqueID) return false;
            e.second.connected->store(false);
            return true;
        });
    }
    notifyChange();
}

bool CameraDevices::mayOpen(const CameraDeviceInfo& device) {
    if (device.uniqueID.starts_with(syntheticPrefix)) return true;
    // The stored name is only compared with the enumerated ones, never opened as given.
    for (const CameraDeviceInfo& known : devices())
        if (known.uniqueID == device.uniqueID && known.uniqueID.find('/') == std::string::npos) {
            const std::filesystem::path node = std::filesystem::path(byIdFolder) / known.uniqueID;
            return ::access(node.c_str(), R_OK | W_OK) == 0;
        }
    return true;   // not connected: the start says so
}

}  // namespace vorlane
