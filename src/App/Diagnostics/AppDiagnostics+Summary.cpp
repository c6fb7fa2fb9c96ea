#include "App/Diagnostics/AppDiagnostics.h"

#include "Core/Timestamp.h"

#include <QCoreApplication>

#include <cmath>

namespace vorlane::AppDiagnostics {

namespace fs = std::filesystem;
using PermissionStatus = PermissionsManager::PermissionStatus;

namespace {

std::string cameraText(SystemInformation::CameraAccess access) {
    switch (access) {
    case SystemInformation::CameraAccess::granted: return "granted";
    case SystemInformation::CameraAccess::denied: return "denied";
    case SystemInformation::CameraAccess::noDevice: break;   // nothing to decide without a camera
    }
    return "unknown";
}

fs::path runningExecutable() {
    if (QCoreApplication::instance()) return fs::path(QCoreApplication::applicationFilePath().toStdString());
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

}  // namespace

std::string permissionText(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::unknown: return "not asked";
    case PermissionStatus::granted: return "granted";
    case PermissionStatus::denied: return "denied";
    case PermissionStatus::restricted: return "restricted";
    }
    return "not asked";
}

Json summaryJson(const SummaryFacts& facts) {
    Json displays = Json::array();
    for (const DisplayInfo& display : facts.displays) {
        displays.push_back({
            {"points", Json::array({static_cast<int64_t>(std::trunc(display.widthPoints)),
                                    static_cast<int64_t>(std::trunc(display.heightPoints))})},
            {"scale", display.scale},
            {"main", display.isMain},
        });
    }
    return Json{
        {"format", kSummaryFormat},
        {"version", facts.build.version},
        {"build", facts.build.build},
        {"releaseDate", facts.build.releaseDate},
        {"appPath", facts.appPath},
        {"os", facts.operatingSystem},
        {"hardwareModel", facts.hardwareModel},
        {"cpu", facts.processor},
        {"rosetta", false},
        {"memoryGB", static_cast<uint64_t>(facts.memoryBytes.value_or(0) >> 30)},
        {"displays", std::move(displays)},
        {"permissions",
         {
             {"screenRecording", facts.screenAccessGranted ? "granted" : "not granted"},
             {"screenRecordingThisLaunch", facts.screenAccessGrantedThisLaunch ? "granted" : "not yet (restart needed)"},
             {"microphone", permissionText(facts.microphone)},
             {"camera", cameraText(facts.camera)},
             {"inputMonitoring", permissionText(facts.inputMonitoring)},
             {"accessibility", permissionText(facts.accessibility)},
         }},
    };
}

QCoro::Task<Json> summary(const SummarySources& sources) {
    SummaryFacts facts;
    facts.build = sources.build;
    facts.appPath = redact((sources.appPath.empty() ? runningExecutable() : sources.appPath).string());
    if (sources.permissions) {
        PermissionsManager& permissions = *sources.permissions;
        permissions.checkCurrentPermissions();
        facts.screenAccessGrantedThisLaunch = permissions.screenCapturePermission() == PermissionStatus::granted;
        facts.microphone = permissions.microphonePermission();
        facts.inputMonitoring = permissions.inputMonitoringPermission();
        facts.accessibility = permissions.accessibilityPermission();
    }
    if (sources.screenAccessProbe) {
        auto probe = sources.screenAccessProbe();
        facts.screenAccessGranted = co_await probe;
    } else {
        facts.screenAccessGranted = facts.screenAccessGrantedThisLaunch;
    }
    facts.operatingSystem = SystemInformation::operatingSystem(sources.system);
    facts.hardwareModel = SystemInformation::hardwareModel(sources.system);
    facts.processor = SystemInformation::processorName(sources.system);
    facts.memoryBytes = SystemInformation::installedMemoryBytes(sources.system);
    if (sources.displays) facts.displays = sources.displays();
    facts.camera = sources.camera ? sources.camera() : SystemInformation::cameraAccess(sources.system);
    co_return summaryJson(facts);
}

std::string summaryFileText(Json summary, std::chrono::system_clock::time_point createdAt) {
    summary["createdAt"] = formatIsoDate(std::chrono::floor<std::chrono::seconds>(createdAt));
    const std::string plain = json::dumpPretty(summary);
    // A "/" can stand only inside a string of JSON text, and never inside an escape: each one is a
    // character of a string, written escaped as the summary's readers expect.
    std::string out;
    out.reserve(plain.size() + 64);
    for (char c : plain) {
        if (c == '/') out += "\\/";
        else out.push_back(c);
    }
    return out;
}

}  // namespace vorlane::AppDiagnostics
