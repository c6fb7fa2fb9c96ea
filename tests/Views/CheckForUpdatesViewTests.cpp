#include "App/Studio/UpdateController.h"
#include "Views/MenuBar/CheckForUpdatesView.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

QApplication& updatesApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "views_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

}  // namespace

TEST(CheckForUpdatesView, StaysDisabledInABuildThatCannotCheck) {
    updatesApplication();
    UpdateController controller;
    QMenuBar bar;
    QMenu* help = bar.addMenu("Help");
    auto* item = new CheckForUpdatesView(controller, help);
    help->addAction(item);
    EXPECT_EQ(item->text(), "Check for Updates...");
    EXPECT_FALSE(item->isEnabled());
    item->trigger();   // a disabled action does nothing; nor would the controller
    EXPECT_FALSE(item->isEnabled());
}
