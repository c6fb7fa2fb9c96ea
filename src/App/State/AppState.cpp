#include "App/State/AppState.h"

#include "App/State/LeaveGuardAnswer.h"

#include "App/CaptureFlow/ScreenAccessWait.h"
#include "Core/Async/Cancelled.h"
#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Take/Capture/RecordingCoordinator.h"
#include "Take/Capture/RecordingError.h"
#include "ViewModels/EditorModel.h"
#include "ViewModels/EditorSession.h"

#include <QPointer>

#include <coroutine>
#include <stdexcept>
#include <string>

namespace vorlane {

// The take reports here: its activity, and its stop when the screen capture ended by itself.
class AppState::RecordingPort final : public RecordingAppState {
public:
    explicit RecordingPort(AppState& state) : m_state(state) {}
    void setTakeInProgress(bool inProgress) override { m_state.m_takeInProgress = inProgress; }
    void stopRecording() override { m_state.stopRecording(); }

private:
    AppState& m_state;
};

AppState::Services AppState::Services::desktop(UserDefaults& userDefaults, EditorSession& editorSession) {
    Services services;
    services.userDefaults = &userDefaults;
    services.sources = CaptureSettings::Sources::desktop();
    services.permissionProbes = PermissionsManager::Probes::desktop();
    services.editorSession = &editorSession;
    return services;
}

namespace {

template <class T>
T& required(T* given, const char* what) {
    if (!given) throw std::invalid_argument(std::string("The application state needs ") + what);
    return *given;
}

}  // namespace

AppState::AppState(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_editorSession(&required(m_services.editorSession, "an editor session")),
      m_capture(required(m_services.userDefaults, "the user defaults"), m_services.sources),
      m_recording(m_services.makeCoordinator), m_permissions(m_services.permissionProbes),
      m_recordingPort(std::make_unique<RecordingPort>(*this)) {
    m_recording.setCaptureSettings(&m_capture);
    m_recording.setNavigationState(&m_navigation);
    m_capture.setPermissions(&m_permissions);
    // Whoever watches the application state hears every change of its three parts.
    connect(&m_capture, &CaptureSettings::changed, this, &AppState::changed);
    connect(&m_navigation, &NavigationState::changed, this, &AppState::changed);
    connect(&m_recording, &RecordingState::changed, this, &AppState::changed);
    m_editorSession->setNavigationBlockedReason([this] { return navigationBlockedReason(); });
}

AppState::~AppState() { m_editorSession->setNavigationBlockedReason({}); }

// MARK: - Published flags

void AppState::setShowRecordingSetup(bool show) {
    if (show == m_showRecordingSetup) return;
    m_showRecordingSetup = show;
    emit showRecordingSetupChanged(show);
    emit changed();
}

void AppState::setPendingOpenURL(std::optional<std::filesystem::path> url) {
    if (url == m_pendingOpenURL) return;
    m_pendingOpenURL = std::move(url);
    emit pendingOpenURLChanged();
    emit changed();
}

void AppState::setCreatingProject(bool creating) {
    if (creating == m_isCreatingProject) return;
    m_isCreatingProject = creating;
    emit isCreatingProjectChanged(creating);
    emit changed();
}

void AppState::setGenerateRecordingOnOpen(bool generate) {
    if (generate == m_generateRecordingOnOpen) return;
    m_generateRecordingOnOpen = generate;
    emit generateRecordingOnOpenChanged(generate);
    emit changed();
}

// MARK: - Leave guard

std::optional<std::string> AppState::navigationBlockedReason() const {
    if (m_recording.hasTake() || m_recording.isRecording() || m_takeInProgress) return std::string(kTakeBusy);
    if (m_isCreatingProject || m_navigation.showEditor()) return std::string(kProjectPreparing);
    if (const EditorModel* editor = m_editorSession->editor()) {
        if (editor->isSaving()) return std::string(kProjectSaving);
        if (m_openEditorExporting && m_openEditorExporting()) return std::string(kExportRunning);
    }
    return std::nullopt;
}

QCoro::Task<bool> AppState::confirmLeaving() {
    auto asking = awaitLeaveAnswer(*m_editorSession, this);
    co_return co_await asking;
}

// MARK: - The capture flow

QCoro::Task<void> AppState::showCaptureToolbarFlow(ProjectVideoFormat format) {
    if (m_recording.isRecording() || m_navigation.showCaptureToolbar()) co_return;
    QPointer<AppState> self(this);
    auto asking = confirmLeaving();
    const bool leave = co_await asking;
    if (!self || !leave) co_return;
    // Another request (the menu and the hot key at once) may have opened the flow or started a take
    // while the guard ran: opening is done once.
    if (m_recording.isRecording() || m_navigation.showCaptureToolbar()) co_return;

    m_capture.setProjectFormat(format);
    if (!m_permissions.preflightScreenCapture()) {
        m_studioWindow.bringToFront();
        setShowRecordingSetup(true);
        co_return;
    }
    if (!m_captureFlow) {
        if (!m_services.makeCaptureFlow) {
            Log::ui().warning("No capture flow to open");
            co_return;
        }
        m_captureFlow = m_services.makeCaptureFlow(*this);
    }
    m_navigation.setShowCaptureToolbar(true);
    // The flow may dismiss itself while it shows: this reference keeps it alive until it returns.
    const std::shared_ptr<CaptureFlow> flow = m_captureFlow;
    auto showing = flow->showToolbar();
    co_await showing;
}

void AppState::startNewRecording() { showCaptureToolbarFlow(ProjectVideoFormat::studio); }

QCoro::Task<void> AppState::recordEntireScreen() {
    if (m_navigation.showCaptureToolbar() || m_recording.isRecording() || navigationBlockedReason()) co_return;
    QPointer<AppState> self(this);
    auto opening = showCaptureToolbarFlow(ProjectVideoFormat::studio);
    co_await opening;
    if (!self) co_return;
    if (m_navigation.showCaptureToolbar() && m_captureFlow && m_captureFlow->toolbarPhase() == ToolbarPhase::selecting) {
        const std::shared_ptr<CaptureFlow> flow = m_captureFlow;
        flow->recordScreenUnderPointer();
    }
}

QCoro::Task<void> AppState::toggleRecording() {
    const std::shared_ptr<CaptureFlow> flow = m_captureFlow;
    if (m_recording.isRecording()) {
        if (!m_navigation.showCaptureToolbar()) {
            auto stopping = stopRecording();
            co_await stopping;
        } else if (flow) {
            flow->stopRecording();
        }
        co_return;
    }
    if (!m_navigation.showCaptureToolbar()) {
        auto opening = showCaptureToolbarFlow(ProjectVideoFormat::studio);
        co_await opening;
    } else if (flow) {
        flow->cancel();
    }
}

void AppState::captureToolbarDidDismiss() {
    m_navigation.setShowCaptureToolbar(false);
    m_captureFlow.reset();
    m_capture.setSelectedTarget(std::nullopt);
}

// MARK: - The take

QCoro::Task<void> AppState::startRecording() {
    QPointer<AppState> self(this);
    std::exception_ptr failure;
    try {
        auto starting = m_recording.startRecording(m_recordingPort.get());
        co_await starting;
    } catch (const Cancelled&) {
        // Stopped or replaced while it started: the stop reports.
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        m_navigation.setErrorMessage(
            L10n::format("recording.error.start_failed", "Failed to start recording: %@", describeError(failure)));
}

QCoro::Task<void> AppState::stopRecording() {
    if (!m_recording.hasTake()) co_return;
    QPointer<AppState> self(this);
    auto stopping = m_recording.stopRecording();
    const std::optional<std::filesystem::path> url = co_await stopping;
    if (!self) co_return;
    // Every caller of one stop gets its result; only the first hands the take over.
    const uint64_t take = m_recording.finishedTakeCount();
    if (take == m_reportedTake) co_return;
    m_reportedTake = take;
    if (url) m_navigation.setShowEditor(true);
    else m_navigation.setErrorMessage(L10n::string("recording.error.stop_failed", "Failed to stop recording"));
    m_studioWindow.bringToFront();
}

// MARK: - Sources

QCoro::Task<void> AppState::refreshAvailableSources() {
    QPointer<AppState> self(this);
    if (m_permissions.preflightScreenCapture()) {
        auto refreshing = m_capture.refreshAvailableSources();
        co_await refreshing;
        co_return;
    }
    auto asking = requestScreenAccessAndWait(m_permissions);
    const bool granted = co_await asking;
    if (!self) co_return;
    if (granted) {
        auto refreshing = m_capture.refreshAvailableSources();
        co_await refreshing;
        co_return;
    }
    m_navigation.setErrorMessage(L10n::string(
        "recording.error.screen_capture_permission",
        "Screen capture permission required. Please log in to an X11 session whose X server lets Tessary "
        "read the screen (shared-memory images, MIT-SHM)."));
}

// MARK: - The editor

bool AppState::isOpenEditor(const EditorModel& model) const { return m_editorSession->editor() == &model; }

void AppState::publishSavedProject(const std::filesystem::path& packageURL, const VorlaneProject& project) {
    m_navigation.setCurrentProject(project, packageURL);
}

}  // namespace vorlane
