#include "Take/Capture/PermissionsManager.h"

#include "Core/L10n.h"
#include "Platform/Accessibility/AccessibilityBus.h"
#include "Platform/Audio/PulseAudioServer.h"
#include "Platform/Log.h"
#include "Platform/Wayland/EvdevInputReader.h"
#include "Platform/Wayland/ScreenCastPortal.h"
#include "Platform/X11/X11Capabilities.h"

#include <QTimer>

namespace vorlane {

PermissionsManager::Probes PermissionsManager::Probes::desktop() { return forSession(currentDisplaySession()); }

PermissionsManager::Probes PermissionsManager::Probes::forSession(DisplaySession session) {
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
    if (session == DisplaySession::wayland) {
        // An X11 grab or input listener would reach only the XWayland server: a black screen and
        // no input. The portal and the kernel's devices are the ones that count.
        probes.screenCapturePreflight = [] {
            const auto availability = ScreenCastPortal::probe();
            if (!availability.canRecord())
                Log::permissions().warning("The screen cannot be recorded in this Wayland session: %s", availability.problem);
            return availability.canRecord();
        };
        probes.listenEventPreflight = [] { return false; };
        probes.testEventTap = [] { return false; };
        probes.inputDeviceAccess = [] {
            switch (EvdevInputReader::access()) {
            case EvdevInputReader::Access::granted: return DeviceAccess::granted;
            case EvdevInputReader::Access::denied: return DeviceAccess::denied;
            case EvdevInputReader::Access::noDevices: break;
            }
            return DeviceAccess::unknown;
        };
    } else if (session == DisplaySession::none) {
        probes.screenCapturePreflight = [] { return false; };
        probes.listenEventPreflight = [] { return false; };
        probes.testEventTap = [] { return false; };
    }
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
    return requirement(permission, currentDisplaySession());
}

std::string PermissionsManager::requirement(Permission permission, DisplaySession session) {
    if (session == DisplaySession::none && (permission == Permission::screenRecording || permission == Permission::inputMonitoring))
        return L10n::string("permissions.requirement.session.none",
                            "Tessary found no desktop session to record: neither a Wayland nor an X11 display is set. "
                            "Start Tessary from your desktop session.");
    if (session == DisplaySession::wayland && permission == Permission::screenRecording)
        return L10n::string("permissions.requirement.screen.wayland",
                            "In a Wayland session Tessary records the screen through the desktop's screen-cast portal "
                            "and PipeWire; the desktop asks once which screen or window to share. Install "
                            "xdg-desktop-portal with the portal of your desktop (xdg-desktop-portal-gnome, -kde or "
                            "-wlr) and make sure PipeWire is running, or log in to an X11 session.");
    if (session == DisplaySession::wayland && permission == Permission::inputMonitoring)
        return L10n::string("permissions.requirement.input.wayland",
                            "In a Wayland session Tessary reads clicks and keystrokes from the computer's input "
                            "devices. Allow it by adding your user to the \"input\" group (sudo usermod -aG input "
                            "$USER), then log out and back in. Until then, takes record the video, the sound and "
                            "the pointer.");
    switch (permission) {
    case Permission::screenRecording:
        return L10n::string("permissions.requirement.screen",
                            "Tessary records the screen through the X server of this X11 session. Make sure the X "
                            "server offers shared-memory images (MIT-SHM).");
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
