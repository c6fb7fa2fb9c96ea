#include "Take/Capture/PermissionsManager.h"

#include "Core/L10n.h"
#include "Platform/Accessibility/AccessibilityBus.h"
#include "Platform/Audio/PulseAudioServer.h"
#include "Platform/Log.h"
#include "Platform/X11/X11Capabilities.h"

#include <QTimer>

namespace vorlane {

PermissionsManager::Probes PermissionsManager::Probes::desktop() {
    Probes probes;
    probes.screenCapturePreflight = [] { return x11::canCaptureScreen(); };
    probes.microphoneAccess = [] {
        switch (PulseAudioServer::reachability()) {
        case PulseAudioReachability::reachable: return MicrophoneAccess::authorized;
        case PulseAudioReachability::refused: return MicrophoneAccess::denied;
        case PulseAudioReachability::unavailable: break;
        }
        return MicrophoneAccess::notDetermined;
    };
    probes.listenEventPreflight = [] { return x11::canSelectRawInput(); };
    probes.testEventTap = [] { return x11::canRecordInput(); };
    // The program reads input only through the X server; the device nodes it is never given.
    probes.inputDeviceAccess = [] { return DeviceAccess::unknown; };
    probes.accessibilityTrusted = [] {
        const auto state = AccessibilityBus::probe();
        return state.busReachable && state.enabled;
    };
    probes.requestAccessibility = [] {
        if (!AccessibilityBus::enable()) Log::permissions().warning("Accessibility could not be switched on");
    };
    return probes;
}

PermissionsManager::PermissionsManager(QObject* parent) : PermissionsManager(Probes::desktop(), parent) {}

PermissionsManager::PermissionsManager(Probes probes, QObject* parent) : QObject(parent), m_probes(std::move(probes)) {
    checkScreenCapture();
    checkMicrophonePermission();
    checkAccessibilityPermission();
    // The context object cancels the check when the manager is gone first.
    QTimer::singleShot(inputMonitoringDelayMs, this, [this] { checkInputMonitoringPermission(); });
}

void PermissionsManager::checkCurrentPermissions() {
    checkScreenCapture();
    checkMicrophonePermission();
    checkInputMonitoringPermission();
    checkAccessibilityPermission();
}

void PermissionsManager::checkScreenCapture() {
    // A failed check is "not known", never a refusal: only a request records denied.
    setScreenCapture(m_probes.screenCapturePreflight() ? PermissionStatus::granted : PermissionStatus::unknown);
}

bool PermissionsManager::preflightScreenCapture() {
    checkScreenCapture();
    return m_screenCapture == PermissionStatus::granted;
}

bool PermissionsManager::requestScreenCapturePermission() {
    // X11 has no prompt to show: the request is the check, and its failure the answer.
    const bool allowed = m_probes.screenCapturePreflight();
    setScreenCapture(allowed ? PermissionStatus::granted : PermissionStatus::denied);
    return allowed;
}

void PermissionsManager::checkMicrophonePermission() {
    switch (m_probes.microphoneAccess()) {
    case MicrophoneAccess::notDetermined: setMicrophone(PermissionStatus::unknown); return;
    case MicrophoneAccess::restricted: setMicrophone(PermissionStatus::restricted); return;
    case MicrophoneAccess::denied: setMicrophone(PermissionStatus::denied); return;
    case MicrophoneAccess::authorized: setMicrophone(PermissionStatus::granted); return;
    }
    setMicrophone(PermissionStatus::unknown);
}

bool PermissionsManager::requestMicrophonePermission() {
    const bool allowed = m_probes.microphoneAccess() == MicrophoneAccess::authorized;
    setMicrophone(allowed ? PermissionStatus::granted : PermissionStatus::denied);
    return allowed;
}

void PermissionsManager::checkInputMonitoringPermission() {
    if (m_probes.listenEventPreflight() || m_probes.testEventTap()) {
        setInputMonitoring(PermissionStatus::granted);
        return;
    }
    setInputMonitoring(m_probes.inputDeviceAccess() == DeviceAccess::granted ? PermissionStatus::granted
                                                                            : PermissionStatus::denied);
}

void PermissionsManager::requestInputMonitoringPermission() {
    // Nothing to ask on X11: what the server allows is all there is.
    checkInputMonitoringPermission();
}

void PermissionsManager::checkAccessibilityPermission() {
    setAccessibility(m_probes.accessibilityTrusted() ? PermissionStatus::granted : PermissionStatus::denied);
}

void PermissionsManager::requestAccessibilityPermission() {
    if (m_probes.requestAccessibility) m_probes.requestAccessibility();
    checkAccessibilityPermission();
}

void PermissionsManager::setScreenCapture(PermissionStatus status) {
    m_screenCapture = status;
    emit screenCapturePermissionChanged(status);
}
void PermissionsManager::setMicrophone(PermissionStatus status) {
    m_microphone = status;
    emit microphonePermissionChanged(status);
}
void PermissionsManager::setInputMonitoring(PermissionStatus status) {
    m_inputMonitoring = status;
    emit inputMonitoringPermissionChanged(status);
}
void PermissionsManager::setAccessibility(PermissionStatus status) {
    m_accessibility = status;
    emit accessibilityPermissionChanged(status);
}

std::string PermissionsManager::requirement(Permission permission) {
    switch (permission) {
    case Permission::screenRecording:
        return L10n::string("permissions.requirement.screen",
                            "Tessary records the screen through the X server. Log in to an X11 session (Wayland "
                            "sessions are not supported yet) and make sure the X server offers shared-memory "
                            "images (MIT-SHM).");
    case Permission::microphone:
        return L10n::string("permissions.requirement.microphone",
                            "Tessary records the microphone through the PulseAudio sound server (PipeWire's "
                            "PulseAudio service works too). Make sure it is running and allows Tessary to connect.");
    case Permission::inputMonitoring:
        return L10n::string("permissions.requirement.input",
                            "Tessary follows clicks and keystrokes through the X server. Log in to an X11 session "
                            "whose server offers the XInput 2 and RECORD extensions.");
    case Permission::accessibility:
        return L10n::string("permissions.requirement.accessibility",
                            "Tessary reads the element under the pointer through the desktop's accessibility "
                            "service (AT-SPI). Make sure the accessibility bus is running and accessibility is "
                            "switched on; Tessary can switch it on for you.");
    }
    return {};
}

}  // namespace vorlane
