#pragma once

#ifndef Q_MOC_RUN   // moc cannot parse what these pull in; it needs nothing from them
#include "App/Studio/StudioContentModel.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/ProjectRecoveryStore.h"
#include "Project/RenderSettings.h"
#endif

#include <QObject>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class AppState;
class ProjectManager;

// The studio window's roads to an open project: importing a video, opening a package, making the
// project of a finished take and restoring a recovery draft. Each ends the same way (a new editor
// session, then the package, then the project) and never throws: a failure is logged on the
// "project" category, shown in the window's alert and leaves the navigation as it was, with any
// package it made removed again.
//
// Import and open run one at a time: a request while AppState.isCreatingProject is set is dropped,
// and the flag is set in the very turn the editor's leave guard allows leaving, so a second request
// in between meets either the flag or the guard's refusal of a second confirmation.
//
// Main thread.
class StudioProjectFlows : public QObject {
    Q_OBJECT

public:
    // `app`, `projects` and `model` outlive the flows. `appVersion` goes into a take's event files.
    StudioProjectFlows(AppState& app, ProjectManager& projects, const PackageManager& packages,
                       ProjectRecoveryStore recovery, StudioContentModel& model, std::string appVersion,
                       QObject* parent = nullptr);

    // The four operations as the content model calls them.
    StudioContentModel::Flows flows();

    // A video becomes a project in a new package beside it (a copy of the video inside).
    QCoro::Task<void> openVideo(std::filesystem::path url, std::optional<RenderSettings> renderSettings);
    // A ".vorlane" package (any letter case) opens.
    QCoro::Task<void> openProject(std::filesystem::path url);
    // The last take becomes a project in a package beside its video, with the editor generating
    // its zooms on open. The take's results are let go only once the project is saved; after a
    // failure they stay and the alert offers "Try again".
    QCoro::Task<void> createProjectFromRecording();

    // MARK: Recovery

    // Reads the drafts again (newest first, unreadable ones apart); answers how many entries the
    // sheet lists. A folder that cannot be listed is said in the alert and keeps the last listing.
    std::size_t refreshRecovery();
    const ProjectRecoveryStore::Listing& recovery() const { return m_recovery; }
    // Deletes one draft, then refreshes; a failure is said in the alert.
    void discard(const Uuid& projectID);
    void discardUnreadable(const std::string& fileName);
    // Opens the draft's project with its revision counted as unsaved. Before anything changes, the
    // package must exist, be a ".vorlane" folder holding (when its "project.json" reads) the same
    // project, pass the package check and still have its screen video. Answers whether it opened.
    bool restore(const ProjectRecoveryStore::Draft& draft);

    // MARK: Recent projects (the sidebar and the welcome screen)

    const std::vector<RecentProjectInfo>& recentProjects() const;
    // Whether the entry is the project open in the editor: both paths lexically normalised.
    bool isOpen(const std::filesystem::path& packageURL) const;
    // The open project is renamed in its editor (saved with its edits); another one in its package.
    // A failure comes back through renameFailed.
    void rename(const RecentProjectInfo& entry, const std::string& newName);
    void removeFromRecent(const Uuid& id);
    // The package selected in the file manager.
    void showInFileManager(const std::filesystem::path& packageURL);

signals:
    void recoveryChanged();
    void recentProjectsChanged();
    void renameFailed(const QString& message);

private:
    // False at once while AppState.isCreatingProject is set; otherwise the leave guard, and on a
    // yes the flag is set in the same turn. Answers whether this flow may go on (false also when
    // another flow took the flag meanwhile).
    QCoro::Task<bool> leaveAndClaim();
    // Runs a draft's removal; on success the listing is read again, a failure is said in the alert.
    void discardWith(const std::function<void()>& removal);
    void becomeCurrent(OpenProject open, std::optional<int64_t> revision, bool generate);

    AppState& m_app;
    ProjectManager& m_projects;
    const PackageManager& m_packages;
    ProjectRecoveryStore m_store;
    StudioContentModel& m_model;
    std::string m_appVersion;
    ProjectRecoveryStore::Listing m_recovery;
};

}  // namespace vorlane
