#pragma once

#include "ViewModels/EditorModel.h"

#include <QObject>
#include <QString>

#include <memory>

class QThreadPool;

namespace vorlane {

class CaptionsController;
class ProjectManager;
class QtEditorExecutor;
class VoiceService;
class QtEditorScheduler;

// Saves through the project manager (its file work runs on the thread pool).
class ProjectManagerSaving : public EditorProjectStore {
public:
    explicit ProjectManagerSaving(ProjectManager& manager) : m_manager(manager) {}
    void save(VorlaneProject project, std::optional<std::filesystem::path> packageURL,
              std::function<void(std::optional<std::filesystem::path>, std::exception_ptr)> done) override;

private:
    ProjectManager& m_manager;
};

// Writes recovery drafts on a worker of their own, one after the other and in order, so encoding a
// long take's draft never holds up the main thread; completions come back on the main thread. Given
// the open project, its checks of drafts of that package take the project's recorded take as the
// proof that the streams decode, instead of decoding them again.
class BackgroundDraftStore : public QObject, public EditorDraftStore {
    Q_OBJECT

public:
    explicit BackgroundDraftStore(ProjectRecoveryStore store, QObject* parent = nullptr);
    BackgroundDraftStore(ProjectRecoveryStore store, const OpenProject& open, QObject* parent = nullptr);
    ~BackgroundDraftStore() override;

    int64_t latestRevision(const Uuid& projectId) override {
        return m_store.latestRevision(projectId, m_take.get(), m_takePackage);
    }
    void write(ProjectRecoveryStore::Draft draft, std::function<void(std::exception_ptr)> done) override;
    void discard(const Uuid& projectId) override;
    // Waits until every queued draft is written (tests, and before the program exits).
    void waitForWrites();

private:
    ProjectRecoveryStore m_store;
    std::shared_ptr<const RecordedTake> m_take;   // the open project's, read from m_takePackage
    std::filesystem::path m_takePackage;
    std::unique_ptr<QThreadPool> m_worker;
};

// The editor model as the views see it: its state as properties with change signals, emitted in the
// order views need (the project before the selection, the selection before the box). Owns the model,
// the scheduler it runs its debounces on, and the stores it saves into.
class EditorViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY hasUnsavedChangesChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoAvailabilityChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoAvailabilityChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY playbackChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playbackChanged)
    // -1 while no generation runs, else 0…0.9.
    Q_PROPERTY(double autoZoomProgress READ autoZoomProgress NOTIFY autoZoomProgressChanged)

public:
    struct Services {
        EditorPreview& preview;
        EditorProjectStore& projects;
        EditorDraftStore& drafts;
        EditorAppState* appState = nullptr;
        EditorFeatures features;
        // Makes the voice service client of a feature controller, when the controller is first
        // used; by default a client as the voice service settings say.
        std::function<std::shared_ptr<VoiceService>()> voiceService;
    };

    // The project as the project loader opened it, with its recorded take (EditorModel).
    EditorViewModel(OpenProject open, std::optional<int64_t> recoveryRevision, Services services,
                    QObject* parent = nullptr);
    EditorViewModel(VorlaneProject project, std::optional<std::filesystem::path> projectURL,
                    std::optional<int64_t> recoveryRevision, Services services, QObject* parent = nullptr);
    ~EditorViewModel() override;

    EditorModel& model() { return *m_model; }
    const EditorModel& model() const { return *m_model; }

    bool hasUnsavedChanges() const { return m_model->hasUnsavedChanges(); }
    bool isSaving() const { return m_model->isSaving(); }
    bool isLoading() const { return m_model->isLoading(); }
    QString errorMessage() const { return QString::fromStdString(m_model->errorMessage().value_or(std::string())); }
    bool canUndo() const { return m_model->undoStack().canUndo(); }
    bool canRedo() const { return m_model->undoStack().canRedo(); }
    double currentTime() const { return m_model->currentTime(); }
    bool isPlaying() const { return m_model->isPlaying(); }
    double autoZoomProgress() const { return m_model->autoZoomProgress().value_or(-1.0); }

    // The editor's captions controller, made on first use with a voice service client of its own
    // and kept for the editor's life.
    CaptionsController* captions();

signals:
    void projectChanged();
    void selectionChanged();
    void selectedRegionBoxChanged();
    void hasUnsavedChangesChanged(bool unsaved);
    void isSavingChanged(bool saving);
    void isLoadingChanged(bool loading);
    void errorMessageChanged(const QString& message);
    void undoAvailabilityChanged();
    void playbackChanged();
    void autoZoomProgressChanged();

private:
    EditorViewModel(Services& services, QObject* parent);
    EditorPorts portsFor(Services& services);
    void forward(EditorChange change);

    QtEditorScheduler* m_scheduler;
    QtEditorExecutor* m_executor;
    std::function<std::shared_ptr<VoiceService>()> m_voiceService;
    std::unique_ptr<EditorModel> m_model;
    CaptionsController* m_captions = nullptr;   // a child, made on first use
};

}  // namespace vorlane
