#include "App/State/CaptureSettings.h"

#include "App/CaptureFlow/ScreenAccessWait.h"
#include "Core/Async/BackgroundWork.h"
#include "Core/ErrorText.h"
#include "Platform/Audio/PulseAudioServer.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Timeline/ZoomMode.h"
#include "Take/Capture/PermissionsManager.h"

#include <QCoreApplication>

#include <algorithm>

namespace vorlane {

namespace {

// What a window's type says about offering it: panels, menus, pop-ups and the desktop itself are
// parts of the desktop, not windows a user records.
bool isDesktopPart(WindowType type) {
    switch (type) {
    case WindowType::dock:
    case WindowType::desktop:
    case WindowType::notification:
    case WindowType::menu:
    case WindowType::dropdownMenu:
    case WindowType::popupMenu:
    case WindowType::tooltip:
    case WindowType::splash:
        return true;
    case WindowType::normal:
    case WindowType::dialog:
    case WindowType::utility:
    case WindowType::toolbar:
    case WindowType::combo:
    case WindowType::dnd:
        return false;
    }
    return false;
}

}  // namespace

CaptureSettings::Sources CaptureSettings::Sources::desktop() {
    Sources sources;
    sources.shareableContent = [] {
        X11ScreenInventory inventory;
        ShareableContent content;
        content.displays = inventory.displays();
        content.windows = inventory.windows();
        return content;
    };
    sources.microphone = [](const std::string& id) { return PulseAudioServer::device(id); };
    sources.camera = [](const std::string& id) -> std::optional<CameraDeviceInfo> {
        if (id.empty()) return std::nullopt;
        return CameraDevices::resolve(id);
    };
    sources.ownProcessId = static_cast<int>(QCoreApplication::applicationPid());
    return sources;
}

CaptureSettings::CaptureSettings(UserDefaults& userDefaults, Sources sources, QObject* parent)
    : QObject(parent), m_userDefaults(userDefaults), m_sources(std::move(sources)),
      m_backgroundStyle(BackgroundStyle::solid(RgbaColor{0.5, 0.5, 0.5, 1})) {
    // A write through these setters or anywhere else (the menu-bar pickers, the toolbar's menus).
    connect(&m_userDefaults.notifier(), &UserDefaultsNotifier::valueChanged, this, [this](const QString& key) {
        static const QStringList keys{kMicrophoneEnabledKey, kSystemAudioEnabledKey, kMicrophoneDeviceKey, kWebcamEnabledKey,
                                      kWebcamDeviceKey,      kWebcamPositionKey,     kWebcamReelsSplitKey, kCaptureFrameRateKey};
        if (keys.contains(key)) preferenceWritten();
    });
}

void CaptureSettings::setPermissions(PermissionsManager* permissions) { m_permissions = permissions; }

// ---- stored preferences ------------------------------------------------------------------------

bool CaptureSettings::isMicrophoneEnabled() const { return m_userDefaults.boolean(kMicrophoneEnabledKey).value_or(false); }
bool CaptureSettings::isSystemAudioEnabled() const { return m_userDefaults.boolean(kSystemAudioEnabledKey).value_or(true); }
std::string CaptureSettings::selectedMicrophoneDeviceID() const {
    return m_userDefaults.string(kMicrophoneDeviceKey).value_or(std::string());
}
bool CaptureSettings::isWebcamEnabled() const { return m_userDefaults.boolean(kWebcamEnabledKey).value_or(false); }
std::string CaptureSettings::selectedWebcamDeviceID() const {
    return m_userDefaults.string(kWebcamDeviceKey).value_or(std::string());
}
std::string CaptureSettings::webcamPositionRaw() const {
    return m_userDefaults.string(kWebcamPositionKey).value_or(rawValue(WebcamPosition::bottomRight));
}
WebcamPosition CaptureSettings::webcamPosition() const {
    return webcamPositionFromRawValue(webcamPositionRaw()).value_or(WebcamPosition::bottomRight);
}
bool CaptureSettings::webcamReelsSplit() const { return m_userDefaults.boolean(kWebcamReelsSplitKey).value_or(true); }
int CaptureSettings::captureFrameRate() const {
    const auto stored = m_userDefaults.integer(kCaptureFrameRateKey);
    if (!stored || *stored < 1 || *stored > kMaxFrameRate) return kDefaultFrameRate;
    return static_cast<int>(*stored);
}

void CaptureSettings::preferenceWritten() {
    emit preferencesChanged();
    emit changed();
}

void CaptureSettings::setMicrophoneEnabled(bool enabled) {
    m_userDefaults.setBoolean(kMicrophoneEnabledKey, enabled);
}
void CaptureSettings::setSystemAudioEnabled(bool enabled) {
    m_userDefaults.setBoolean(kSystemAudioEnabledKey, enabled);
}
void CaptureSettings::setSelectedMicrophoneDeviceID(const std::string& id) {
    m_userDefaults.setString(kMicrophoneDeviceKey, id);
}
void CaptureSettings::setWebcamEnabled(bool enabled) {
    m_userDefaults.setBoolean(kWebcamEnabledKey, enabled);
}
void CaptureSettings::setSelectedWebcamDeviceID(const std::string& id) {
    m_userDefaults.setString(kWebcamDeviceKey, id);
}
void CaptureSettings::setWebcamPositionRaw(const std::string& raw) {
    m_userDefaults.setString(kWebcamPositionKey, raw);
}
void CaptureSettings::setWebcamReelsSplit(bool split) {
    m_userDefaults.setBoolean(kWebcamReelsSplitKey, split);
}
void CaptureSettings::setCaptureFrameRate(int framesPerSecond) {
    m_userDefaults.setInteger(kCaptureFrameRateKey, framesPerSecond);
}
std::string CaptureSettings::zoomModeForNewRecordingsRaw() const {
    return m_userDefaults.string(kZoomModeForNewRecordingsKey).value_or("");
}
void CaptureSettings::setZoomModeForNewRecordingsRaw(const std::string& raw) {
    m_userDefaults.setString(kZoomModeForNewRecordingsKey, raw);
}

DeviceWatcher* CaptureSettings::deviceWatcher() const {
    return m_sources.deviceWatcher ? &m_sources.deviceWatcher() : nullptr;
}

std::optional<AudioInputDevice> CaptureSettings::selectedMicrophoneDevice() const {
    const std::string id = selectedMicrophoneDeviceID();
    if (id.empty() || !m_sources.microphone) return std::nullopt;
    return m_sources.microphone(id);
}

std::optional<CameraDeviceInfo> CaptureSettings::selectedWebcamDevice() const {
    const std::string id = selectedWebcamDeviceID();
    if (id.empty() || !m_sources.camera) return std::nullopt;
    return m_sources.camera(id);
}

// ---- the next take -------------------------------------------------------------------------------

void CaptureSettings::setProjectFormat(ProjectVideoFormat format) {
    if (format == m_projectFormat) return;
    m_projectFormat = format;
    emit projectFormatChanged();
    emit changed();
}

void CaptureSettings::setSelectedTarget(std::optional<CaptureTarget> target) {
    if (target == m_selectedTarget) return;
    m_selectedTarget = std::move(target);
    emit selectedTargetChanged();
    emit changed();
}

// ---- what can be recorded --------------------------------------------------------------------------

std::vector<WindowInfo> CaptureSettings::recordableWindows(const std::vector<WindowInfo>& windows, int ownProcessId) {
    std::vector<WindowInfo> kept;
    for (const WindowInfo& window : windows) {
        if (window.processId == 0 && !window.hasClass) continue;   // no owner to name
        if (ownProcessId != 0 && window.processId == ownProcessId) continue;
        if (window.type && isDesktopPart(*window.type)) continue;
        if (!(window.frame.size.width >= kMinWindowSide) || !(window.frame.size.height >= kMinWindowSide)) continue;
        kept.push_back(window);
    }
    return kept;
}

QCoro::Task<void> CaptureSettings::refreshAvailableSources() {
    QPointer<CaptureSettings> self(this);
    if (!m_permissions) co_return;
    if (!m_permissions->preflightScreenCapture()) {
        auto asking = requestScreenAccessAndWait(*m_permissions);
        const bool granted = co_await asking;
        if (!self || !granted) co_return;
    }
    if (!m_sources.shareableContent) co_return;
    ShareableContent content;
    try {
        auto reading = inBackground(m_sources.shareableContent);
        content = co_await reading;
    } catch (...) {
        Log::ui().error("Failed to refresh sources: %@", describeError(std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    m_availableDisplays = std::move(content.displays);
    m_availableWindows = recordableWindows(content.windows, m_sources.ownProcessId);
    emit availableSourcesChanged();
    emit changed();
    Log::ui().info("Sources refreshed - displays: %ld, windows: %ld", static_cast<long>(m_availableDisplays.size()),
                   static_cast<long>(m_availableWindows.size()));
}

QCoro::Task<std::vector<DisplayInfo>> CaptureSettings::currentDisplays() const {
    if (!m_sources.shareableContent) co_return std::vector<DisplayInfo>{};
    try {
        auto reading = inBackground(m_sources.shareableContent);
        ShareableContent content = co_await reading;
        co_return std::move(content.displays);
    } catch (...) {
        co_return std::vector<DisplayInfo>{};
    }
}

}  // namespace vorlane
