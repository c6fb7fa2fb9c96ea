#pragma once

// The editor screen of one open project: the toolbar (56 px), a divider, and beside the inspector a
// split of the preview area (the generation badge over its top) over the 204 px timeline. It owns
// the project's editor view model for as long as it lives: one screen per editor session. It
// answers the editor's notifications (undo, redo, copy, paste, duplicate, save as, regenerate, the
// project's generation settings), mirrors undo availability into the navigation state for the
// menus, holds the keyboard shortcuts, and shows the "Save Error" alert and the delete-all
// confirmation. While a save runs, the screen takes no input (see EditorInputFilter).
//
// Main thread.

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class QSplitter;
class QToolButton;

namespace vorlane {

class AppNotifications;
class AutoZoomProgressBadge;
class GenerationSettingsManager;
class EditorInputFilter;
class EditorSession;
class EditorViewModel;
class NavigationState;
class ProjectTitleField;
class StudioButton;
struct OpenProject;
enum class TrackType;

class EditorMainView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kToolbarHeight = 56;   // px
    static constexpr int kMinimumWidth = 1000;
    static constexpr int kMinimumHeight = 650;

    // What the screen uses of the application; every member may be missing (tests).
    struct Context {
        NavigationState* navigation = nullptr;   // canUndo/canRedo for the menus
        AppNotifications* notifications = nullptr;
        EditorSession* session = nullptr;       // names this screen's model as the open editor
        std::function<void()> startNewRecording;
        // After set-up: the project is no longer a take just recorded.
        std::function<void()> setupFinished;
        // "Advanced zoom settings": the generation settings window.
        std::function<void()> showGenerationSettings;
        // The store the "Auto zoom" popover's generator panel reads and writes; none: no popover.
        GenerationSettingsManager* generationSettings = nullptr;
    };

    EditorMainView(std::unique_ptr<EditorViewModel> viewModel, bool autoGenerateKeyframes, Context context,
                   QWidget* parent = nullptr);
    ~EditorMainView() override;

    EditorViewModel& viewModel() { return *m_viewModel; }

    // The toolbar's and the notifications' commands.
    void saveProject();
    // Asks for a location in a save panel, then writes the copy there. Does nothing while a save
    // runs or without a package.
    void saveProjectAs();
    // Writes the copy to the location a save panel returned (".vorlane" added when missing).
    void saveCopyTo(const std::filesystem::path& chosen);
    void undo();
    void redo();
    void askToDeleteAllEffects();
    void showExportSheet();
    // The export sheet's completion: logged, and the sheet closes.
    void exportCompleted(const std::filesystem::path& file);

    // The "Save Error" alert now shown, if any (tests and the running-program checks read it).
    QMessageBox* saveErrorAlert() const;
    QString saveErrorMessage() const { return m_saveErrorMessage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildToolbar();
    QMenu* buildAddSegmentMenu(QWidget* parent);
    QMenu* buildProjectActionsMenu(QWidget* parent);
    void addSegment(TrackType type);
    void refreshToolbar();
    void refreshSidebarButton();
    void refreshBadge();
    void mirrorUndoAvailability();
    void connectNotifications();
    void showSaveError(const QString& message);
    void toggleGeneratorPanel();

    std::unique_ptr<EditorViewModel> m_viewModel;
    bool m_autoGenerateKeyframes;
    Context m_context;
    bool m_shownOnce = false;

    QWidget* m_previewArea = nullptr;
    AutoZoomProgressBadge* m_badge = nullptr;
    QSplitter* m_split = nullptr;
    ProjectTitleField* m_titleField = nullptr;
    QLabel* m_saveStatus = nullptr;
    StudioButton* m_sidebarButton = nullptr;
    StudioButton* m_undoButton = nullptr;
    StudioButton* m_redoButton = nullptr;
    StudioButton* m_saveButton = nullptr;
    QToolButton* m_addSegmentButton = nullptr;
    QAbstractButton* m_autoZoomButton = nullptr;
    QToolButton* m_actionsButton = nullptr;
    QAction* m_deleteAllAction = nullptr;
    StudioButton* m_exportButton = nullptr;
    QWidget* m_generatorPanel = nullptr;
    EditorInputFilter* m_inputFilter = nullptr;

    QString m_saveErrorMessage;
    QMessageBox* m_saveErrorAlert = nullptr;
    bool m_exportSheetShown = false;
};

}  // namespace vorlane
