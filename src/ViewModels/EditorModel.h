#pragma once

#include "Project/Managers/ProjectRecoveryStore.h"
#include "Project/VorlaneProject.h"
#include "Project/OpenProject.h"
#include "Render/SpringSimulationCache.h"
#include "ViewModels/EditorCameraPaths.h"
#include "ViewModels/EditorClipboard.h"
#include "ViewModels/EditorPorts.h"
#include "ViewModels/EditorUndoGrouping.h"
#include "ViewModels/SegmentSelection.h"
#include "ViewModels/UndoStack.h"

#include "Generators/SegmentCamera/SegmentSpringConfig.h"
#include "Generators/SegmentCamera/SegmentSpringSimulator.h"

#include <exception>
#include <functional>
#include <set>
#include <stop_token>
#include <variant>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vorlane {

class WordRecognizing;

// How a generation ended.
enum class GenerationOutcome { completed, skipped, cancelled, failed, refused };

// What changed in the editor model, in the order views need to hear it.
enum class EditorChange {
    project,              // the document (timeline, settings, name, …)
    selection,
    selectedRegionBox,
    unsavedChanges,
    saving,
    loading,
    errorMessage,
    undoAvailability,
    generationProgress,   // autoZoomProgress
    playback,             // playhead or play state
};

// The state of one project open in the editor, in plain C++ over its ports. Every edit is one step:
// record the state before it (undo), change the project (the save revision goes up, a recovery draft
// is scheduled 0.5 s later), mark it unsaved (an autosave is scheduled 1 s later), and tell the preview
// what to draw again. Edits through bindings record one undo step per burst (a burst ends 0.5 s after
// its last edit); a drag on the preview canvas records one step per drag.
//
// Times and values from views are checked: a non-finite time, trim or speed is refused with no undo
// step and no change, so one NaN from drag maths can never make the project unsaveable. The camera
// path cache shared with the preview and export follows every change of the camera track.
//
// Main thread only.
class EditorModel {
public:
    // `recoveryRevision` is given when the editor opens on a restored recovery draft. The open
    // project's recorded take goes to the preview, generation, the zoom modes and (recordedTake())
    // the export; nothing here reads the event streams again.
    EditorModel(OpenProject open, std::optional<int64_t> recoveryRevision, EditorPorts ports);
    ~EditorModel();
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // Shows the project in the preview; for a fresh recording (`autoGenerateKeyframes` and no camera
    // or keystroke segments) generates the zoom of the user's mode and saves when that changed the
    // project. `done` follows at the end.
    void setup(bool autoGenerateKeyframes, std::function<void()> done = {});

    // ---- state ------------------------------------------------------------------------------------
    const VorlaneProject& project() const { return m_project; }
    const std::optional<std::filesystem::path>& projectURL() const { return m_projectURL; }
    // The open project's recorded take; never null (empty without recorded input).
    const std::shared_ptr<const RecordedTake>& recordedTake() const { return m_take; }
    const SegmentSelection& selection() const { return m_selection; }
    std::optional<std::size_t> selectedRegionBoxIndex() const { return m_selectedRegionBox; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    bool isSaving() const { return m_isSaving; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    double currentTime() const { return m_currentTime; }
    bool isPlaying() const { return m_isPlaying; }
    const UndoStack& undoStack() const { return m_undoStack; }
    const ProjectSaveGuard& saveGuard() const { return m_saveGuard; }
    ProjectSaveGuard& saveGuard() { return m_saveGuard; }
    // The camera paths of the manual zooms, shared with the preview and export engines.
    const std::shared_ptr<SpringSimulationCache>& springCache() const { return m_cameraPaths.cache(); }

    // Called after every change, with what changed.
    std::function<void(EditorChange)> onChange;

    // ---- from the preview and views -----------------------------------------------------------
    void previewPlaybackChanged(double currentTime, bool isPlaying);
    void setCurrentTime(double seconds);
    void setSelection(SegmentSelection selection);
    void setSelectedRegionBoxIndex(std::optional<std::size_t> index);
    void clearErrorMessage();

    // ---- bindings (views write whole values; equal values do nothing where noted) -------------
    void setTimeline(Timeline timeline);                 // equal: nothing; burst rule
    void setRenderSettings(RenderSettings settings);     // equal: nothing; drag rule in a drag, else burst
    void setTrimStart(double seconds);                   // burst rule; non-finite refused
    void setTrimEnd(std::optional<double> seconds);      // burst rule; non-finite refused
    void setTrimRange(double start, std::optional<double> end);

    // ---- selection and boxes --------------------------------------------------------------------
    void selectSegment(const Uuid& id, TrackType type);
    void toggleSegmentSelection(const Uuid& id, TrackType type);
    void updateRegionBoxes(std::vector<Rect> boxes, const Uuid& segmentID, TrackType kind);
    bool deleteSelectedRegionBox();

    // ---- segments -------------------------------------------------------------------------------
    void addSegment(TrackType kind, double seconds);
    void deleteSegment(const Uuid& id, TrackType kind);
    bool updateSegmentTimeRange(const Uuid& id, double startTime, double endTime);
    void batchUpdateSegmentTimeRanges(const std::vector<std::tuple<Uuid, double, double>>& items);
    void deleteAllSegments();
    std::optional<std::pair<double, double>> segmentTimeRange(const Uuid& id) const;
    // A manual cut of up to 2 s at `seconds`, merged into the cut track; false when shorter than
    // 0.05 s. Records one undo step; the caller marks and refreshes.
    bool addCutSegment(double seconds);
    // Removes every cut, detected and manual, keeping the (empty) track: one undo step, selected
    // cuts deselected, marked unsaved, the preview refreshed. Nothing without a cut.
    void restoreAllCuts();

    // ---- clipboard ----------------------------------------------------------------------------------
    // Copies the selection, visited in track order and then by start time, so results are stable.
    void copySelectedSegments();
    // Inserts copies at the playhead (one undo step whenever the clipboard holds something).
    void pasteSegments();
    // Inserts a copy of each selected segment right after it (one undo step).
    void duplicateSelectedSegments();
    const std::vector<CopiedSegment>& clipboard() const { return m_clipboard.entries(); }

    // ---- generation ---------------------------------------------------------------------------------
    // Regenerates the camera, cursor and keystroke tracks named in `types` from the recorded input.
    // The recorded input is read and the frames analysed off the main thread; progress runs 0…0.9.
    // While it runs, every edit of the project is refused (the result would overwrite it, and undoing
    // the generation would revert it too), and a second generation is refused.
    void runSmartZoomGeneration(const std::set<TrackType>& types, std::function<void(GenerationOutcome)> done = {});
    // Rebuilds only the camera track for a zoom mode (off: an empty track). One undo step.
    void applyZoomMode(ZoomMode mode, std::function<void(GenerationOutcome)> done = {});
    void cancelGeneration();
    std::optional<double> autoZoomProgress() const { return m_autoZoomProgress; }
    // The springs the camera path cache is filled with: the editor's default, or a segment-based
    // generation's own camera motion.
    const SegmentSpringSimulator::Config& springConfig() const { return m_cameraPaths.config(); }
    bool isGenerating() const { return m_autoZoomProgress.has_value(); }

    // ---- narration and captions ------------------------------------------------------------------
    // The narration the audio features work on: the cleaned-up microphone file when the project's
    // voice clean-up is on and a valid processed file is in the cache, else the recorded
    // microphone file; none without a microphone recording. Never starts processing.
    std::optional<std::filesystem::path> fillerAnalysisURL() const;
    // One undoable edit of the caption track: `edit` gets the project's caption track (none when
    // it has none) and may change, replace or remove it. Refused (false, nothing recorded) while a
    // generation runs, like every other edit.
    bool changeCaptionTrack(const std::function<void(std::optional<CaptionTrack>&)>& edit);
    // Cuts the narration's filler sounds and shortens its long pauses inside the trim window: the
    // words are recognised and the audio measured off the main thread; the plan then replaces the
    // detected cuts of the cut track (manual cuts stay) as one undo step, read against the project
    // as it is when the work is done. `done` always gets the line for the user, on the main
    // thread (an empty line when the model went meanwhile). The recogniser may throw or give none:
    // then only long pauses are cut.
    void removeFillerSounds(std::shared_ptr<const WordRecognizing> recognizer, std::function<void(std::string)> done);
    // Stores a freshly made voice-over in place of any earlier one, as one undo step, and hands the
    // narration now heard to the voice clean-up and the preview.
    void applyNewVoice(VoiceOver voiceOver);
    // Switches between the recorded narration (false) and the new voice (true): one undo step;
    // nothing without a voice-over or when it already is so.
    void setNewVoiceActive(bool active);

    // ---- playback speed -------------------------------------------------------------------------
    void setSpeed(double speed);

    // ---- undo ------------------------------------------------------------------------------------
    EditorSnapshot currentSnapshot() const;
    void saveUndoSnapshot();
    void beginCameraEdit();
    void endCameraEdit();
    void undo();
    void redo();
    bool isInBindingEdit() const { return m_undoGrouping.isInBindingEdit(); }

    // A handle that tells whether this model still exists (the leave guard holds the open editor
    // through it without keeping it alive).
    std::weak_ptr<EditorModel*> handle() const { return m_self; }

    // ---- camera paths -----------------------------------------------------------------------------
    void notifySegmentChanged();
    void populateSpringCacheIfNeeded();
    void invalidatePreviewCache(double from, double to);

    // ---- saving -----------------------------------------------------------------------------------
    struct SaveOutcome {
        bool complete = false;            // the file holds every edit made so far
        std::exception_ptr error;         // the save failed (nothing else is set then)
        std::exception_ptr draftError;    // saved, but the stale recovery draft could not be removed
    };
    void rename(std::string_view proposedName);
    // Saves now; `done` gets the outcome. A save while one runs fails at once with alreadySaving.
    void saveProject(std::function<void(SaveOutcome)> done = {});
    void scheduleAutosave();
    void scheduleRecovery();
    // Writes a draft now; `done` gets the error, if any (no package: file-not-found).
    void writeRecoveryDraft(std::function<void(std::exception_ptr)> done = {});

    // ---- save as: the editor screen's copy into a new package -------------------------------------
    // The copy holds `isSaving` for its whole run, so that no autosave writes and undo waits.
    void setSaving(bool saving);
    // Holds the save guard while the copy is written; throws alreadySaving while another save holds
    // it. Returns the save revision at the start.
    int64_t beginCopy();
    void endCopy() { m_saveTicket.reset(); }
    // Moves the session onto the copy written at `packageURL`: the location first, then three edits
    // of the project (its id, its name, its media locations), then the application is told.
    void moveToCopy(const std::filesystem::path& packageURL, const Uuid& id, const std::string& name);
    // Ends a save as: the project stays unsaved when edits came in during the copy (a draft and an
    // autosave of the copy are scheduled); otherwise it is saved. The source project's draft is then
    // discarded (throws when that fails) and, without edits, the copy's pending draft is cancelled.
    void finishCopy(bool editedDuringCopy, const Uuid& sourceProjectId);

    // ---- generation settings ----------------------------------------------------------------------
    // The project's own generation settings, changed in the settings window: one change of the
    // project, no undo step, marked unsaved.
    void setGenerationSettings(GenerationSettings settings);

private:
    // The edit step's pieces.
    template <class Change> void changeProject(Change&& change);
    void projectChanged();
    void markUnsaved();
    void applySnapshot(EditorSnapshot snapshot);
    void refreshPreviewForTimeline();
    void notify(EditorChange change) const;
    void setErrorMessage(std::optional<std::string> message);

    // Camera paths.
    void refillSpringCacheIfCameraChanged() { m_cameraPaths.follow(m_project.timeline); }

    // Clipboard: `edited` (the timeline with the copies) becomes the project's, `inserted` selected.
    void finishInsertion(Timeline edited, const SegmentSelection& inserted);

    // Generation.
    void setGenerationProgress(std::optional<double> progress);
    void writeGeneratedTracks(std::optional<CameraTrack> camera, std::optional<CursorTrackV2> cursor,
                              std::optional<KeystrokeTrackV2> keystroke);
    bool editsBlocked() const { return isGenerating(); }

    VorlaneProject m_project;
    std::optional<std::filesystem::path> m_projectURL;
    std::shared_ptr<const RecordedTake> m_take;
    EditorPorts m_ports;
    EditorUndoGrouping m_undoGrouping;   // after the ports whose scheduler it uses
    double m_currentTime = 0;
    bool m_isPlaying = false;
    SegmentSelection m_selection;
    std::optional<std::size_t> m_selectedRegionBox;
    bool m_isLoading = false;
    std::optional<std::string> m_errorMessage;
    bool m_hasUnsavedChanges = false;
    bool m_isSaving = false;
    ProjectSaveGuard m_saveGuard;
    // The running save's hold on the guard; kept here (not in the save's completion, which may outlive
    // the model) and declared after the guard so that it goes first.
    std::optional<ProjectSaveGuard::Ticket> m_saveTicket;
    UndoStack m_undoStack;
    EditorCameraPaths m_cameraPaths;   // the editor's default springs until a generation gives its own

    EditorClipboard m_clipboard;
    std::optional<double> m_autoZoomProgress;
    std::stop_source m_generationStop;


    EditorScheduler::Token m_recoveryTask = 0;
    EditorScheduler::Token m_autosaveTask = 0;
    // Completions of asynchronous work check it, so that work finishing after the model is gone
    // touches nothing.
    std::shared_ptr<EditorModel*> m_self;
};

// One change of the project: the save revision goes up and a recovery draft is scheduled.
template <class Change> void EditorModel::changeProject(Change&& change) {
    change(m_project);
    projectChanged();
}

}  // namespace vorlane
