#include "App/State/NavigationState.h"

namespace vorlane {

NavigationState::NavigationState(QObject* parent) : QObject(parent), m_editorSessionID(Uuid::random()) {}

void NavigationState::setShowEditor(bool show) {
    if (show == m_showEditor) return;
    m_showEditor = show;
    emit showEditorChanged(show);
    emit changed();
}

void NavigationState::setErrorMessage(std::optional<std::string> message) {
    if (message == m_errorMessage) return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
    emit changed();
}

void NavigationState::setCurrentProject(VorlaneProject project, std::filesystem::path url) {
    if (m_currentProject) {
        m_currentProject->project = std::move(project);
        m_currentProject->packageURL = std::move(url);
    } else {
        m_currentProject = OpenProject::withoutRecordedInput(std::move(project), std::move(url));
    }
    emit currentProjectChanged();
    emit changed();
}

void NavigationState::openProject(std::optional<OpenProject> open) {
    m_currentProject = std::move(open);
    m_editorSessionID = Uuid::random();
    emit currentProjectChanged();
    emit editorSessionIDChanged();
    emit changed();
}

void NavigationState::setEditorSessionID(Uuid id) {
    if (id == m_editorSessionID) return;
    m_editorSessionID = id;
    emit editorSessionIDChanged();
    emit changed();
}

void NavigationState::setCanUndo(bool canUndo) {
    if (canUndo == m_canUndo) return;
    m_canUndo = canUndo;
    emit canUndoChanged(canUndo);
    emit changed();
}

void NavigationState::setCanRedo(bool canRedo) {
    if (canRedo == m_canRedo) return;
    m_canRedo = canRedo;
    emit canRedoChanged(canRedo);
    emit changed();
}

void NavigationState::setShowCaptureToolbar(bool show) {
    if (show == m_showCaptureToolbar) return;
    m_showCaptureToolbar = show;
    emit showCaptureToolbarChanged(show);
    emit changed();
}

}  // namespace vorlane
