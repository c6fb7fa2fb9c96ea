#pragma once

#ifndef Q_MOC_RUN
#include "Core/Uuid.h"
#include "Project/OpenProject.h"
#include "Views/Studio/StudioWidgets.h"
#endif

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace vorlane {

class MainWelcomeView;
class StudioContentModel;
class StudioViewModel;
class StudioSidebar;

// What the editor screen is built from, anew for every editor session.
struct EditorViewArguments {
    OpenProject open;   // the navigation's open project, its take as it was read
    std::optional<int64_t> recoveryRevision;
    bool autoGenerateKeyframes = false;
};
// Makes the editor screen (parentless; the content view owns it).
using EditorViewFactory = std::function<QWidget*(const EditorViewArguments&)>;

// What the studio window's content is built with besides its model.
struct StudioServices {
    EditorViewFactory makeEditor;                 // a labelled placeholder editor when empty
    StudioViewModel* projects = nullptr;          // recent projects and recovery; none: empty lists
    studio::StudioPickers pickers;                // the modal file choosers
    std::function<void()> showSettings;           // the sidebar's Settings
    QString mirroringRequirementsURL;             // the reel sheet's link (https only)
    // Makes the permission set-up inside its sheet (parented by the caller): the set-up accepts the
    // sheet to go on to the capture flow and rejects it for "Back to projects". None: a labelled
    // placeholder.
    std::function<QWidget*(QDialog& sheet)> makePermissionSetup;
};

// The studio window's content: the sidebar (always without a project, else as the preference
// says), the main area (the editor, "Creating project..." or the welcome screen), the input-warning
// and recovery banners over it, the error alert, and the sheets (shortcut help, recovery, the
// permission set-up). It draws and forwards; StudioContentModel decides. The start-up task runs
// each time the content comes on screen. Main thread.
class ContentView : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the view. Without `makeEditor` the editor is a labelled placeholder.
    explicit ContentView(StudioContentModel& model, EditorViewFactory makeEditor = {}, QWidget* parent = nullptr);
    ContentView(StudioContentModel& model, StudioServices services, QWidget* parent = nullptr);
    ~ContentView() override;

    // The placeholder of a screen not built yet: its name and a line under it.
    static QWidget* placeholder(const QString& objectName, const QString& title, const QString& detail);

    QWidget* sidebar() const;
    StudioSidebar* studioSidebar() const { return m_sidebar; }
    MainWelcomeView* welcome() const { return m_welcome; }
    QDialog* recoverySheet() const { return m_recovery; }
    QWidget* currentMainContent() const;
    QWidget* editor() const { return m_editor; }
    QWidget* inputWarningBanner() const { return m_inputWarning; }
    QWidget* recoveryBanner() const { return m_recoveryBanner; }
    // The alert or sheet on screen now, if any.
    QDialog* errorAlert() const { return m_errorAlert; }
    QDialog* shortcutHelp() const { return m_shortcutHelp; }
    QDialog* recordingSetup() const { return m_recordingSetup; }
    int errorAlertsShown() const { return m_errorAlertsShown; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showNextError();
    void showShortcutHelp();
    void showRecovery();
    void fillRecovery();
    void showRecordingSetup(bool show);

    StudioContentModel& m_model;
    StudioServices m_services;
    StudioSidebar* m_sidebar = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_inputWarning = nullptr;
    QLabel* m_inputWarningText = nullptr;
    QWidget* m_recoveryBanner = nullptr;
    QStackedWidget* m_main = nullptr;
    MainWelcomeView* m_welcome = nullptr;
    QWidget* m_progress = nullptr;
    QPointer<QWidget> m_editor;
    std::optional<Uuid> m_editorSession;
    struct PendingError {
        QString message;
        std::function<void()> retry;
    };
    std::deque<PendingError> m_errors;
    QPointer<QDialog> m_errorAlert;
    QPointer<QDialog> m_shortcutHelp;
    QPointer<QDialog> m_recovery;
    QWidget* m_recoveryRows = nullptr;
    QPointer<QDialog> m_recordingSetup;
    int m_errorAlertsShown = 0;
};

}  // namespace vorlane
