#pragma once

#include <QObject>

#include "Platform/DisplaySession.h"

#include <functional>
#include <string>

namespace vorlane {

// The four things a take needs of this desktop, found out by trying each of them rather than by
// asking a permission store (X11 and PulseAudio have none): reading the screen, the microphone,
// listening to the keyboard and mouse, and reading other applications' accessibility trees. It only
// reports; it never blocks a take. Lives on the main thread.
class PermissionsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(PermissionStatus screenCapturePermission READ screenCapturePermission NOTIFY screenCapturePermissionChanged)
    Q_PROPERTY(PermissionStatus microphonePermission READ microphonePermission NOTIFY microphonePermissionChanged)
    Q_PROPERTY(PermissionStatus inputMonitoringPermission READ inputMonitoringPermission NOTIFY inputMonitoringPermissionChanged)
    Q_PROPERTY(PermissionStatus accessibilityPermission READ accessibilityPermission NOTIFY accessibilityPermissionChanged)

public:
    // unknown: nothing decided, or the check cannot tell; restricted: a policy of the machine forbids it.
    enum class PermissionStatus { unknown, granted, denied, restricted };
    Q_ENUM(PermissionStatus)
    enum class Permission { screenRecording, microphone, inputMonitoring, accessibility };

    enum class MicrophoneAccess { notDetermined, restricted, denied, authorized };
    enum class DeviceAccess { granted, denied, unknown };

    // The checks of the desktop, replaceable in tests. Each is quick and never throws.
    struct Probes {
        std::function<bool()> screenCapturePreflight;          // the X server answers and can share images
        std::function<MicrophoneAccess()> microphoneAccess;    // what the sound server says to a connection
        std::function<bool()> listenEventPreflight;            // XInput 2 raw events can be selected
        std::function<bool()> testEventTap;                    // a RECORD context can be created
        std::function<DeviceAccess()> inputDeviceAccess;       // direct access to the input devices
        std::function<bool()> accessibilityTrusted;            // the AT-SPI bus answers and is switched on
        std::function<void()> requestAccessibility;            // switch accessibility on for the session

        // The checks of the desktop the program runs on.
        static Probes desktop();
        // The checks of a session of that kind: on Wayland the screen is the screen-cast portal's
        // and the input the kernel's devices (the XWayland server sees only its own clients).
        static Probes forSession(DisplaySession session);
    };

    explicit PermissionsManager(QObject* parent = nullptr);
    explicit PermissionsManager(Probes probes, QObject* parent = nullptr);

    PermissionStatus screenCapturePermission() const { return m_screenCapture; }
    PermissionStatus microphonePermission() const { return m_microphone; }
    PermissionStatus inputMonitoringPermission() const { return m_inputMonitoring; }
    PermissionStatus accessibilityPermission() const { return m_accessibility; }

    // Refreshes all four: screen recording, microphone, input monitoring, accessibility.
    void checkCurrentPermissions();
    // Re-reads whether the screen can be recorded now, without asking anything; true when it can.
    bool preflightScreenCapture();
    // True when the screen can be recorded; false records a refusal (denied).
    bool requestScreenCapturePermission();
    // True when the microphone can be used; the answer sets granted or denied.
    bool requestMicrophonePermission();
    void requestInputMonitoringPermission();
    // Switches accessibility on for the desktop session, then checks again.
    void requestAccessibilityPermission();

    // What Linux needs for a permission, in words for the user, in this session or one of `session`.
    static std::string requirement(Permission permission);
    static std::string requirement(Permission permission, DisplaySession session);

    // Whether input monitoring is allowed only by a step outside the program, said at once (a Wayland
    // session: the input group); on X11 the server alone decides.
    static bool inputNeedsStepOutsideProgram() { return currentDisplaySession() == DisplaySession::wayland; }

    // The delay of the first input-monitoring check after creation.
    static constexpr int inputMonitoringDelayMs = 2000;

signals:
    void screenCapturePermissionChanged(vorlane::PermissionsManager::PermissionStatus status);
    void microphonePermissionChanged(vorlane::PermissionsManager::PermissionStatus status);
    void inputMonitoringPermissionChanged(vorlane::PermissionsManager::PermissionStatus status);
    void accessibilityPermissionChanged(vorlane::PermissionsManager::PermissionStatus status);

private:
    void setScreenCapture(PermissionStatus status);
    void setMicrophone(PermissionStatus status);
    void setInputMonitoring(PermissionStatus status);
    void setAccessibility(PermissionStatus status);
    void checkScreenCapture();
    void checkMicrophonePermission();
    void checkInputMonitoringPermission();
    void checkAccessibilityPermission();

    Probes m_probes;
    PermissionStatus m_screenCapture = PermissionStatus::unknown;
    PermissionStatus m_microphone = PermissionStatus::unknown;
    PermissionStatus m_inputMonitoring = PermissionStatus::unknown;
    PermissionStatus m_accessibility = PermissionStatus::unknown;
};

}  // namespace vorlane
