#pragma once

#include "Project/Managers/ProjectRecoveryStore.h"   // first: moc parses the standard headers after it
#include "Project/OpenProject.h"
#include "Project/VorlaneProject.h"
#include "ViewModels/EditorCameraPaths.h"
#include "ViewModels/EditorPorts.h"
#include "ViewModels/EditorUndoGrouping.h"
#include "ViewModels/SegmentSelection.h"
#include "ViewModels/UndoStack.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorlane {

// What changed in the editor, in the order views need to hear it.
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

// The open project as the editor's parts share it: the project with its package and recorded take,
// the selection, the undo history and the camera paths that follow the camera track, and the
// editor's status (unsaved, loading, the error shown). Every part changes the project through
// change(), which is one change of the project: the `edited` hook runs (the save revision goes up, a
// recovery draft is scheduled) and views hear of it. markUnsaved() runs the `markedUnsaved` hook
// (draft and autosave scheduled). While a generation runs, edits are blocked: the parts refuse them.
//
// Main thread only.
class EditorDocument {
public:
    // Throws invalid_argument without a recorded take (an open project always has one).
    EditorDocument(OpenProject open, EditorPorts& ports);
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    // What the saving part does on each change of the project and when it becomes unsaved.
    std::function<void()> edited;
    std::function<void()> markedUnsaved;
    // Called after every change, with what changed.
    std::function<void(EditorChange)> onChange;

    // ---- the project ----------------------------------------------------------------------------------
    const VorlaneProject& project() const { return m_project; }
    const std::optional<std::filesystem::path>& projectURL() const { return m_projectURL; }
    void setProjectURL(std::filesystem::path packageURL) { m_projectURL = std::move(packageURL); }
    // Never null (empty without recorded input).
    const std::shared_ptr<const RecordedTake>& take() const { return m_take; }
    // One change of the project.
    template <class Change> void change(Change&& edit) {
        edit(m_project);
        if (edited) edited();
        notify(EditorChange::project);
    }

    // ---- status -------------------------------------------------------------------------------------
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    void markUnsaved();
    // The file holds every edit: the flag clears (heard only when it was set).
    void markSaved();
    bool isLoading() const { return m_isLoading; }
    void setLoading(bool loading);   // always heard
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> message);   // heard when it differs
    bool editsBlocked() const { return m_editsBlocked; }
    void setEditsBlocked(bool blocked) { m_editsBlocked = blocked; }
    void notify(EditorChange change) const;

    // ---- selection ------------------------------------------------------------------------------------
    const SegmentSelection& selection() const { return m_selection; }
    // A new single segment (or none) drops the selected region box.
    void setSelection(SegmentSelection selection);
    std::optional<std::size_t> selectedRegionBoxIndex() const { return m_selectedRegionBox; }
    void setSelectedRegionBoxIndex(std::optional<std::size_t> index);

    // ---- undo -----------------------------------------------------------------------------------------
    const UndoStack& undoStack() const { return m_undoStack; }
    EditorUndoGrouping& undoGrouping() { return m_undoGrouping; }
    const EditorUndoGrouping& undoGrouping() const { return m_undoGrouping; }
    EditorSnapshot currentSnapshot() const;
    void saveUndoSnapshot();
    // An edit made through its own command: an open burst ends, then its step is recorded.
    void beginStep();
    // Refused while edits are blocked; an open burst or drag ends first.
    void undo();
    void redo();

    // ---- the preview and the camera paths ------------------------------------------------------------------
    EditorCameraPaths& cameraPaths() { return m_cameraPaths; }
    const EditorCameraPaths& cameraPaths() const { return m_cameraPaths; }
    void refreshPreviewForTimeline();
    // A local change: the preview's frames between the two source times go (from a frame earlier).
    void invalidatePreviewCache(double from, double to);
    // The camera paths follow the camera track (refilled only when it changed).
    void followCameraTrack() { m_cameraPaths.follow(m_project.timeline); }
    // Hands the narration to the voice clean-up, when the editor has one.
    void updateVoiceProcessing(bool force);

private:
    void applySnapshot(EditorSnapshot snapshot);

    EditorPorts& m_ports;
    VorlaneProject m_project;
    std::optional<std::filesystem::path> m_projectURL;
    std::shared_ptr<const RecordedTake> m_take;
    SegmentSelection m_selection;
    std::optional<std::size_t> m_selectedRegionBox;
    bool m_hasUnsavedChanges = false;
    bool m_isLoading = false;
    bool m_editsBlocked = false;
    std::optional<std::string> m_errorMessage;
    UndoStack m_undoStack;
    EditorUndoGrouping m_undoGrouping;   // records its steps into the stack above
    EditorCameraPaths m_cameraPaths;     // the editor's default springs until a generation gives its own
};

}  // namespace vorlane
