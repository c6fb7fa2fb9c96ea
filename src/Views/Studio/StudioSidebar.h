#pragma once

#ifndef Q_MOC_RUN
#include "App/Studio/StudioViewModel.h"
#include "Project/RenderSettings.h"
#include "Views/Studio/StudioWidgets.h"
#endif

#include "Views/Studio/ReelSetupView.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace vorlane {


class ShortcutHelpButton;

// One recent project in the sidebar: the film symbol, the name over its date, tinted and semibold
// while the project is open (then a click does nothing).
class RecentProjectRow : public QAbstractButton {
    Q_OBJECT

public:
    RecentProjectRow(RecentProjectInfo entry, bool open, QWidget* parent = nullptr);
    const RecentProjectInfo& entry() const { return m_entry; }
    bool isOpenProject() const { return m_open; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecentProjectInfo m_entry;
    bool m_open;
};

// The studio window's left column, 220 px: the mark and name, "New recording", the rows Import
// video, Open project and Create a Reel, the recent projects (the open one tinted) with their
// context menu (Rename…, Show in File Manager, Remove from recent projects), then Settings and the
// shortcut help. It opens nothing itself: every request goes to the actions the window gives it.
// Main thread.
class StudioSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;

    struct Actions {
        std::function<void()> onNewRecording;
        std::function<void()> onStartReelRecording;
        std::function<void(std::filesystem::path, std::optional<RenderSettings>)> onOpenVideo;
        std::function<void(std::filesystem::path)> onOpenProject;
        std::function<void()> onShowSettings;
    };

    // `projects` may be none (an empty list); it outlives the sidebar.
    StudioSidebar(StudioViewModel* projects, studio::StudioPickers pickers, Actions actions,
                  QString mirroringRequirementsURL, QWidget* parent = nullptr);

    // The help button's context: the editor's shortcuts while a project is open.
    void setProjectOpen(bool open);

    std::vector<RecentProjectRow*> projectRows() const;
    QLabel* emptyHint() const { return m_emptyHint; }
    QAbstractButton* actionRow(int index) const { return m_actionRows.at(index); }
    QAbstractButton* newRecordingButton() const { return m_newRecording; }
    // The context menu of a row, as a right click shows it (the caller owns it).
    QMenu* makeContextMenu(RecentProjectRow* row);
    // "Rename…" of a row: the rename alert prefilled with the name.
    void beginRename(const RecentProjectInfo& entry);
    QDialog* renameAlert() const { return m_renameAlert; }
    QDialog* renameErrorAlert() const { return m_renameError; }
    ReelSetupView* reelSetup() const { return m_reel; }
    void showReelSetup();

private:
    struct ImportReelVideo {
        std::filesystem::path file;
    };
    struct RecordReelWindow {};
    using ReelAction = std::variant<ImportReelVideo, RecordReelWindow>;

    void rebuildRows();
    void performPendingReelAction();
    void showRenameError(const QString& message);

    StudioViewModel* m_projects;
    studio::StudioPickers m_pickers;
    Actions m_actions;
    QString m_requirementsURL;
    QAbstractButton* m_newRecording = nullptr;
    std::vector<QAbstractButton*> m_actionRows;
    QLabel* m_emptyHint = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QVBoxLayout* m_bottomHolder = nullptr;
    ShortcutHelpButton* m_help = nullptr;
    QWidget* m_bottom = nullptr;
    bool m_projectOpen = false;
    std::optional<ReelAction> m_pendingReel;
    QPointer<ReelSetupView> m_reel;
    QPointer<QDialog> m_renameAlert;
    QPointer<QDialog> m_renameError;
};

}  // namespace vorlane
