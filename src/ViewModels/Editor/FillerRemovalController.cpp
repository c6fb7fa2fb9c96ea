#include "ViewModels/Editor/FillerRemovalController.h"

#include <QPointer>

namespace vorlane {

FillerRemovalController::FillerRemovalController(Perform perform, std::function<void()> restoreAll, QObject* parent)
    : QObject(parent), m_perform(std::move(perform)), m_restoreAll(std::move(restoreAll)) {}

void FillerRemovalController::setState(State state) {
    m_state = std::move(state);
    emit stateChanged();
}

void FillerRemovalController::run() {
    if (m_state.phase == Phase::working) return;
    if (!m_perform) return;
    setState(State{Phase::working});
    QPointer<FillerRemovalController> self(this);
    m_perform([self](std::string text) {
        if (self) self->setState(State::finished(std::move(text)));
    });
}

void FillerRemovalController::restoreAllCuts() {
    if (m_restoreAll) m_restoreAll();
    setState(State{});
}

}  // namespace vorlane
