#include "App/Studio/StudioContentModel.h"

#include "App/State/AppState.h"
#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cctype>

namespace vorlane {

namespace {

// A flow run from a slot: whatever it throws is logged and shown, never lost.
QCoro::Task<void> guarded(QCoro::Task<void> task, QPointer<StudioContentModel> model, std::string what) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string description = describeError(failure);
    Log::project().error("%@ failed: %@", what, description);
    if (model) model->showError(description);
}

QCoro::Task<void> notAvailable(StudioContentModel* model, std::string feature) {
    model->showError(L10n::format("content.error.not_available", "%@ isn\u2019t available in this build yet.", feature));
    co_return;
}

StudioContentModel::Flows withPlaceholders(StudioContentModel::Flows flows, StudioContentModel* model) {
    if (!flows.openVideo)
        flows.openVideo = [model](std::filesystem::path, std::optional<RenderSettings>) {
            return notAvailable(model, "Opening videos");
        };
    if (!flows.openProject)
        flows.openProject = [model](std::filesystem::path) { return notAvailable(model, "Opening projects"); };
    if (!flows.createProjectFromRecording)
        flows.createProjectFromRecording = [model] { return notAvailable(model, "Making a project from a recording"); };
    if (!flows.refreshRecovery) flows.refreshRecovery = [] { return std::size_t{0}; };
    return flows;
}

}  // namespace

double StudioContentModel::systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

StudioContentModel::StudioContentModel(AppState& app, UserDefaults& defaults, Flows flows, Clock clock, QObject* parent)
    : QObject(parent), m_app(app), m_defaults(defaults), m_flows(withPlaceholders(std::move(flows), this)),
      m_clock(std::move(clock)) {
    NavigationState& navigation = app.navigation();
    connect(&app, &AppState::changed, this, &StudioContentModel::changed);
    connect(&navigation, &NavigationState::showEditorChanged, this, [this](bool show) {
        if (show) triggerMakeProject();
    });
    connect(&navigation, &NavigationState::errorMessageChanged, this, &StudioContentModel::takeErrorMessage);
    connect(&app, &AppState::pendingOpenURLChanged, this, [this] { run(openPendingURL(), "Opening a file"); });
    connect(&app, &AppState::showRecordingSetupChanged, this, &StudioContentModel::recordingSetupRequested);
    connect(&app.notifications(), &AppNotifications::openVideoFile, this, [this](const QString& file) {
        if (!file.isEmpty()) openVideo(file.toStdString());
    });
    connect(&app.notifications(), &AppNotifications::openProjectFile, this, [this](const QString& file) {
        if (!file.isEmpty()) openProject(file.toStdString());
    });
    connect(&app.notifications(), &AppNotifications::showKeyboardShortcuts, this,
            &StudioContentModel::keyboardShortcutsRequested);
    // The editor's toolbar writes the sidebar preference itself: the window follows the write.
    connect(&defaults.notifier(), &UserDefaultsNotifier::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kSidebarVisibleKey)) emit changed();
    });
}

// MARK: - Layout

StudioContentModel::MainContent StudioContentModel::mainContent() const {
    if (m_app.navigation().currentProject()) return MainContent::editor;
    if (m_app.navigation().showEditor() || m_app.isCreatingProject()) return MainContent::progress;
    return MainContent::welcome;
}

bool StudioContentModel::showSidebarPreference() const {
    return m_defaults.boolean(kSidebarVisibleKey).value_or(true);
}

void StudioContentModel::setShowSidebarPreference(bool show) {
    if (show == showSidebarPreference()) return;
    m_defaults.setBoolean(kSidebarVisibleKey, show);   // the window follows through the defaults' notice
}

bool StudioContentModel::isSidebarShown() const {
    return showSidebarPreference() || !m_app.navigation().currentProject();
}

std::optional<std::string> StudioContentModel::inputWarningBanner() const {
    if (m_app.recording().isRecording()) return std::nullopt;
    return m_app.recording().optionalInputWarning();
}

bool StudioContentModel::showsRecoveryBanner() const {
    return !m_app.navigation().currentProject() && m_recoveryDrafts > 0;
}

bool StudioContentModel::helpShowsEditor() const { return m_app.navigation().currentProject().has_value(); }

const std::optional<OpenProject>& StudioContentModel::currentProject() const { return m_app.navigation().currentProject(); }

const Uuid& StudioContentModel::editorSessionID() const { return m_app.navigation().editorSessionID(); }

bool StudioContentModel::generateRecordingOnOpen() const { return m_app.generateRecordingOnOpen(); }

bool StudioContentModel::showsRecordingSetup() const { return m_app.showRecordingSetup(); }

// MARK: - Routing

void StudioContentModel::run(QCoro::Task<void> task, const char* what) {
    guarded(std::move(task), QPointer<StudioContentModel>(this), what);
}

void StudioContentModel::newRecording() {
    run(m_app.showCaptureToolbarFlow(ProjectVideoFormat::studio), "Opening the capture flow");
}

void StudioContentModel::startReelRecording() {
    run(m_app.showCaptureToolbarFlow(ProjectVideoFormat::reel), "Opening the capture flow");
}

void StudioContentModel::openVideo(std::filesystem::path file, std::optional<RenderSettings> renderSettings) {
    run(m_flows.openVideo(std::move(file), std::move(renderSettings)), "Opening a video");
}

void StudioContentModel::openProject(std::filesystem::path file) {
    run(m_flows.openProject(std::move(file)), "Opening a project");
}

void StudioContentModel::dismissInputWarning() { m_app.recording().setOptionalInputWarning(std::nullopt); }

void StudioContentModel::reviewDrafts() { emit recoveryRequested(); }

void StudioContentModel::completeRecordingSetup() {
    m_app.setShowRecordingSetup(false);
    run(m_app.showCaptureToolbarFlow(m_app.capture().projectFormat()), "Opening the capture flow");
}

void StudioContentModel::cancelRecordingSetup() { m_app.setShowRecordingSetup(false); }

void StudioContentModel::progressViewAppeared() {
    if (!m_app.navigation().showEditor()) return;
    triggerMakeProject();
}

bool StudioContentModel::triggerMakeProject() {
    if (m_app.isCreatingProject()) return false;
    m_app.navigation().setShowEditor(false);
    m_app.setCreatingProject(true);
    QPointer<StudioContentModel> self(this);
    run([](QPointer<StudioContentModel> model, QCoro::Task<void> making) -> QCoro::Task<void> {
            struct ClearFlag {
                QPointer<StudioContentModel> model;
                ~ClearFlag() {
                    if (model) model->m_app.setCreatingProject(false);
                }
            } clear{model};
            co_await std::move(making);
        }(self, m_flows.createProjectFromRecording()),
        "Making the project of a recording");
    return true;
}

QCoro::Task<void> StudioContentModel::runStartupTask() {
    QPointer<StudioContentModel> self(this);
    m_recoveryDrafts = m_flows.refreshRecovery();
    emit changed();
    auto opening = openPendingURL();
    co_await std::move(opening);
    if (!self) co_return;
    if (takeResumeStamp(m_defaults, m_clock())) {
        auto flow = m_app.showCaptureToolbarFlow(m_app.capture().projectFormat());
        co_await std::move(flow);
    }
}

QCoro::Task<void> StudioContentModel::openPendingURL() {
    const auto pending = m_app.pendingOpenURL();
    if (!pending) co_return;
    m_app.setPendingOpenURL(std::nullopt);
    std::string extension = pending->extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".vorlane") {
        auto opening = m_flows.openProject(*pending);
        co_await std::move(opening);
    } else {
        auto importing = m_flows.openVideo(*pending, std::nullopt);
        co_await std::move(importing);
    }
}

bool StudioContentModel::takeResumeStamp(UserDefaults& defaults, double now) {
    const double stamp = defaults.real(kResumeKey).value_or(0);
    defaults.remove(kResumeKey);
    return stamp > 0 && now - stamp <= kResumeWindowSeconds;
}

void StudioContentModel::showError(const std::string& message, std::function<void()> retry) {
    if (retry)
        emit retryableErrorRequested(QString::fromStdString(message), std::move(retry));
    else
        emit errorAlertRequested(QString::fromStdString(message));
}

void StudioContentModel::setFlows(Flows flows) { m_flows = withPlaceholders(std::move(flows), this); }

void StudioContentModel::setRecoveryDraftCount(std::size_t count) {
    if (count == m_recoveryDrafts) return;
    m_recoveryDrafts = count;
    emit changed();
}

void StudioContentModel::takeErrorMessage() {
    const auto message = m_app.navigation().errorMessage();
    if (!message) return;
    m_app.navigation().setErrorMessage(std::nullopt);
    showError(*message);
}

}  // namespace vorlane
