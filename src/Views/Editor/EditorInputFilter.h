#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWindow;
class QWidget;

namespace vorlane {

class EditorViewModel;

// The editor's application-wide input filter, installed while its screen exists:
//  - the keyboard shortcuts that work without a focused control: Space plays or pauses (not with
//    Ctrl), Backspace and Delete remove the selected region box, else each selected segment. Keys
//    pass on while a save runs, while a modal dialog is up, into a text or number field, and
//    when nothing is selected;
//  - Undo and Redo (Ctrl+Z, Ctrl+Shift+Z) pressed in one of the screen's text fields with no typing
//    of its own to take back reach the editor's Undo and Redo, wherever the focus was put (a
//    closing dialog hands it to the first field of the window);
//  - while a save runs, the screen takes no clicks, wheel turns or keys, except typing into the
//    focused text field: an autosave neither takes the focus from the title field nor drops what is
//    typed (which is why the screen is filtered, not disabled). Dialogs and sheets are not filtered.
// It acts only while its screen is visible. Main thread.
class EditorInputFilter : public QObject {
    Q_OBJECT

public:
    EditorInputFilter(QWidget& screen, EditorViewModel& viewModel);
    ~EditorInputFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QObject* receiver, QKeyEvent* event);
    bool undoGoesToEditor(QWidget* receiver, QKeyEvent* event) const;
    bool blockedWhileSaving(QObject* watched, QEvent* event) const;
    bool pointerBlockedAtWindow(QWindow* window, QEvent* event) const;

    QPointer<QWidget> m_screen;
    EditorViewModel& m_viewModel;
};

}  // namespace vorlane
