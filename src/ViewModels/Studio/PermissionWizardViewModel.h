#pragma once

// The state behind the permission set-up: the four things a take needs of this desktop with their
// statuses, a request for each, a one-second poll while the set-up is on screen, and one relaunch
// when a new process would see screen access that this one does not (a probe child tells). Main
// thread.

#ifndef Q_MOC_RUN
#include "Take/Capture/PermissionsManager.h"
#endif

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorlane {

// In the order the set-up lists them; only screen recording is required.
enum class PermissionStep { screenRecording = 0, microphone = 1, inputMonitoring = 2, accessibility = 3 };
inline constexpr std::array<PermissionStep, 4> kPermissionSteps = {
    PermissionStep::screenRecording, PermissionStep::microphone, PermissionStep::inputMonitoring,
    PermissionStep::accessibility};

// Localized in the in-app language.
std::string permissionStepTitle(PermissionStep step);
std::string permissionStepDescription(PermissionStep step);
PermissionsManager::Permission permissionOf(PermissionStep step);

class PermissionWizardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRestarting READ isRestarting NOTIFY isRestartingChanged)

public:
    using Status = PermissionsManager::PermissionStatus;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Services {
        // Whether a freshly started process can read the screen (the probe child); false on any failure.
        std::function<QCoro::Task<bool>()> probeScreenAccess;
        // Restarts the program, reopening the recording set-up afterwards; answers false when no
        // relaunch follows (the quit was refused, the relauncher could not be started).
        std::function<void(std::function<void(bool relaunching)>)> relaunch;
        // What the desktop needs for a permission the request did not get (the set-up's explanation).
        std::function<void(PermissionStep)> explainRequirement;
        Clock now;   // the steady clock when empty
        std::chrono::milliseconds pollInterval{1000};
    };

    static constexpr std::chrono::milliseconds kProbeGap{3000};

    PermissionWizardViewModel(PermissionsManager& permissionsManager, Services services, QObject* parent = nullptr);
    ~PermissionWizardViewModel() override;

    PermissionsManager& permissionsManager() const { return m_permissions; }
    // The manager's last published status; no check is run.
    Status status(PermissionStep step) const;

    // Refreshes every status now and then once per interval, each tick followed by the restart rule.
    // A second call starts the timer again. The first tick comes one interval after the call.
    void startPolling();
    // Stops the poll; a probe that answers later no longer relaunches.
    void stopPolling();
    bool isPolling() const { return m_polling != nullptr; }

    // Asks for one permission; where the request does not end in a grant, explains what the desktop
    // needs. The outcome shows only in the statuses.
    void requestPermission(PermissionStep step);
    // The restart link: relaunches at once, without a probe.
    void relaunchNow();

    // A relaunch was started and has not been refused.
    bool isRestarting() const { return m_isRestarting; }
    bool isProbing() const { return m_isProbing; }

    // One tick of the poll: refresh, then the restart rule.
    void tick();
    // Probes when screen access is not seen in-process, no probe runs, no relaunch was started and
    // the last probe started at least kProbeGap ago; a true answer while polling relaunches once.
    void restartOnceScreenAccessIsGranted();

signals:
    // Any permission status changed.
    void changed();
    void isRestartingChanged(bool restarting);

private:
    static QCoro::Task<void> probe(QPointer<PermissionWizardViewModel> self, std::function<QCoro::Task<bool>()> run);
    void probeAnswered(bool granted);
    void setRestarting(bool restarting);
    std::chrono::steady_clock::time_point now() const;

    PermissionsManager& m_permissions;
    Services m_services;
    std::unique_ptr<QTimer> m_polling;
    bool m_isProbing = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastProbeAt;
    bool m_isRestarting = false;
};

}  // namespace vorlane
