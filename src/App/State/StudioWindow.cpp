#include "App/State/StudioWindow.h"

namespace vorlane {

void StudioWindow::setHiddenForCapture(bool hidden) {
    if (hidden == m_isHiddenForCapture) return;
    m_isHiddenForCapture = hidden;
    emit isHiddenForCaptureChanged(hidden);
}

void StudioWindow::bringToFront() {
    setHiddenForCapture(false);
    if (m_window.bringToFront) m_window.bringToFront();
    emit broughtToFront();
}

void StudioWindow::hide() {
    if (m_window.hide) m_window.hide();
}

}  // namespace vorlane
