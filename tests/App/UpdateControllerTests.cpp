#include "App/Studio/UpdateController.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vorlane;

TEST(UpdateController, ABuildWithoutASigningKeyNeverChecks) {
    UpdateController controller;
    QSignalSpy changed(&controller, &UpdateController::canCheckForUpdatesChanged);
    EXPECT_FALSE(controller.canCheckForUpdates());
    controller.checkForUpdates();
    // Nothing was started: no updater, no download, no timer, and no change of state.
    EXPECT_TRUE(controller.children().isEmpty());
    EXPECT_FALSE(controller.canCheckForUpdates());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(UpdateController::menuTitle(), "Check for Updates...");
}
