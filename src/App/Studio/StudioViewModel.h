#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "Core/Timestamp.h"
#include "Core/Uuid.h"
#include "Project/RecentProjectInfo.h"
#endif

#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class StudioProjectFlows;

// What the studio's screens (the sidebar, the welcome screen, the recovery sheet) show of the
// projects, and the commands they send about them: the recent list with the open project marked,
// renaming, removing and showing an entry, and the recovery drafts with their discard and restore.
// It holds no state of its own: each read goes to the project flows the composition root hands it,
// so a screen never reaches the stores behind them. Main thread.
class StudioViewModel : public QObject {
    Q_OBJECT

public:
    struct RecentProject {
        RecentProjectInfo info;
        bool isOpen = false;   // the project open in the editor
    };

    // One row of the recovery sheet: a draft that can be restored, or a file that could not be read.
    struct RecoveryEntry {
        std::string title;                  // the project's name, or the unreadable file's name
        std::optional<Timestamp> savedAt;   // a readable draft's time
        std::string problem;                // why an unreadable draft cannot be restored
        std::optional<Uuid> draftID;        // set for a readable draft
        std::string fileName;               // an unreadable draft's file in the recovery folder
        bool restorable() const { return draftID.has_value(); }
    };

    // `flows` outlives the model; without flows every list is empty and every command does nothing.
    explicit StudioViewModel(StudioProjectFlows* flows, QObject* parent = nullptr);

    // MARK: Recent projects
    std::vector<RecentProject> recentProjects() const;
    bool hasRecentProjects() const;
    // The open project is renamed in its editor; a failure comes back through renameFailed.
    void rename(const RecentProjectInfo& entry, const std::string& newName);
    // The open project stays listed.
    void removeFromRecent(const Uuid& id);
    void showInFileManager(const std::filesystem::path& packageURL);

    // MARK: Recovery drafts (as last read; newest first, then the unreadable files)
    std::vector<RecoveryEntry> recoveryEntries() const;
    void discard(const RecoveryEntry& entry);
    // Opens the entry's draft as it is listed now. Answers false when it is not restorable, no
    // longer listed, or the restore failed (said in the window's alert).
    bool restore(const RecoveryEntry& entry);

signals:
    void recentProjectsChanged();
    void recoveryChanged();
    void renameFailed(const QString& message);

private:
    StudioProjectFlows* m_flows;
};

}  // namespace vorlane
