#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "Core/Uuid.h"
#include "Project/OpenProject.h"
#endif

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

// What the studio window shows and the hand-overs to it: a stopped take waiting to become a project
// (`showEditor`, a one-shot request the studio window clears when it starts making the project), the
// one-shot error message, the open project and where it lives, the editor session's identity, undo
// and redo availability, and whether the capture toolbar is up. It has no behaviour of its own:
// every field is set by its owner (the application state, the studio window, the editor screen).
//
// Every setter that changes a value emits its own signal, then changed(). Main thread.
class NavigationState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showEditor READ showEditor WRITE setShowEditor NOTIFY showEditorChanged)
    Q_PROPERTY(bool canUndo READ canUndo WRITE setCanUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo WRITE setCanRedo NOTIFY canRedoChanged)
    Q_PROPERTY(bool showCaptureToolbar READ showCaptureToolbar WRITE setShowCaptureToolbar NOTIFY showCaptureToolbarChanged)

public:
    explicit NavigationState(QObject* parent = nullptr);

    bool showEditor() const { return m_showEditor; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    // The open project as last opened or saved: the document, its package and its recorded take.
    const std::optional<OpenProject>& currentProject() const { return m_currentProject; }
    // Where the open project lives; none without one.
    std::optional<std::filesystem::path> currentProjectURL() const {
        return m_currentProject ? m_currentProject->packageURL : std::nullopt;
    }
    const Uuid& editorSessionID() const { return m_editorSessionID; }
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    bool showCaptureToolbar() const { return m_showCaptureToolbar; }

    void setShowEditor(bool show);
    // The studio window takes the text into its alert and sets none, so the same text set again
    // later is shown again.
    void setErrorMessage(std::optional<std::string> message);
    // A save or a save-as: the project and its location change; the recorded take (a copy's streams
    // are the same) and the editor session stay.
    void setCurrentProject(VorlaneProject project, std::filesystem::path url);
    // Another project (or the same one anew) opens: a fresh editor session with it.
    void openProject(std::optional<OpenProject> open);
    void setEditorSessionID(Uuid id);
    void setCanUndo(bool canUndo);
    void setCanRedo(bool canRedo);
    void setShowCaptureToolbar(bool show);

signals:
    void showEditorChanged(bool show);
    void errorMessageChanged();
    void currentProjectChanged();
    void editorSessionIDChanged();
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void showCaptureToolbarChanged(bool show);
    // After any of the above.
    void changed();

private:
    bool m_showEditor = false;
    std::optional<std::string> m_errorMessage;
    std::optional<OpenProject> m_currentProject;
    Uuid m_editorSessionID;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_showCaptureToolbar = false;
};

}  // namespace vorlane
