#pragma once

#include "ViewModels/EditorDocument.h"   // first (see there)
#include "Project/OpenProject.h"
#include "ViewModels/EditorFillerRemoval.h"
#include "ViewModels/EditorGeneration.h"
#include "ViewModels/EditorNarration.h"
#include "ViewModels/EditorPorts.h"
#include "ViewModels/EditorSaveAs.h"
#include "ViewModels/EditorSaving.h"
#include "ViewModels/EditorSegments.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vorlane {

class WordRecognizing;

// One project open in the editor, in plain C++ over its ports: the document (EditorDocument) and the
// parts that work on it, each a class of its own: the segment commands and the clipboard
// (EditorSegments), saving and the recovery drafts (EditorSaving), save as (EditorSaveAs), generation
// (EditorGeneration), and the narration features (EditorNarration, EditorFillerRemoval). It owns
// them, wires the document's changes to the saving, keeps the playhead, and holds the bindings and
// region boxes the views write. Its commands below hand on to the parts.
//
// Every edit is one step: record the state before it (undo), change the project (the save revision
// goes up, a recovery draft is scheduled 0.5 s later), mark it unsaved (an autosave is scheduled 1 s
// later), and tell the preview what to draw again. Edits through bindings record one undo step per
// burst (a burst ends 0.5 s after its last edit); a drag on the preview canvas records one step per
// drag.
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

    // ---- the parts ----------------------------------------------------------------------------------
    // The project, its selection and undo history, shared by the parts below.
    EditorDocument& document() { return m_document; }
    const EditorDocument& document() const { return m_document; }
    EditorSegments& segments() { return m_segments; }
    EditorSaving& saving() { return m_saving; }
    EditorSaveAs& saveAs() { return m_saveAs; }
    EditorGeneration& generation() { return m_generation; }
    EditorNarration& narration() { return m_narration; }
    EditorFillerRemoval& fillerRemoval() { return m_fillerRemoval; }

    // ---- state ------------------------------------------------------------------------------------
    const VorlaneProject& project() const { return m_document.project(); }
    const std::optional<std::filesystem::path>& projectURL() const { return m_document.projectURL(); }
    // The open project's recorded take; never null (empty without recorded input).
    const std::shared_ptr<const RecordedTake>& recordedTake() const { return m_document.take(); }
    const SegmentSelection& selection() const { return m_document.selection(); }
    std::optional<std::size_t> selectedRegionBoxIndex() const { return m_document.selectedRegionBoxIndex(); }
    bool hasUnsavedChanges() const { return m_document.hasUnsavedChanges(); }
    bool isSaving() const { return m_saving.isSaving(); }
    bool isLoading() const { return m_document.isLoading(); }
    const std::optional<std::string>& errorMessage() const { return m_document.errorMessage(); }
    double currentTime() const { return m_currentTime; }
    bool isPlaying() const { return m_isPlaying; }
    const UndoStack& undoStack() const { return m_document.undoStack(); }
    const ProjectSaveGuard& saveGuard() const { return m_saving.guard(); }
    ProjectSaveGuard& saveGuard() { return m_saving.guard(); }
    // The camera paths of the manual zooms, shared with the preview and export engines.
    const std::shared_ptr<SpringSimulationCache>& springCache() const { return m_document.cameraPaths().cache(); }

    // Called after every change, with what changed.
    std::function<void(EditorChange)> onChange;

    // ---- from the preview and views -----------------------------------------------------------
    void setCurrentTime(double seconds);
    void setSelection(SegmentSelection selection) { m_document.setSelection(std::move(selection)); }
    void setSelectedRegionBoxIndex(std::optional<std::size_t> index) { m_document.setSelectedRegionBoxIndex(index); }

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

    // ---- segments and the clipboard (see EditorSegments) ----------------------------------------------
    void addSegment(TrackType kind, double seconds) { m_segments.addSegment(kind, seconds); }
    void deleteSegment(const Uuid& id, TrackType kind) { m_segments.deleteSegment(id, kind); }
    bool updateSegmentTimeRange(const Uuid& id, double startTime, double endTime) {
        return m_segments.updateSegmentTimeRange(id, startTime, endTime);
    }
    void batchUpdateSegmentTimeRanges(const std::vector<std::tuple<Uuid, double, double>>& items) {
        m_segments.batchUpdateSegmentTimeRanges(items);
    }
    void deleteAllSegments() { m_segments.deleteAllSegments(); }
    std::optional<std::pair<double, double>> segmentTimeRange(const Uuid& id) const { return m_segments.segmentTimeRange(id); }
    bool addCutSegment(double seconds) { return m_segments.addCutSegment(seconds); }
    // Every cut removed (see EditorFillerRemoval).
    void restoreAllCuts() { m_fillerRemoval.restoreAllCuts(); }
    void copySelectedSegments() { m_segments.copySelectedSegments(); }
    // At the playhead.
    void pasteSegments() { m_segments.pasteSegments(m_currentTime); }
    void duplicateSelectedSegments() { m_segments.duplicateSelectedSegments(); }
    const std::vector<CopiedSegment>& clipboard() const { return m_segments.clipboard(); }

    // ---- generation (see EditorGeneration) -------------------------------------------------------------
    void runSmartZoomGeneration(const std::set<TrackType>& types, std::function<void(GenerationOutcome)> done = {}) {
        m_generation.run(types, std::move(done));
    }
    void applyZoomMode(ZoomMode mode, std::function<void(GenerationOutcome)> done = {}) {
        m_generation.applyZoomMode(mode, std::move(done));
    }
    void cancelGeneration() { m_generation.cancel(); }
    std::optional<double> autoZoomProgress() const { return m_generation.progress(); }
    // The springs the camera path cache is filled with: the editor's default, or a segment-based
    // generation's own camera motion.
    const SegmentSpringSimulator::Config& springConfig() const { return m_document.cameraPaths().config(); }
    bool isGenerating() const { return m_generation.isRunning(); }

    // ---- narration and captions (see EditorNarration, EditorFillerRemoval) -------------------------
    std::optional<std::filesystem::path> fillerAnalysisURL() const { return m_narration.narrationURL(); }
    bool changeCaptionTrack(const std::function<void(std::optional<CaptionTrack>&)>& edit) {
        return m_narration.changeCaptionTrack(edit);
    }
    void removeFillerSounds(std::shared_ptr<const WordRecognizing> recognizer, std::function<void(std::string)> done) {
        m_fillerRemoval.run(std::move(recognizer), std::move(done));
    }
    void applyNewVoice(VoiceOver voiceOver) { m_narration.applyNewVoice(std::move(voiceOver)); }
    void setNewVoiceActive(bool active) { m_narration.setNewVoiceActive(active); }

    // ---- playback speed -------------------------------------------------------------------------
    void setSpeed(double speed) { m_segments.setSpeed(speed); }

    // ---- undo ------------------------------------------------------------------------------------
    void saveUndoSnapshot() { m_document.saveUndoSnapshot(); }
    void beginCameraEdit() { m_document.undoGrouping().beginCanvasEdit(); }
    void endCameraEdit() { m_document.undoGrouping().endCanvasEdit(); }
    void undo() { m_document.undo(); }
    void redo() { m_document.redo(); }

    // A handle that tells whether this model still exists (the leave guard holds the open editor
    // through it without keeping it alive).
    std::weak_ptr<EditorModel*> handle() const { return m_self; }

    // ---- camera paths -----------------------------------------------------------------------------
    void notifySegmentChanged();
    void invalidatePreviewCache(double from, double to) { m_document.invalidatePreviewCache(from, to); }

    // ---- saving (see EditorSaving) ------------------------------------------------------------------
    using SaveOutcome = EditorSaveOutcome;
    void rename(std::string_view proposedName) { m_saving.rename(proposedName); }
    void saveProject(std::function<void(SaveOutcome)> done = {}) { m_saving.save(std::move(done)); }
    void writeRecoveryDraft(std::function<void(std::exception_ptr)> done = {}) {
        m_saving.writeRecoveryDraft(std::move(done));
    }

private:
    void previewPlaybackChanged(double currentTime, bool isPlaying);

    EditorPorts m_ports;
    // The parts, each on the document; the document goes last, after every part that holds it.
    EditorDocument m_document;
    EditorSaving m_saving;
    EditorSaveAs m_saveAs;   // after the saving whose guard it holds
    EditorGeneration m_generation;
    EditorNarration m_narration;
    EditorFillerRemoval m_fillerRemoval;
    EditorSegments m_segments;
    double m_currentTime = 0;
    bool m_isPlaying = false;
    // Completions of asynchronous work check it, so that work finishing after the model is gone
    // touches nothing.
    std::shared_ptr<EditorModel*> m_self;
};

}  // namespace vorlane
