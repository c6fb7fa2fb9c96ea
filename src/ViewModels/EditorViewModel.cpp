#include "ViewModels/EditorViewModel.h"

#include "Project/Managers/RecordedTakeLoader.h"

#include "Core/Async/HandOff.h"
#include "Core/Async/MainThread.h"
#include "Core/Async/SerialQueue.h"
#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Project/Managers/GenerationSettingsManager.h"
#include "Project/Managers/PresetManager.h"
#include "Project/Managers/ProjectCopy.h"
#include "Project/Managers/ProjectManager.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Render/Export/ExportEngine.h"
#include "Render/Audio/WordRecognizer.h"
#include "ViewModels/Editor/CaptionsController.h"
#include "ViewModels/Editor/NewVoiceController.h"
#include "ViewModels/Preview/PreviewPaneSource.h"
#include "ViewModels/Editor/FillerRemovalController.h"
#include "ViewModels/Editor/VoiceProcessingController.h"
#include "ViewModels/EnginePreview.h"
#include "ViewModels/QtEditorScheduler.h"
#include "ViewModels/Timeline/TimelineViewModel.h"
#include "Voice/VoiceClient.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <qcoro/qcorotask.h>

namespace vorlane {

// ---- the view model --------------------------------------------------------------------------------

EditorViewModel::EditorViewModel(Services& services, QObject* parent)
    : QObject(parent), m_projectManager(services.projectManager), m_userDefaults(services.userDefaults), m_presets(services.presets),
      m_appState(services.appState), m_scheduler(new QtEditorScheduler(this)),
      m_executor(new QtEditorExecutor(this)), m_voiceService(std::move(services.voiceService)),
      m_preview(&services.preview), m_wordRecognizer(std::move(services.wordRecognizer)),
      m_voiceProcessing(new VoiceProcessingController(this)) {}

EditorPorts EditorViewModel::portsFor(Services& services) {
    if (!services.features.updateVoiceProcessing) {
        services.features.updateVoiceProcessing = [this](const VorlaneProject& project, bool force) {
            updateVoiceProcessing(project, force);
        };
    }
    return EditorPorts{services.preview, *m_scheduler,           services.projects, services.drafts,
                       services.appState, std::move(services.features), m_executor};
}

void EditorViewModel::finishSetUp() {
    m_model->onChange = [this](EditorChange change) { forward(change); };
    // The engine's runs end before it does, and it goes before this object: its posts always find
    // this object (a queued call to it is dropped once it is gone).
    m_exportEngine = std::make_unique<ExportEngine>(posterTo(this));
    m_exportEngine->springCache = m_model->springCache();
}

EditorViewModel::EditorViewModel(OpenProject open, std::optional<int64_t> recoveryRevision, Services services,
                                 QObject* parent)
    : EditorViewModel(std::move(open), recoveryRevision, Parts{nullptr, std::move(services)}, parent) {}

// The engines and stores of an editor that makes its own.
struct EditorViewModel::OwnedServices {
    std::unique_ptr<EnginePreview> preview;
    PreviewPaneSource frames;   // what the preview pane shows of the engine
    ProjectManagerSaving saving;
    BackgroundDraftStore drafts;

    OwnedServices(std::unique_ptr<EnginePreview> preview, ProjectManager& manager, ProjectRecoveryStore store,
                  const OpenProject& open)
        : preview(std::move(preview)), frames(this->preview->engine()), saving(manager), drafts(std::move(store), open) {}
};

EditorViewModel::EditorViewModel(OpenProject open, std::optional<int64_t> recoveryRevision, Environment environment,
                                 QObject* parent)
    : EditorViewModel(std::move(open), recoveryRevision, ownedParts(environment, open), parent) {}

EditorViewModel::Parts EditorViewModel::ownedParts(Environment& environment, const OpenProject& open) {
    auto owned = std::make_unique<OwnedServices>(
        environment.makePreview ? environment.makePreview() : std::make_unique<EnginePreview>(),
        environment.projectManager, environment.recoveryStore, open);
    UserDefaults* defaults = &environment.userDefaults;
    EditorFeatures features;
    features.zoomModeForNewRecordings = [defaults] {
        return zoomModeForNewRecordings(defaults->string(kZoomModeForNewRecordingsKey));
    };
    features.defaultGenerationSettings = environment.defaultGenerationSettings;
    Services services{*owned->preview,
                      owned->saving,
                      owned->drafts,
                      environment.appState,
                      std::move(features),
                      environment.voiceService,
                      {},
                      &environment.projectManager,
                      defaults,
                      environment.presets};
    return Parts{std::move(owned), std::move(services)};
}

EditorViewModel::EditorViewModel(OpenProject&& open, std::optional<int64_t> recoveryRevision, Parts parts, QObject* parent)
    : EditorViewModel(parts.second, parent) {
    m_owned = std::move(parts.first);
    m_model = std::make_unique<EditorModel>(std::move(open), recoveryRevision, portsFor(parts.second));
    finishSetUp();
}

EditorViewModel::~EditorViewModel() {
    delete m_captions;   // before the model it edits
    delete m_newVoice;
    delete m_fillerRemoval;
    m_exportEngine.reset();   // a run still going is cancelled and waited for
    m_model->onChange = nullptr;
    m_model.reset();   // before the scheduler it cancels its timers on
}

namespace {
// A feature controller's own client of the voice service.
std::shared_ptr<VoiceService> makeVoiceService(const std::function<std::shared_ptr<VoiceService>()>& given) {
    if (given) return given();
    // None given (the application always gives its own): a client that refuses every request.
    return VoiceClient::unavailable();
}
}  // namespace

CaptionsController* EditorViewModel::captions() {
    if (!m_captions) m_captions = new CaptionsController(*m_model, makeVoiceService(m_voiceService), this);
    return m_captions;
}

NewVoiceController* EditorViewModel::newVoice() {
    if (!m_newVoice) m_newVoice = new NewVoiceController(*m_model, makeVoiceService(m_voiceService), this);
    return m_newVoice;
}

FillerRemovalController* EditorViewModel::fillerRemoval() {
    if (!m_fillerRemoval) {
        std::weak_ptr<EditorModel*> editor = m_model->handle();
        auto recognizer = m_wordRecognizer ? m_wordRecognizer : [] {
            return std::shared_ptr<const WordRecognizing>(
                std::make_shared<SpeechWordRecognizer>(QLocale::system().name().toStdString()));
        };
        auto perform = [editor, recognizer](std::function<void(std::string)> finished) {
            auto alive = editor.lock();
            if (!alive || !*alive) return finished({});
            (*alive)->removeFillerSounds(recognizer(), std::move(finished));
        };
        auto restoreAll = [editor] {
            if (auto alive = editor.lock(); alive && *alive) (*alive)->restoreAllCuts();
        };
        m_fillerRemoval = new FillerRemovalController(std::move(perform), std::move(restoreAll), this);
    }
    return m_fillerRemoval;
}

void EditorViewModel::updateVoiceProcessing(const VorlaneProject& project, bool force) {
    RenderSettings settings = project.renderSettings;
    if (project.usesNewVoice()) settings.microphoneProcessing = MicrophoneProcessing::standard;
    m_voiceProcessing->update(project.playbackMicrophoneURL(), settings, force,
                              [preview = m_preview](const std::filesystem::path& file) { preview->setMicrophoneAudioURL(file); });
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

// ---- the editor screen's commands ------------------------------------------------------------------

PreviewEngine* EditorViewModel::previewEngine() const { return m_owned ? &m_owned->preview->engine() : nullptr; }

PreviewPaneSource* EditorViewModel::previewFrames() const { return m_owned ? &m_owned->frames : nullptr; }

void EditorViewModel::seekPreview(double seconds) {
    if (PreviewEngine* engine = previewEngine()) engine->seek(seconds);
}

bool EditorViewModel::isExporting() const { return m_exportEngine->isExporting(); }

void EditorViewModel::setup(bool autoGenerateKeyframes, std::function<void()> done) {
    m_model->setup(autoGenerateKeyframes, std::move(done));
}

void EditorViewModel::togglePlayback() {
    PreviewEngine* engine = previewEngine();
    if (!engine) return;
    if (engine->isPlaying())
        engine->pause();
    else
        engine->play();
}

void EditorViewModel::cleanupPreview() {
    if (PreviewEngine* engine = previewEngine()) engine->cleanup();
}

void EditorViewModel::undo() {
    if (!isSaving()) m_model->undo();
}

void EditorViewModel::redo() {
    if (!isSaving()) m_model->redo();
}

bool EditorViewModel::deleteSelection() {
    if (m_model->deleteSelectedRegionBox()) return true;
    const SegmentSelection selection = m_model->selection();   // a copy: each deletion changes it
    if (selection.segments.empty()) return false;
    for (const SegmentIdentifier& segment : selection.segments) m_model->deleteSegment(segment.id, segment.trackType);
    return true;
}

void EditorViewModel::changeZoomMode(ZoomMode mode) {
    if (m_userDefaults) m_userDefaults->setString(kZoomModeForNewRecordingsKey, rawValue(mode));
    m_model->applyZoomMode(mode);
}

bool EditorViewModel::showSidebar() const {
    return m_userDefaults ? m_userDefaults->boolean(kSidebarVisibleKey).value_or(true) : true;
}

void EditorViewModel::setShowSidebar(bool show) {
    if (m_userDefaults) m_userDefaults->setBoolean(kSidebarVisibleKey, show);
}

void EditorViewModel::updateGenerationSettings(const Uuid& projectId, GenerationSettings settings) {
    if (projectId != m_model->project().id) return;
    m_model->generation().setProjectSettings(std::move(settings));
}

void EditorViewModel::saveProject(std::function<void(std::optional<std::string>)> done) {
    m_model->saveProject([done = std::move(done)](const EditorModel::SaveOutcome& outcome) {
        if (!outcome.error) {
            if (done) done(std::nullopt);
            return;
        }
        const std::string reason = describeError(outcome.error);
        Log::project().error("Failed to save project: %@", reason);
        if (done) done(L10n::format("editor.error.save_project", "Failed to save project: %@", reason));
    });
}

void EditorViewModel::noteExportCompleted(const std::filesystem::path& file) {
    Log::exporting().info("Export completed: %s", file);
}

std::optional<ActiveRegionSelection> EditorViewModel::activeRegion() const {
    return activeRegionSelection(m_model->project().timeline, m_model->selection(), m_model->currentTime());
}

void EditorViewModel::changeActiveRegionBoxes(std::vector<Rect> boxes) {
    if (const auto active = activeRegion()) m_model->updateRegionBoxes(std::move(boxes), active->segment.id, active->kind);
}

std::optional<WebcamSettings> EditorViewModel::editableCameraSettings() const {
    return vorlane::editableCameraSettings(m_model->project(), m_model->currentTime());
}

void EditorViewModel::setCameraWindowSettings(const WebcamSettings& settings) {
    RenderSettings changed = m_model->project().renderSettings;
    changed.webcam = settings;
    m_model->setRenderSettings(std::move(changed));
}

double EditorViewModel::previewSpeed() const { return vorlane::previewSpeed(m_model->project().timeline); }

bool EditorViewModel::canSaveAs() const { return !isSaving() && m_model->projectURL().has_value(); }

namespace {

// The save as's task: started without being awaited, it ends on its own and reports through `done`.
// The model may be gone when the copy finishes: `alive` says so.
QCoro::Task<void> runSaveAs(EditorModel* model, std::weak_ptr<EditorModel*> alive, ProjectManager* manager,
                            VorlaneProject copy, std::filesystem::path source, std::filesystem::path destination,
                            std::function<void(std::optional<std::string>)> done) {
    auto stillThere = [&alive] {
        auto handle = alive.lock();
        return handle && *handle;
    };
    model->saving().setSaving(true);
    int64_t startRevision = 0;
    try {
        startRevision = model->saveAs().beginCopy();
    } catch (...) {
        model->saving().setSaving(false);
        done(describeError(std::current_exception()));
        co_return;
    }
    std::optional<VorlaneProject> written;
    std::exception_ptr error;
    try {
        // Without the application's project manager there is nothing to write the copy with.
        if (!manager) throw ProjectManagerError::saveFailed();
        auto task = ProjectCopy::save(copy, source, destination, manager->packages());
        ProjectCopy::Outcome outcome = co_await task;
        if (auto* project = std::get_if<VorlaneProject>(&outcome)) written = std::move(*project);
    } catch (...) {
        error = std::current_exception();
    }
    if (!stillThere()) co_return;   // the editor closed meanwhile; its guard went with it
    model->saveAs().endCopy();
    if (error || !written) {
        model->saving().setSaving(false);
        done(error ? std::optional(describeError(error)) : std::nullopt);
        co_return;
    }
    const bool edited = model->saveGuard().revision() != startRevision;
    try {
        model->saveAs().moveToCopy(destination, written->id, written->name);
        model->saveAs().finishCopy(edited, copy.id);
        if (manager) {
            auto load = manager->load(destination);
            co_await load;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!stillThere()) co_return;
    model->saving().setSaving(false);
    done(error ? std::optional(describeError(error)) : std::nullopt);
}

}  // namespace

void EditorViewModel::saveProjectAs(std::filesystem::path destination,
                                    std::function<void(std::optional<std::string>)> done) {
    if (!canSaveAs()) return;
    VorlaneProject copy = m_model->project();
    copy.name = destination.stem().string();
    runSaveAs(m_model.get(), m_model->handle(), m_projectManager, std::move(copy), *m_model->projectURL(),
              std::move(destination), std::move(done));
}

std::filesystem::path EditorViewModel::copyDestination(std::filesystem::path chosen) {
    std::string extension = chosen.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".vorlane") chosen += ".vorlane";
    return chosen;
}

bool EditorViewModel::pointerPathRecorded() {
    if (!m_pointerPathRecorded) m_pointerPathRecorded = RecordedTakeLoader::pointerPathRecorded(m_model->project());
    return *m_pointerPathRecorded;
}

}  // namespace vorlane
