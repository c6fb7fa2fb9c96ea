#include "Views/Editor/EditorInputFilter.h"

#include "ViewModels/Editor/EditorScreenRules.h"
#include "ViewModels/EditorViewModel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextDocument>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace vorlane {

namespace {

bool isTextInput(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// Whether the focused text input has typing of its own to take back with `key` (Undo or Redo).
bool fieldCanTakeBack(QWidget* field, QKeySequence::StandardKey key) {
    const bool undo = key == QKeySequence::Undo;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) field = spin->findChild<QLineEdit*>();
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return !line->isReadOnly() && (undo ? line->isUndoAvailable() : line->isRedoAvailable());
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return !text->isReadOnly() && (undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return !plain->isReadOnly() && (undo ? plain->document()->isUndoAvailable() : plain->document()->isRedoAvailable());
    return false;
}

EditorKeyPress::Key keyOf(int key) {
    switch (key) {
    case Qt::Key_Space: return EditorKeyPress::Key::space;
    case Qt::Key_Backspace: return EditorKeyPress::Key::backspace;
    case Qt::Key_Delete: return EditorKeyPress::Key::forwardDelete;
    default: return EditorKeyPress::Key::other;
    }
}

}  // namespace

EditorInputFilter::EditorInputFilter(QWidget& screen, EditorViewModel& viewModel)
    : QObject(&screen), m_screen(&screen), m_viewModel(viewModel) {
    qApp->installEventFilter(this);
}

EditorInputFilter::~EditorInputFilter() { qApp->removeEventFilter(this); }

bool EditorInputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!m_screen || !m_screen->isVisible()) return false;
    if (blockedWhileSaving(watched, event)) return true;
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType())
        return undoGoesToEditor(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) return handleKey(watched, static_cast<QKeyEvent*>(event));
    return false;
}

bool EditorInputFilter::handleKey(QObject* receiver, QKeyEvent* event) {
    // A key goes first to the focused widget (the active window without one), then up its parents
    // when ignored: judge it once, at its first receiver.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (receiver != first) return false;
    EditorKeyPress press;
    press.key = keyOf(event->key());
    if (press.key == EditorKeyPress::Key::other) return false;
    press.ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    press.saving = m_viewModel.isSaving();
    press.modalOpen = QApplication::activeModalWidget() != nullptr;
    press.textInputFocused = isTextInput(QApplication::focusWidget());
    switch (editorKeyAction(press)) {
    case EditorKeyAction::togglePlayback: m_viewModel.togglePlayback(); return true;
    case EditorKeyAction::deleteSelection:
        if (m_viewModel.deleteSelection()) return true;
        break;
    case EditorKeyAction::passOn: break;
    }
    return false;
}

bool EditorInputFilter::undoGoesToEditor(QWidget* receiver, QKeyEvent* event) const {
    const QKeySequence::StandardKey key = event->matches(QKeySequence::Undo)   ? QKeySequence::Undo
                                          : event->matches(QKeySequence::Redo) ? QKeySequence::Redo
                                                                               : QKeySequence::UnknownKey;
    if (key == QKeySequence::UnknownKey || receiver != QApplication::focusWidget() || !isTextInput(receiver)) return false;
    if (receiver->window() != m_screen->window()) return false;   // a dialog's own fields keep their keys
    // A text field takes Undo and Redo for its own typing even with none to take back; the
    // editor's shortcut goes on to the window's Undo and Redo then.
    return !fieldCanTakeBack(receiver, key);
}

bool EditorInputFilter::blockedWhileSaving(QObject* watched, QEvent* event) const {
    if (!m_viewModel.isSaving()) return false;
    if (watched->isWindowType()) return pointerBlockedAtWindow(static_cast<QWindow*>(watched), event);
    if (!watched->isWidgetType()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (isTextInput(static_cast<QWidget*>(watched))) return false;   // typing goes on
        break;
    case QEvent::Shortcut:   // Ctrl+S and the like, sent to the action or button itself
        break;
    default:
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    return widget == m_screen || m_screen->isAncestorOf(widget);
}


// A press reaches the screen's window before any widget, and the application hands the focus to the
// widget under it before that widget's filters run: a click that is to do nothing must stop at the
// window, or it would take the focus from the field the user is typing in.
bool EditorInputFilter::pointerBlockedAtWindow(QWindow* window, QEvent* event) const {
    QPointF position;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        position = static_cast<QMouseEvent*>(event)->position();
        break;
    case QEvent::Wheel: position = static_cast<QWheelEvent*>(event)->position(); break;
    default: return false;
    }
    QWidget* top = m_screen->window();
    if (top->windowHandle() != window) return false;
    QWidget* target = top->childAt(position.toPoint());
    return target && (target == m_screen || m_screen->isAncestorOf(target));
}

}  // namespace vorlane
