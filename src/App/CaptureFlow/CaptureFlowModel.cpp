#include "App/CaptureFlow/CaptureFlowModel.h"

#include "App/CaptureFlow/CaptureChoices.h"
#include "App/CaptureFlow/CaptureToolbarCoordinator.h"
#include "App/CaptureFlow/RecordingBarModel.h"
#include "App/State/AppState.h"
#include "Take/Capture/PermissionsManager.h"

#include <QTimer>

namespace vorlane {

CaptureFlowModel::CaptureFlowModel(CaptureToolbarCoordinator& coordinator, QObject* parent)
    : QObject(parent), m_coordinator(&coordinator) {
    connect(&coordinator, &CaptureToolbarCoordinator::changed, this, &CaptureFlowModel::changed);
    connect(&coordinator.microphoneMeter(), &MicrophoneLevelMonitor::levelChanged, this, &CaptureFlowModel::microphoneLevelChanged);
    if (AppState* app = coordinator.appState())
        for (auto signal : {&PermissionsManager::inputMonitoringPermissionChanged, &PermissionsManager::screenCapturePermissionChanged})
            connect(&app->permissionsManager(), signal, this, &CaptureFlowModel::permissionsChanged);
}

CaptureFlowModel::~CaptureFlowModel() = default;

bool CaptureFlowModel::isOpen() const { return !m_coordinator.isNull(); }

ToolbarPhase CaptureFlowModel::toolbarPhase() const {
    return m_coordinator ? m_coordinator->toolbarPhase() : ToolbarPhase::selecting;
}

CaptureMode CaptureFlowModel::captureMode() const {
    return m_coordinator ? m_coordinator->captureMode() : CaptureMode::window;
}

bool CaptureFlowModel::isReel() const { return m_coordinator && m_coordinator->isReel(); }

std::optional<std::string> CaptureFlowModel::inputWarning() const {
    return m_coordinator ? m_coordinator->optionalInputWarning() : std::nullopt;
}

PixelBufferRef CaptureFlowModel::cameraPreviewImage() const {
    return m_coordinator ? m_coordinator->webcamPreviewImage() : PixelBufferRef{};
}

bool CaptureFlowModel::isCameraPreviewStarting() const { return m_coordinator && m_coordinator->isCameraPreviewStarting(); }

std::optional<PickableWindow> CaptureFlowModel::chosenWindow() const {
    return m_coordinator ? m_coordinator->hoveredWindow() : std::nullopt;
}

double CaptureFlowModel::microphoneLevel() const { return m_coordinator ? m_coordinator->microphoneMeter().level() : 0; }

namespace {

PermissionsManager* permissionsOf(const QPointer<CaptureToolbarCoordinator>& coordinator) {
    AppState* app = coordinator ? coordinator->appState() : nullptr;
    return app ? &app->permissionsManager() : nullptr;
}

}  // namespace

bool CaptureFlowModel::isInputMonitoringBlocked() const {
    PermissionsManager* p = permissionsOf(m_coordinator);
    return p && p->inputMonitoringPermission() != PermissionsManager::PermissionStatus::granted;
}

bool CaptureFlowModel::isScreenRecordingBlocked() const {
    PermissionsManager* p = permissionsOf(m_coordinator);
    return p && p->screenCapturePermission() != PermissionsManager::PermissionStatus::granted;
}

std::string CaptureFlowModel::inputMonitoringRequirement() {
    return PermissionsManager::requirement(PermissionsManager::Permission::inputMonitoring);
}

std::string CaptureFlowModel::screenRecordingRequirement() {
    return PermissionsManager::requirement(PermissionsManager::Permission::screenRecording);
}

bool CaptureFlowModel::inputNeedsStepOutsideProgram() { return PermissionsManager::inputNeedsStepOutsideProgram(); }

void CaptureFlowModel::refreshMicrophoneMeter() {
    if (m_coordinator) m_coordinator->refreshMicrophoneMeter();
}

void CaptureFlowModel::checkPermissions() {
    if (PermissionsManager* p = permissionsOf(m_coordinator)) p->checkCurrentPermissions();
}

void CaptureFlowModel::requestInputMonitoring() {
    if (PermissionsManager* p = permissionsOf(m_coordinator)) p->requestInputMonitoringPermission();
}

void CaptureFlowModel::recordSoon() {
    const QPointer<CaptureToolbarCoordinator> flow = m_coordinator;
    if (!flow) return;
    QTimer::singleShot(0, flow.data(), [flow] {
        if (!flow) return;
        if (flow->captureMode() == CaptureMode::entireScreen)
            flow->recordScreenUnderPointer();
        else
            flow->confirmAndRecord();
    });
}

void CaptureFlowModel::setCaptureMode(CaptureMode mode) {
    if (m_coordinator) m_coordinator->setCaptureMode(mode);
}

void CaptureFlowModel::refreshCameraPreview() {
    if (m_coordinator) m_coordinator->refreshCameraPreview();
}

void CaptureFlowModel::closeSoon() {
    const QPointer<CaptureToolbarCoordinator> flow = m_coordinator;
    if (flow) QTimer::singleShot(0, flow.data(), [flow] { if (flow) flow->cancel(); });
}

void CaptureFlowModel::cancelWhileChoosing() {
    // Cancelling closes the widgets that own this model: nothing of it is touched afterwards.
    const QPointer<CaptureToolbarCoordinator> flow = m_coordinator;
    if (flow && flow->toolbarPhase() == ToolbarPhase::selecting) flow->cancel();
}

CaptureChoices* CaptureFlowModel::choices() {
    AppState* app = m_coordinator ? m_coordinator->appState() : nullptr;
    if (!app) return nullptr;
    if (!m_choices) m_choices = new CaptureChoices(app->capture(), this);
    return m_choices;
}

RecordingBarModel* CaptureFlowModel::recordingBar() {
    AppState* app = m_coordinator ? m_coordinator->appState() : nullptr;
    if (!app) return nullptr;
    if (!m_recordingBar)
        m_recordingBar = new RecordingBarModel(*m_coordinator, app->recording(), app->capture().userDefaults(), this);
    return m_recordingBar;
}

}  // namespace vorlane
