#include "ViewModels/Studio/PermissionWizardViewModel.h"

#include "Core/L10n.h"
#include "Platform/Log.h"

#include <QPointer>

namespace vorlane {

std::string permissionStepTitle(PermissionStep step) {
    switch (step) {
    case PermissionStep::screenRecording:
        return L10n::string("onboarding.permission.screen_recording.title", "Screen Recording");
    case PermissionStep::microphone: return L10n::string("onboarding.permission.microphone.title", "Microphone");
    case PermissionStep::inputMonitoring:
        return L10n::string("onboarding.permission.input_monitoring.title", "Input Monitoring");
    case PermissionStep::accessibility:
        return L10n::string("onboarding.permission.accessibility.title", "Accessibility");
    }
    return {};
}

std::string permissionStepDescription(PermissionStep step) {
    switch (step) {
    case PermissionStep::screenRecording:
        return L10n::string("onboarding.permission.screen_recording.description",
                            "Capture your display or application windows.");
    case PermissionStep::microphone:
        return L10n::string("onboarding.permission.microphone.description", "Capture audio during screen recordings.");
    case PermissionStep::inputMonitoring:
        return L10n::string("onboarding.permission.input_monitoring.description",
                            "Track keyboard, mouse, and scroll events.");
    case PermissionStep::accessibility:
        return L10n::string("onboarding.permission.accessibility.description",
                            "Detect UI elements for Smart Zoom targeting.");
    }
    return {};
}

PermissionsManager::Permission permissionOf(PermissionStep step) {
    switch (step) {
    case PermissionStep::screenRecording: return PermissionsManager::Permission::screenRecording;
    case PermissionStep::microphone: return PermissionsManager::Permission::microphone;
    case PermissionStep::inputMonitoring: return PermissionsManager::Permission::inputMonitoring;
    case PermissionStep::accessibility: return PermissionsManager::Permission::accessibility;
    }
    return PermissionsManager::Permission::screenRecording;
}

PermissionWizardViewModel::PermissionWizardViewModel(PermissionsManager& permissionsManager, Services services,
                                                     QObject* parent)
    : QObject(parent), m_permissions(permissionsManager), m_services(std::move(services)) {
    // Connected with this object as context: a change after it is gone reaches nothing.
    for (auto signal : {&PermissionsManager::screenCapturePermissionChanged, &PermissionsManager::microphonePermissionChanged,
                        &PermissionsManager::inputMonitoringPermissionChanged,
                        &PermissionsManager::accessibilityPermissionChanged})
        connect(&m_permissions, signal, this, &PermissionWizardViewModel::changed);
}

PermissionWizardViewModel::~PermissionWizardViewModel() = default;

PermissionWizardViewModel::Status PermissionWizardViewModel::status(PermissionStep step) const {
    switch (step) {
    case PermissionStep::screenRecording: return m_permissions.screenCapturePermission();
    case PermissionStep::microphone: return m_permissions.microphonePermission();
    case PermissionStep::inputMonitoring: return m_permissions.inputMonitoringPermission();
    case PermissionStep::accessibility: return m_permissions.accessibilityPermission();
    }
    return Status::unknown;
}

void PermissionWizardViewModel::startPolling() {
    m_permissions.checkCurrentPermissions();
    m_polling = std::make_unique<QTimer>();
    m_polling->setTimerType(Qt::PreciseTimer);
    m_polling->setInterval(m_services.pollInterval);
    connect(m_polling.get(), &QTimer::timeout, this, &PermissionWizardViewModel::tick);
    m_polling->start();
}

void PermissionWizardViewModel::stopPolling() { m_polling.reset(); }

void PermissionWizardViewModel::tick() {
    m_permissions.checkCurrentPermissions();
    restartOnceScreenAccessIsGranted();
}

void PermissionWizardViewModel::requestPermission(PermissionStep step) {
    // This desktop has no prompts: each request tries the thing itself (and, for accessibility,
    // switches it on for the session); what it cannot get, the user is told how to provide.
    switch (step) {
    case PermissionStep::screenRecording: m_permissions.requestScreenCapturePermission(); break;
    case PermissionStep::microphone: m_permissions.requestMicrophonePermission(); break;
    case PermissionStep::inputMonitoring: m_permissions.requestInputMonitoringPermission(); break;
    case PermissionStep::accessibility: m_permissions.requestAccessibilityPermission(); break;
    }
    if (status(step) != Status::granted && m_services.explainRequirement) m_services.explainRequirement(step);
}

void PermissionWizardViewModel::relaunchNow() {
    if (m_services.relaunch) m_services.relaunch([](bool) {});
}

void PermissionWizardViewModel::restartOnceScreenAccessIsGranted() {
    if (m_permissions.screenCapturePermission() == Status::granted) return;
    if (m_isProbing || m_isRestarting || !m_services.probeScreenAccess) return;
    const auto started = now();
    if (m_lastProbeAt && started - *m_lastProbeAt < kProbeGap) return;
    m_lastProbeAt = started;
    m_isProbing = true;
    probe(QPointer<PermissionWizardViewModel>(this), m_services.probeScreenAccess);
}

QCoro::Task<void> PermissionWizardViewModel::probe(QPointer<PermissionWizardViewModel> self,
                                                   std::function<QCoro::Task<bool>()> run) {
    bool granted = false;
    try {
        granted = co_await run();
    } catch (const std::exception& failure) {
        Log::ui().warning("The screen-access probe failed: %s", failure);
    }
    if (self) self->probeAnswered(granted);
}

void PermissionWizardViewModel::probeAnswered(bool granted) {
    m_isProbing = false;
    if (!granted || !isPolling() || m_isRestarting || !m_services.relaunch) return;
    setRestarting(true);
    QPointer<PermissionWizardViewModel> self(this);
    m_services.relaunch([self](bool relaunching) {
        // A refused quit or a relauncher that could not start leaves the program running: the
        // set-up must not stay on "Restarting…" with no way on.
        if (!relaunching && self) self->setRestarting(false);
    });
}

void PermissionWizardViewModel::setRestarting(bool restarting) {
    if (m_isRestarting == restarting) return;
    m_isRestarting = restarting;
    emit isRestartingChanged(restarting);
}

std::chrono::steady_clock::time_point PermissionWizardViewModel::now() const {
    return m_services.now ? m_services.now() : std::chrono::steady_clock::now();
}

}  // namespace vorlane
