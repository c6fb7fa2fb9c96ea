#pragma once

#include "ViewModels/BackgroundDraftStore.h"
#include "ViewModels/Editor/EditorScreenRules.h"
#include "ViewModels/EditorModel.h"
#include "ViewModels/Inspector/InspectorInputs.h"
#include "ViewModels/ProjectManagerSaving.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>


namespace vorlane {

class CaptionsController;
class NewVoiceController;
class FillerRemovalController;
class VoiceProcessingController;
class WordRecognizing;
class EnginePreview;
class ExportEngine;
class PreviewEngine;
class PreviewPaneSource;
class ProjectManager;
class PresetManager;
class UserDefaults;
class QtEditorExecutor;
class EditorSession;
class ExportSheetViewModel;
class TimelineViewModel;
class VoiceService;
class QtEditorScheduler;
namespace testsupport {
struct EditorModelAccess;
}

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
        // The word recogniser of filler removal, made for each run; by default PocketSphinx for the
        // user's locale.
        std::function<std::shared_ptr<const WordRecognizing>()> wordRecognizer;
        // Reads a save as's copy back (and lists it among the recent projects); none: not read.
        ProjectManager* projectManager = nullptr;
        // The editor's preferences ("zoomModeForNewRecordings", "studioSidebarVisible"); none:
        // nothing is stored and the sidebar counts as shown.
        UserDefaults* userDefaults = nullptr;
        // The user's render presets, offered by the inspector; none: no presets.
        PresetManager* presets = nullptr;
    };

    // What an editor that owns its engines and stores needs from the application.
    struct Environment {
        ProjectManager& projectManager;
        ProjectRecoveryStore recoveryStore;
        UserDefaults& userDefaults;
        EditorAppState* appState = nullptr;
        // Makes the editor's preview; none: the default engine (tests give one whose clock they drive).
        std::function<std::unique_ptr<EnginePreview>()> makePreview;
        std::function<std::shared_ptr<VoiceService>()> voiceService;
        PresetManager* presets = nullptr;
        // The generation settings a project without its own starts from; none: the built-in ones.
        std::function<GenerationSettings()> defaultGenerationSettings;
    };

    // The open project with its recorded take (EditorModel), on the services given.
    EditorViewModel(OpenProject open, std::optional<int64_t> recoveryRevision, Services services,
                    QObject* parent = nullptr);
    // The program's editor: it makes and owns its preview engine, its stores (the draft store given
    // the open project's take) and its export engine.
    EditorViewModel(OpenProject open, std::optional<int64_t> recoveryRevision, Environment environment,
                    QObject* parent = nullptr);
    ~EditorViewModel() override;

    // ---- what each screen is handed ------------------------------------------------------------------
    // The timeline pane's view model, made on first use and kept for the editor's life.
    TimelineViewModel& timelineScreen();
    // The inspector's inputs over this editor (the inspector reads them again when the project changes).
    InspectorInputs inspectorInputs();
    // The export sheet's view model, of the project as it is now.
    std::unique_ptr<ExportSheetViewModel> exportSheet();

    // ---- the editor screen ---------------------------------------------------------------------------
    // Names this editor to the session while the screen is shown; the session never keeps it alive.
    void registerWith(EditorSession& session) const;
    void unregisterFrom(EditorSession& session) const;
    const std::string& projectName() const;
    // The folder that holds the project's package; none without a package.
    std::optional<std::filesystem::path> projectFolder() const;
    bool hasSegments() const;
    void rename(std::string_view proposedName);
    // A segment of `kind` at the playhead as it is now (playback may be running), selected.
    void addSegmentAtPlayhead(TrackType kind);
    void deleteAllSegments();   // cuts and captions stay; one undo step
    void copySegments();
    void pasteSegments();
    void duplicateSegments();
    // Regenerates the camera, cursor and keystroke tracks from the recorded input.
    void regenerateTimeline();
    // Regenerates the tracks named in `types` (the generator panel's choice); `done` gets the outcome.
    void generateTracks(const std::set<TrackType>& types, std::function<void(GenerationOutcome)> done);
    const Timeline& timeline() const { return m_model->project().timeline; }
    // The error shown in the editor, as the model keeps it; none without one.
    const std::optional<std::string>& errorText() const { return m_model->errorMessage(); }

    // ---- the preview pane ----------------------------------------------------------------------------
    // A drag on the canvas is one undo step from its start to its end.
    void beginCanvasEdit();
    void endCanvasEdit();
    void setCurrentTime(double seconds);
    void setSpeed(double speed);
    std::optional<std::size_t> selectedRegionBoxIndex() const;
    void setSelectedRegionBoxIndex(std::optional<std::size_t> index);
    // Whether the open take recorded the pointer's path (false for a Wayland take whose desktop drew
    // the pointer into the frames); read once from the take's metadata.
    bool pointerPathRecorded();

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
    // The editor's new-voice controller, made on first use with a voice service client of its own
    // and kept for the editor's life.
    NewVoiceController* newVoice();
    // The user's render presets; none when the editor was given none.
    PresetManager* presets() const { return m_presets; }
    // The editor's filler-removal controller, made on first use and kept; its run and its
    // "Restore all cuts" reach this editor while it exists.
    FillerRemovalController* fillerRemoval();
    // The editor's voice clean-up, made with the editor; the model drives it on every change of the
    // narration or its render settings (updateVoiceProcessing).
    VoiceProcessingController& voiceProcessing() { return *m_voiceProcessing; }
    // Hands the narration heard (the new voice's file, else the recording) to the voice clean-up;
    // never cleans a new voice. The chosen file goes to the preview's microphone.
    void updateVoiceProcessing(const VorlaneProject& project, bool force);

    // The preview engine this editor owns; none when it was given a preview port instead.
    PreviewEngine* previewEngine() const;
    // What the preview pane shows of that engine; none without one.
    PreviewPaneSource* previewFrames() const;
    void seekPreview(double seconds);   // the engine seeks at once; nothing without a preview
    // The export engine of this editor's project, fixed for the editor's life.
    ExportEngine& exportEngine() { return *m_exportEngine; }
    bool isExporting() const;

    // Prepares the preview (and, for a fresh recording, its automatic zoom); `done` follows.
    void setup(bool autoGenerateKeyframes, std::function<void()> done = {});
    // Plays or pauses the preview engine this editor owns.
    void togglePlayback();
    // Releases the preview: playback stops, readers and sound shut down. The editor is going away.
    void cleanupPreview();

    // Undo and redo, ignored while a save runs.
    void undo();
    void redo();

    // Backspace or Delete: the selected region box, else each selected segment (an undo step
    // each). False when nothing was selected, so the key goes on.
    bool deleteSelection();

    // The zoom mode chosen in the inspector: remembered for new recordings (also when applying it
    // to this project changes nothing), then applied to this project.
    void changeZoomMode(ZoomMode mode);
    // Whether the main window shows its sidebar ("studioSidebarVisible", shown when absent).
    bool showSidebar() const;
    void setShowSidebar(bool show);
    // Settings changed in the generation settings window for the project `projectId`: another
    // project's settings (a window left open across projects) are ignored.
    void updateGenerationSettings(const Uuid& projectId, GenerationSettings settings);

    // ---- what the preview pane's canvas editors are given (see EditorScreenRules) ----------------
    std::optional<ActiveRegionSelection> activeRegion() const;
    // The boxes drawn for the active region; dropped when no region is active.
    void changeActiveRegionBoxes(std::vector<Rect> boxes);
    std::optional<WebcamSettings> editableCameraSettings() const;
    // A camera window drag's value, written as a render-settings edit (its undo grouping and autosave).
    void setCameraWindowSettings(const WebcamSettings& settings);
    double previewSpeed() const;

    // Saves now. A failure is logged and `done` gets the user's message ("Failed to save project:
    // …"); none when it saved.
    void saveProject(std::function<void(std::optional<std::string> error)> done);
    // The export sheet finished a file: logged.
    void noteExportCompleted(const std::filesystem::path& file);

    // Whether "Save project as…" can start: no save runs and the project has a package.
    bool canSaveAs() const;
    // Writes a copy of the project to `destination` and moves the editor onto it. `done` gets the
    // error's description, or none. Edits made while the copy is written stay, marked unsaved.
    void saveProjectAs(std::filesystem::path destination, std::function<void(std::optional<std::string> error)> done);
    // The package a save as writes for the location chosen in the panel: ".vorlane" is added when
    // the name lacks it (any letter case), since the program opens no other name. A name such as
    // "a.b" keeps its dot: "a.b.vorlane".
    static std::filesystem::path copyDestination(std::filesystem::path chosen);
    static constexpr const char* kSidebarVisibleKey = "studioSidebarVisible";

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
    // Tests reach the model itself through this accessor; the screens use what is handed out above.
    friend struct testsupport::EditorModelAccess;
    EditorModel& model() { return *m_model; }
    const EditorModel& model() const { return *m_model; }

    std::optional<bool> m_pointerPathRecorded;
    EditorViewModel(Services& services, QObject* parent);
    EditorPorts portsFor(Services& services);
    void finishSetUp();
    void forward(EditorChange change);

    struct OwnedServices;
    // The engines and stores this editor owns (none when given), and the services its model uses.
    using Parts = std::pair<std::unique_ptr<OwnedServices>, Services>;
    static Parts ownedParts(Environment& environment, const OpenProject& open);
    // `open` by reference: the environment's parts are made from it before it moves into the model.
    EditorViewModel(OpenProject&& open, std::optional<int64_t> recoveryRevision, Parts parts, QObject* parent);

    std::unique_ptr<OwnedServices> m_owned;   // before the model that uses them
    ProjectManager* m_projectManager = nullptr;
    UserDefaults* m_userDefaults = nullptr;
    PresetManager* m_presets = nullptr;
    EditorAppState* m_appState = nullptr;
    QtEditorScheduler* m_scheduler;
    QtEditorExecutor* m_executor;
    std::unique_ptr<ExportEngine> m_exportEngine;
    std::function<std::shared_ptr<VoiceService>()> m_voiceService;
    EditorPreview* m_preview;
    std::function<std::shared_ptr<const WordRecognizing>()> m_wordRecognizer;
    VoiceProcessingController* m_voiceProcessing;   // a child, before the model that drives it
    std::unique_ptr<EditorModel> m_model;
    std::unique_ptr<TimelineViewModel> m_timelineScreen;   // made on first use; goes before the model
    CaptionsController* m_captions = nullptr;   // a child, made on first use
    NewVoiceController* m_newVoice = nullptr;   // a child, made on first use
    FillerRemovalController* m_fillerRemoval = nullptr;   // a child, made on first use
};

}  // namespace vorlane
