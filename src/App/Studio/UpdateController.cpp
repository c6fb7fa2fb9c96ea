#include "App/Studio/UpdateController.h"

#include "Core/L10n.h"

namespace vorlane {

UpdateController::UpdateController(QObject* parent) : QObject(parent) {}

void UpdateController::checkForUpdates() {
    // A check needs a running updater and a key to verify what it finds; a build has neither, so
    // there is nothing to start, whatever canCheckForUpdates says.
    static_assert(!hasSigningKey());
}

std::string UpdateController::menuTitle() {
    return L10n::string("app.menu.check_for_updates", "Check for Updates...");
}

}  // namespace vorlane
