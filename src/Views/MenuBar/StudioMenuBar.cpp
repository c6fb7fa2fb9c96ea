#include "Views/MenuBar/StudioMenuBar.h"

#include "App/Studio/UpdateController.h"
#include "Views/MenuBar/CheckForUpdatesView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vorlane {

namespace {

QString text(const std::string& title) { return QString::fromStdString(MenuCommands::actionText(title)); }

template <class Field> bool sendTo(Field* field, MenuCommand command) {
    switch (command) {
    case MenuCommand::copy: field->copy(); return true;
    case MenuCommand::paste: field->paste(); return true;
    case MenuCommand::cut: field->cut(); return true;
    case MenuCommand::selectAll: field->selectAll(); return true;
    default: return false;
    }
}

}  // namespace

StudioMenuBar::StudioMenuBar(QMenuBar& bar, UpdateController& updateController, Perform perform, QObject* parent)
    : QObject(parent), m_bar(&bar), m_perform(std::move(perform)) {
    for (const MenuLayout& layout : MenuCommands::layout()) {
        QMenu* menu = bar.addMenu(text(MenuCommands::menuTitle(layout.menu)));
        m_menus[layout.menu] = menu;
        for (const MenuLine& line : layout.lines) {
            if (!line.command) {
                menu->addSeparator();
                continue;
            }
            const MenuCommand command = *line.command;
            QAction* action = nullptr;
            if (command == MenuCommand::checkForUpdates) {
                action = new CheckForUpdatesView(updateController, menu);
            } else {
                action = new QAction(menu);
                connect(action, &QAction::triggered, this, [this, command] { trigger(command); });
            }
            const std::string_view chord = MenuCommands::shortcut(command);
            if (!chord.empty()) action->setShortcut(QKeySequence(QString::fromLatin1(chord.data(), static_cast<qsizetype>(chord.size()))));
            if (command == MenuCommand::settings) action->setMenuRole(QAction::NoRole);
            if (command == MenuCommand::quit) action->setMenuRole(QAction::NoRole);
            menu->addAction(action);
            m_actions[command] = action;
        }
    }
    retitle();
}

void StudioMenuBar::setState(const MenuState& state) {
    m_state = state;
    for (const auto& [command, action] : m_actions) refresh(command);
}

void StudioMenuBar::retitle() {
    for (const auto& [name, menu] : m_menus) menu->setTitle(text(MenuCommands::menuTitle(name)));
    for (const auto& [command, action] : m_actions) refresh(command);
}

void StudioMenuBar::refresh(MenuCommand command) {
    QAction* action = m_actions.at(command);
    if (command == MenuCommand::checkForUpdates) {
        action->setText(text(MenuCommands::title(command, m_state)));
        return;   // the view follows its controller itself
    }
    action->setText(text(MenuCommands::title(command, m_state)));
    action->setEnabled(MenuCommands::isEnabled(command, m_state));
}

QAction* StudioMenuBar::action(MenuCommand command) const {
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

QMenu* StudioMenuBar::menu(MenuName name) const { return m_menus.at(name); }

bool StudioMenuBar::sendToFocusedText(MenuCommand command) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
        if (auto* field = spin->findChild<QLineEdit*>()) return sendTo(field, command);
    }
    if (auto* field = qobject_cast<QLineEdit*>(focus)) return sendTo(field, command);
    if (auto* field = qobject_cast<QTextEdit*>(focus)) return sendTo(field, command);
    if (auto* field = qobject_cast<QPlainTextEdit*>(focus)) return sendTo(field, command);
    return false;
}

void StudioMenuBar::trigger(MenuCommand command) {
    switch (command) {
    case MenuCommand::copy:
    case MenuCommand::paste:
        if (!sendToFocusedText(command) && m_perform) m_perform(command);
        return;
    case MenuCommand::cut:
    case MenuCommand::selectAll: sendToFocusedText(command); return;
    default:
        if (m_perform) m_perform(command);
        return;
    }
}

}  // namespace vorlane
