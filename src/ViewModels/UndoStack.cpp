#include "ViewModels/UndoStack.h"

namespace vorlane {

void UndoStack::push(EditorSnapshot snapshot) {
    m_undo.push_back(std::move(snapshot));
    if (m_undo.size() > kMaxHistory) m_undo.pop_front();
    m_redo.clear();
    refresh();
}

std::optional<EditorSnapshot> UndoStack::undo(EditorSnapshot current) {
    if (m_undo.empty()) return std::nullopt;
    EditorSnapshot back = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(std::move(current));
    refresh();
    return back;
}

std::optional<EditorSnapshot> UndoStack::redo(EditorSnapshot current) {
    if (m_redo.empty()) return std::nullopt;
    EditorSnapshot forward = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(std::move(current));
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
