#include "ViewModels/EditorViewModel.h"

#include "Core/Async/HandOff.h"
#include "Project/Managers/ProjectManager.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/Editor/CaptionsController.h"
#include "ViewModels/QtEditorScheduler.h"
#include "Voice/VoiceServiceSettings.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

namespace vorlane {

namespace {

// Runs one save and reports it; started without being awaited, it finishes on its own.
QCoro::Task<void> runSave(ProjectManager& manager, VorlaneProject project, std::optional<std::filesystem::path> url,
                          std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) {
    std::optional<std::filesystem::path> saved;
    std::exception_ptr error;
    try {
        auto task = manager.save(std::move(project), std::move(url));
        saved = co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done(saved, error);
}

}  // namespace

void ProjectManagerSaving::save(VorlaneProject project, std::optional<std::filesystem::path> packageURL,
                                std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) {
    runSave(m_manager, std::move(project), std::move(packageURL), std::move(done));
}

// ---- drafts ----------------------------------------------------------------------------------------

BackgroundDraftStore::BackgroundDraftStore(ProjectRecoveryStore store, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_worker(std::make_unique<QThreadPool>()) {
    m_worker->setMaxThreadCount(1);   // one writer: drafts land in the order they were asked for
}

BackgroundDraftStore::BackgroundDraftStore(ProjectRecoveryStore store, const OpenProject& open, QObject* parent)
    : BackgroundDraftStore(std::move(store), parent) {
    m_take = open.take;
    m_takePackage = open.packageURL;
}

BackgroundDraftStore::~BackgroundDraftStore() {
    m_worker->waitForDone();
    handoff::acquire(this);
}

void BackgroundDraftStore::write(ProjectRecoveryStore::Draft draft, std::function<void(std::exception_ptr)> done) {
    QPointer<BackgroundDraftStore> self(this);
    handoff::release(this);
    m_worker->start([this, self, draft = std::move(draft), done = std::move(done)]() mutable {
        handoff::acquire(this);
        std::exception_ptr error;
        try {
            // The take stands for the streams only when the draft is of the package it was read from.
            m_store.write(draft, draft.packageURL == m_takePackage ? m_take.get() : nullptr);
        } catch (...) {
            error = std::current_exception();
        }
        handoff::release(this);
        QMetaObject::invokeMethod(
            this, [this, self, error, done = std::move(done)] {
                handoff::acquire(this);
                if (self && done) done(error);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundDraftStore::discard(const Uuid& projectId) {
    m_worker->waitForDone();   // a queued draft of this project must not land after its removal
    handoff::acquire(this);
    m_store.discard(projectId);
}

void BackgroundDraftStore::waitForWrites() {
    m_worker->waitForDone();
    handoff::acquire(this);
}

// ---- the view model --------------------------------------------------------------------------------

EditorViewModel::EditorViewModel(Services& services, QObject* parent)
    : QObject(parent), m_scheduler(new QtEditorScheduler(this)), m_executor(new QtEditorExecutor(this)),
      m_voiceService(std::move(services.voiceService)) {}

EditorPorts EditorViewModel::portsFor(Services& services) {
    return EditorPorts{services.preview, *m_scheduler,           services.projects, services.drafts,
                       services.appState, std::move(services.features), m_executor};
}

EditorViewModel::EditorViewModel(OpenProject open, std::optional<int64_t> recoveryRevision, Services services,
                                 QObject* parent)
    : EditorViewModel(services, parent) {
    m_model = std::make_unique<EditorModel>(std::move(open), recoveryRevision, portsFor(services));
    m_model->onChange = [this](EditorChange change) { forward(change); };
}

EditorViewModel::EditorViewModel(VorlaneProject project, std::optional<std::filesystem::path> projectURL,
                                 std::optional<int64_t> recoveryRevision, Services services, QObject* parent)
    : EditorViewModel(services, parent) {
    m_model = std::make_unique<EditorModel>(std::move(project), std::move(projectURL), recoveryRevision,
                                            portsFor(services));
    m_model->onChange = [this](EditorChange change) { forward(change); };
}

EditorViewModel::~EditorViewModel() {
    delete m_captions;   // before the model it edits
    m_model->onChange = nullptr;
    m_model.reset();   // before the scheduler it cancels its timers on
}

CaptionsController* EditorViewModel::captions() {
    if (!m_captions) {
        std::shared_ptr<VoiceService> service =
            m_voiceService ? m_voiceService() : VoiceServiceSettings::makeClient(UserDefaults::standard());
        m_captions = new CaptionsController(*m_model, std::move(service), this);
    }
    return m_captions;
}

void EditorViewModel::forward(EditorChange change) {
    switch (change) {
    case EditorChange::project: emit projectChanged(); break;
    case EditorChange::selection: emit selectionChanged(); break;
    case EditorChange::selectedRegionBox: emit selectedRegionBoxChanged(); break;
    case EditorChange::unsavedChanges: emit hasUnsavedChangesChanged(hasUnsavedChanges()); break;
    case EditorChange::saving: emit isSavingChanged(isSaving()); break;
    case EditorChange::loading: emit isLoadingChanged(isLoading()); break;
    case EditorChange::errorMessage: emit errorMessageChanged(errorMessage()); break;
    case EditorChange::undoAvailability: emit undoAvailabilityChanged(); break;
    case EditorChange::playback: emit playbackChanged(); break;
    case EditorChange::generationProgress: emit autoZoomProgressChanged(); break;
    }
}

}  // namespace vorlane
