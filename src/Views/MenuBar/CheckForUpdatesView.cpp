#include "Views/MenuBar/CheckForUpdatesView.h"

#include "App/Studio/UpdateController.h"

namespace vorlane {

CheckForUpdatesView::CheckForUpdatesView(UpdateController& updateController, QObject* parent)
    : QAction(QString::fromStdString(UpdateController::menuTitle()), parent), m_updateController(updateController) {
    // "Check for Updates..." has no mnemonic: a "&" in a translation is shown as it stands.
    setText(text().replace('&', QStringLiteral("&&")));
    setEnabled(m_updateController.canCheckForUpdates());
    connect(&m_updateController, &UpdateController::canCheckForUpdatesChanged, this,
            [this] { setEnabled(m_updateController.canCheckForUpdates()); });
    connect(this, &QAction::triggered, this, [this] { m_updateController.checkForUpdates(); });
}

}  // namespace vorlane
