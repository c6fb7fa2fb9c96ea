#include "ViewModels/UndoStack.h"

#include <algorithm>

namespace vorlane {

// ---- one list ----------------------------------------------------------------------------------------

UndoStack::History::Older UndoStack::History::olderThan(EditorSnapshot older, const EditorSnapshot& newer) {
    Older out{TimelineDelta::between(older.timeline, newer.timeline), std::nullopt, std::move(older.selection),
              std::nullopt};
    if (!(older.renderSettings == newer.renderSettings)) out.renderSettings = std::move(older.renderSettings);
    if (!(older.voiceOver == newer.voiceOver)) out.voiceOver = std::move(older.voiceOver);
    return out;
}

EditorSnapshot UndoStack::History::rebuild(Older older, const EditorSnapshot& newer) {
    return {older.timeline.rebuild(newer.timeline),
            older.renderSettings ? std::move(*older.renderSettings) : newer.renderSettings,
            std::move(older.selection), older.voiceOver ? std::move(*older.voiceOver) : newer.voiceOver};
}

void UndoStack::History::push(EditorSnapshot snapshot) {
    if (m_newest) m_older.push_back(olderThan(std::move(*m_newest), snapshot));
    m_newest = std::move(snapshot);
}

EditorSnapshot UndoStack::History::pop() {
    EditorSnapshot newest = std::move(*m_newest);
    if (m_older.empty()) {
        m_newest.reset();
    } else {
        m_newest = rebuild(std::move(m_older.back()), newest);
        m_older.pop_back();
    }
    return newest;
}

void UndoStack::History::dropOldest() {
    // The oldest is taken against the one after it, which nothing takes against in turn.
    if (!m_older.empty())
        m_older.pop_front();
    else
        m_newest.reset();
}

void UndoStack::History::clear() {
    m_older.clear();
    m_newest.reset();
}

std::vector<EditorSnapshot> UndoStack::History::snapshots() const {
    std::vector<EditorSnapshot> out;
    if (!m_newest) return out;
    out.reserve(size());
    out.push_back(*m_newest);
    for (auto older = m_older.rbegin(); older != m_older.rend(); ++older) out.push_back(rebuild(*older, out.back()));
    std::reverse(out.begin(), out.end());
    return out;
}

// ---- the stack ---------------------------------------------------------------------------------------

void UndoStack::push(EditorSnapshot snapshot) {
    m_undo.push(std::move(snapshot));
    if (m_undo.size() > kMaxHistory) m_undo.dropOldest();
    m_redo.clear();
    refresh();
}

std::optional<EditorSnapshot> UndoStack::undo(EditorSnapshot current) {
    if (m_undo.empty()) return std::nullopt;
    EditorSnapshot back = m_undo.pop();
    m_redo.push(std::move(current));
    refresh();
    return back;
}

std::optional<EditorSnapshot> UndoStack::redo(EditorSnapshot current) {
    if (m_redo.empty()) return std::nullopt;
    EditorSnapshot forward = m_redo.pop();
    m_undo.push(std::move(current));
    refresh();
    return forward;
}

void UndoStack::refresh() {
    const bool canUndo = !m_undo.empty();
    const bool canRedo = !m_redo.empty();
    const bool changed = canUndo != m_canUndo || canRedo != m_canRedo;
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    if (changed && onAvailabilityChanged) onAvailabilityChanged();
}

}  // namespace vorlane
