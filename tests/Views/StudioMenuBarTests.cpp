#include "App/Studio/UpdateController.h"
#include "Views/MenuBar/StudioMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

struct MenuHarness {
    QApplication& app = testsupport::widgetApplication();   // before the first widget
    QMainWindow window;
    UpdateController updates;
    std::vector<MenuCommand> performed;
    std::unique_ptr<StudioMenuBar> bar;
    MenuHarness() {
        bar = std::make_unique<StudioMenuBar>(*window.menuBar(), updates, [this](MenuCommand c) { performed.push_back(c); });
        window.show();
    }
};

}  // namespace

// The QMenuBar as built: menus, texts with "&" doubled, chords bound as key sequences, and the
// state's enablement and Start/Stop title.
TEST(StudioMenuBar, BuildsTheMenusFromTheModel) {
    MenuHarness h;
    const auto menus = h.window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("File"));
    QAction* toggle = h.bar->action(MenuCommand::toggleRecording);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_2));
    EXPECT_EQ(toggle->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+2"));
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(h.bar->action(MenuCommand::saveProjectAs)->isEnabled());
    EXPECT_FALSE(h.bar->action(MenuCommand::checkForUpdates)->isEnabled());
    EXPECT_EQ(h.bar->action(MenuCommand::openVideo)->text(), QStringLiteral("Open Video..."));

    MenuState take;
    take.isRecording = true;
    take.hasProject = true;
    h.bar->setState(take);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->text(), QStringLiteral("Stop Recording"));
    EXPECT_TRUE(h.bar->action(MenuCommand::saveProjectAs)->isEnabled());

    h.bar->action(MenuCommand::quit)->trigger();
    toggle->trigger();
    EXPECT_EQ(h.performed, (std::vector<MenuCommand>{MenuCommand::quit, MenuCommand::toggleRecording}));
}

// Copy and Paste go to a focused text field first and are handed on only without one; Cut and Select
// All never leave the text field.
TEST(StudioMenuBar, ClipboardCommandsPreferTheFocusedTextField) {
    MenuHarness h;
    auto* field = new QLineEdit(QStringLiteral("hello"));
    h.window.setCentralWidget(field);
    h.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 1000));

    h.bar->action(MenuCommand::selectAll)->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));
    h.bar->action(MenuCommand::copy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    h.bar->action(MenuCommand::cut)->trigger();
    EXPECT_EQ(field->text(), QString());
    h.bar->action(MenuCommand::paste)->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    EXPECT_TRUE(h.performed.empty());

    field->clearFocus();
    h.window.setFocus();
    h.bar->action(MenuCommand::copy)->trigger();
    h.bar->action(MenuCommand::paste)->trigger();
    h.bar->action(MenuCommand::cut)->trigger();
    h.bar->action(MenuCommand::selectAll)->trigger();
    EXPECT_EQ(h.performed, (std::vector<MenuCommand>{MenuCommand::copy, MenuCommand::paste}));
}
