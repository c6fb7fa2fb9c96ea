#pragma once

#include <QAction>

namespace vorlane {

class UpdateController;

// The "Check for Updates..." menu item: enabled exactly while the controller can check, and its
// action asks the controller to check. The controller must outlive the item.
class CheckForUpdatesView : public QAction {
    Q_OBJECT

public:
    CheckForUpdatesView(UpdateController& updateController, QObject* parent = nullptr);

private:
    UpdateController& m_updateController;
};

}  // namespace vorlane
