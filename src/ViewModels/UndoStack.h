#pragma once

#include "Project/RenderSettings.h"
#include "Project/VoiceOver.h"
#include "Timeline/Timeline.h"
#include "Timeline/TimelineDelta.h"
#include "ViewModels/SegmentSelection.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace vorlane {

// What undo restores: the parts of the project an edit can touch, with the selection of the moment.
// Copies share the timeline's unchanged tracks.
struct EditorSnapshot {
    Timeline timeline;
    RenderSettings renderSettings;
    SegmentSelection selection;
    std::optional<VoiceOver> voiceOver;
};

// The editor's history of whole snapshots. A push keeps at most 100 and empties the redo list; undo
// and redo move one snapshot between the two lists. Main thread.
//
// Each list holds its newest snapshot whole and every older one as what it holds beyond the next newer
// one (the segments of a changed track that differ, a setting or voice-over only when it changed), so
// a hundred steps that each move one segment cost about one track more than the open project. Taking
// a snapshot off a list rebuilds the one below it, copying only the tracks that differ.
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
    // Each list rebuilt whole, oldest first (the last is the next undo or redo); copies every
    // changed track, so not for every edit.
    std::vector<EditorSnapshot> undoSnapshots() const { return m_undo.snapshots(); }
    std::vector<EditorSnapshot> redoSnapshots() const { return m_redo.snapshots(); }

    // Called after every change of either flag.
    std::function<void()> onAvailabilityChanged;

private:
    // One list, newest last.
    class History {
    public:
        void push(EditorSnapshot snapshot);
        EditorSnapshot pop();   // the newest; the list must not be empty
        void dropOldest();
        void clear();
        std::size_t size() const { return m_older.size() + (m_newest ? 1 : 0); }
        bool empty() const { return !m_newest; }
        std::vector<EditorSnapshot> snapshots() const;

    private:
        // A snapshot as what it holds beyond the next newer one.
        struct Older {
            TimelineDelta timeline;
            std::optional<RenderSettings> renderSettings;        // none: the newer one's
            SegmentSelection selection;
            std::optional<std::optional<VoiceOver>> voiceOver;   // none: the newer one's
        };
        static Older olderThan(EditorSnapshot older, const EditorSnapshot& newer);
        static EditorSnapshot rebuild(Older older, const EditorSnapshot& newer);

        std::deque<Older> m_older;   // oldest first; the last one is taken against m_newest
        std::optional<EditorSnapshot> m_newest;
    };

    void refresh();

    History m_undo;
    History m_redo;
    bool m_canUndo = false;
    bool m_canRedo = false;
};

}  // namespace vorlane
