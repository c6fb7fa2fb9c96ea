#include "../ViewModels/EditorFakes.h"
#include "ViewModels/EditorSession.h"
#include "Views/EditorWindowProtection.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "views_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* const application =
        qobject_cast<QApplication*>(QCoreApplication::instance()) ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                                                  : new QApplication(argc, argv);
    return *application;
}

struct CountingDialogs : LeaveDialogs {
    int pleaseWait = 0;
    void showPleaseWait(const std::string&) override { ++pleaseWait; }
    bool askToLeaveAfterFailedSave(const std::string&, bool) override { return false; }
};

}  // namespace

// The main window's close button over unsaved edits: the window stays, the edits are saved, and the
// window then closes by itself. With an export running it stays open after "Please wait".
TEST(EditorWindowProtection, CloseSavesFirstAndRefusesWhileBusy) {
    app();
    EditorHarness editor;
    CountingDialogs dialogs;
    std::optional<std::string> blocked;
    EditorSession session(EditorSession::Services{&editor.scheduler, &dialogs, [&] { return blocked; }});
    session.setEditor(*editor);
    QWidget window;
    window.show();
    EditorWindowProtection protection(window, session);

    editor->setSpeed(1.5);
    EXPECT_FALSE(window.close()) << "held back while the edits are saved";
    EXPECT_EQ(editor.projects.saves.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000)) << "and then closed by itself";

    window.show();
    blocked = "An export is in progress. Finish or cancel it before leaving.";
    EXPECT_FALSE(window.close());
    EXPECT_EQ(dialogs.pleaseWait, 1);
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());

    blocked.reset();
    EXPECT_TRUE(window.close()) << "nothing unsaved, nothing busy: the close goes through";
}
