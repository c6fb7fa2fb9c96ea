#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "Models/CaptureTarget.h"
#include "Platform/Audio/AudioInputDevice.h"
#include "Platform/Camera/CameraCapture.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Project/BackgroundStyle.h"
#include "Project/RenderSettings.h"
#include "Project/WebcamSettings.h"
#endif

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class DeviceWatcher;
class PermissionsManager;
class UserDefaults;

// The displays and windows that can be recorded now, read in one pass.
struct ShareableContent {
    std::vector<DisplayInfo> displays;   // primary first
    std::vector<WindowInfo> windows;     // the window manager's client windows, bottom first
};

// Everything the user chooses before a take: which inputs are recorded and with which devices, the
// camera corner and the reel split, the capture frame rate (these eight persist in the user
// defaults, read and written on every access), the kind of project the take makes and the display,
// window or region it records (in memory only), and the displays and windows that can be recorded,
// refreshed each time the capture flow opens.
//
// A stored value of the wrong kind, a frame rate outside 1…240 and an empty or missing key read as
// their defaults. Main thread.
class CaptureSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMicrophoneEnabled READ isMicrophoneEnabled WRITE setMicrophoneEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool isSystemAudioEnabled READ isSystemAudioEnabled WRITE setSystemAudioEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool isWebcamEnabled READ isWebcamEnabled WRITE setWebcamEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool webcamReelsSplit READ webcamReelsSplit WRITE setWebcamReelsSplit NOTIFY preferencesChanged)
    Q_PROPERTY(int captureFrameRate READ captureFrameRate WRITE setCaptureFrameRate NOTIFY preferencesChanged)

public:
    // The stored preferences' keys and defaults.
    static constexpr const char* kMicrophoneEnabledKey = "isMicrophoneEnabled";
    static constexpr const char* kSystemAudioEnabledKey = "isSystemAudioEnabled";
    static constexpr const char* kMicrophoneDeviceKey = "selectedMicrophoneDeviceID";
    static constexpr const char* kWebcamEnabledKey = "isWebcamEnabled";
    static constexpr const char* kWebcamDeviceKey = "selectedWebcamDeviceID";
    static constexpr const char* kWebcamPositionKey = "webcamPosition";
    static constexpr const char* kWebcamReelsSplitKey = "webcamReelsSplit";
    static constexpr const char* kCaptureFrameRateKey = "captureFrameRate";
    static constexpr int kDefaultFrameRate = 60;
    static constexpr int kMaxFrameRate = 240;
    // A window narrower or lower than this (points) is not offered.
    static constexpr double kMinWindowSide = 50;

    // Where the lists and devices come from; the desktop's by default, fakes in tests.
    struct Sources {
        // Runs off the main thread; throws when the displays cannot be read.
        std::function<ShareableContent()> shareableContent;
        // The connected microphone or camera with this identifier, or none. Main thread.
        std::function<std::optional<AudioInputDevice>(const std::string&)> microphone;
        std::function<std::optional<CameraDeviceInfo>(const std::string&)> camera;
        // This process, whose own windows are never offered.
        int ownProcessId = 0;
        // Tells when a microphone or camera comes or goes; none: device lists are read when shown
        // only. Called when a device list first comes on screen (the watcher may start then).
        std::function<DeviceWatcher&()> deviceWatcher;

        // The X server of DISPLAY, PulseAudio's sources and the cameras of this machine.
        static Sources desktop();
    };

    // `userDefaults` outlives the settings; `permissions` is the application's (held weakly).
    CaptureSettings(UserDefaults& userDefaults, Sources sources, QObject* parent = nullptr);
    void setPermissions(PermissionsManager* permissions);
    // Where the preferences live, for views that bind to them key by key.
    UserDefaults& userDefaults() const { return m_userDefaults; }
    // The machine's device changes (Sources::deviceWatcher); none without one.
    DeviceWatcher* deviceWatcher() const;

    // ---- stored preferences ------------------------------------------------------------------
    bool isMicrophoneEnabled() const;              // default false
    bool isSystemAudioEnabled() const;             // default true
    std::string selectedMicrophoneDeviceID() const;   // "" = the default input
    bool isWebcamEnabled() const;                  // default false
    std::string selectedWebcamDeviceID() const;    // "" = the default camera
    std::string webcamPositionRaw() const;         // default "bottomRight", stored text as it is
    // The corner the stored text names; bottomRight for any other text.
    WebcamPosition webcamPosition() const;
    bool webcamReelsSplit() const;                 // default true
    int captureFrameRate() const;                  // default 60

    void setMicrophoneEnabled(bool enabled);
    void setSystemAudioEnabled(bool enabled);
    void setSelectedMicrophoneDeviceID(const std::string& id);
    void setWebcamEnabled(bool enabled);
    void setSelectedWebcamDeviceID(const std::string& id);
    void setWebcamPositionRaw(const std::string& raw);
    void setWebcamReelsSplit(bool split);
    void setCaptureFrameRate(int framesPerSecond);
    // The zoom the editor makes for the next takes ("zoomModeForNewRecordings", stored as given).
    std::string zoomModeForNewRecordingsRaw() const;
    void setZoomModeForNewRecordingsRaw(const std::string& raw);

    // The connected device of the stored identifier; none for the empty identifier (the default
    // device) and for a device that is not connected.
    std::optional<AudioInputDevice> selectedMicrophoneDevice() const;
    std::optional<CameraDeviceInfo> selectedWebcamDevice() const;

    // ---- the next take ------------------------------------------------------------------------
    ProjectVideoFormat projectFormat() const { return m_projectFormat; }
    void setProjectFormat(ProjectVideoFormat format);
    const std::optional<CaptureTarget>& selectedTarget() const { return m_selectedTarget; }
    void setSelectedTarget(std::optional<CaptureTarget> target);
    // Solid grey: the background every take is handed.
    const BackgroundStyle& backgroundStyle() const { return m_backgroundStyle; }

    // ---- what can be recorded -------------------------------------------------------------------
    const std::vector<DisplayInfo>& availableDisplays() const { return m_availableDisplays; }
    const std::vector<WindowInfo>& availableWindows() const { return m_availableWindows; }
    // Replaces both lists from the desktop when the screen may be recorded (asking once and waiting
    // half a second when it may not). A failure leaves both lists as they were and is only logged.
    QCoro::Task<void> refreshAvailableSources();

    // The windows a take may record, in their order: windows of other processes that are at least
    // 50 × 50 points, name a process or a class, and are no dock, desktop, notification, menu, popup,
    // tooltip or splash.
    static std::vector<WindowInfo> recordableWindows(const std::vector<WindowInfo>& windows, int ownProcessId);

    // The displays for a fresh look-up (capture metadata): read off the main thread; empty when the
    // displays cannot be read.
    QCoro::Task<std::vector<DisplayInfo>> currentDisplays() const;

signals:
    void preferencesChanged();
    void projectFormatChanged();
    void selectedTargetChanged();
    void availableSourcesChanged();
    // After any of the above.
    void changed();

private:
    void preferenceWritten();

    UserDefaults& m_userDefaults;
    Sources m_sources;
    QPointer<PermissionsManager> m_permissions;
    ProjectVideoFormat m_projectFormat = ProjectVideoFormat::studio;
    std::optional<CaptureTarget> m_selectedTarget;
    std::vector<DisplayInfo> m_availableDisplays;
    std::vector<WindowInfo> m_availableWindows;
    BackgroundStyle m_backgroundStyle;
};

}  // namespace vorlane
