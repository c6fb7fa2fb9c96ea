#pragma once

#include "Project/RenderSettings.h"
#include "Project/VoiceOver.h"
#include "Timeline/Timeline.h"
#include "ViewModels/SegmentSelection.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace vorlane {

// What undo restores: the parts of the project an edit can touch, with the selection of the moment.
// Copies share the timeline's unchanged tracks, so a hundred of them cost little more than one.
struct EditorSnapshot {
    Timeline timeline;
    RenderSettings renderSettings;
    SegmentSelection selection;
    std::optional<VoiceOver> voiceOver;
};

// The editor's history of whole snapshots. A push keeps at most 100 and empties the redo list; undo
// and redo move one snapshot between the two lists. Main thread.
class UndoStack {
public:
    static constexpr std::size_t kMaxHistory = 100;

    void push(EditorSnapshot snapshot);
    // The state to go back to (the current state goes to the redo list); none with an empty history.
    std::optional<EditorSnapshot> undo(EditorSnapshot current);
    std::optional<EditorSnapshot> redo(EditorSnapshot current);

    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    std::size_t undoCount() const { return m_undo.size(); }
    std::size_t redoCount() const { return m_redo.size(); }
    const std::deque<EditorSnapshot>& undoSnapshots() const { return m_undo; }

    // Called after every change of either flag.
    std::function<void()> onAvailabilityChanged;

private:
    void refresh();

    std::deque<EditorSnapshot> m_undo;   // oldest first
    std::deque<EditorSnapshot> m_redo;   // oldest first
    bool m_canUndo = false;
    bool m_canRedo = false;
};

}  // namespace vorlane
