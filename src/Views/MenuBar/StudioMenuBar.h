#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what this pulls in; it needs nothing from it
#include "App/Studio/MenuCommands.h"
#endif

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace vorlane {

class UpdateController;

// The studio window's menu bar, built from MenuCommands: titles with "&" doubled, the chords shown
// and bound as Qt key sequences, enablement and the Start/Stop title following setState(). Copy and
// Paste act on a focused text field first and otherwise hand the command on; Cut and Select All act
// on a focused text field only. Everything else is handed on to `perform`. Main thread.
class StudioMenuBar : public QObject {
    Q_OBJECT

public:
    using Perform = std::function<void(MenuCommand)>;

    // Fills `bar` (which must outlive this object); `updateController` backs Check for Updates....
    StudioMenuBar(QMenuBar& bar, UpdateController& updateController, Perform perform, QObject* parent = nullptr);

    void setState(const MenuState& state);
    const MenuState& state() const { return m_state; }
    // Reads every title again (the language changed).
    void retitle();

    QAction* action(MenuCommand command) const;
    QMenu* menu(MenuName name) const;

    // Copy, Paste, Cut or Select All on the focused text field (a line edit, a text edit, a spin
    // box's field); false when none has the focus or the command is another.
    static bool sendToFocusedText(MenuCommand command);

private:
    void trigger(MenuCommand command);
    void refresh(MenuCommand command);

    QPointer<QMenuBar> m_bar;
    Perform m_perform;
    MenuState m_state;
    std::map<MenuCommand, QAction*> m_actions;
    std::map<MenuName, QMenu*> m_menus;
};

}  // namespace vorlane
