#include "App/StudioWindow.h"

#include <QApplication>
#include <QWidget>

namespace vorlane {

QWidget* StudioWindow::studio(const QWidgetList& windows) {
    for (QWidget* window : windows)
        if (window && window->objectName() == QLatin1String(kIdentifier)) return window;
    return nullptr;
}

void StudioWindow::setHiddenForCapture(bool hidden) {
    if (hidden == m_isHiddenForCapture) return;
    m_isHiddenForCapture = hidden;
    emit isHiddenForCaptureChanged(hidden);
}

void StudioWindow::bringToFront() {
    setHiddenForCapture(false);
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QWidget* window = studio(QApplication::topLevelWidgets())) {
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
        }
    }
    emit broughtToFront();
}

}  // namespace vorlane
