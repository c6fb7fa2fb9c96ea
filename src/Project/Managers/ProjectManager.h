#pragma once

// The one object through which the interface opens, saves and renames project packages, and the
// list of recently used projects the sidebar shows.

#include "Project/VorlaneProject.h"   // first: moc fails on Core/Uuid.h's standard headers when they come first
#include "Core/VorlaneError.h"
#include "Project/OpenProject.h"
#include "Project/RecentProjectInfo.h"

#include <QObject>
#ifndef Q_MOC_RUN   // moc cannot parse the coroutine headers; it needs nothing from them
#include <qcoro/qcorotask.h>
#endif

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

class PackageManager;
class UserDefaults;

class ProjectManagerError : public VorlaneError {
public:
    enum class Reason { videoFileNotFound, mouseDataNotFound, invalidProjectFile, saveFailed };

    static ProjectManagerError videoFileNotFound(const std::filesystem::path& file);
    static ProjectManagerError mouseDataNotFound(const std::filesystem::path& file);
    static ProjectManagerError invalidProjectFile();
    static ProjectManagerError saveFailed();

    Reason reason() const noexcept { return m_reason; }

private:
    ProjectManagerError(Reason reason, std::string userDescription)
        : VorlaneError(std::move(userDescription)), m_reason(reason) {}
    Reason m_reason;
};

// Main thread only. Reading, validating and writing packages run on the thread pool while the
// operation's task is suspended; every published change happens on the main thread.
class ProjectManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<vorlane::RecentProjectInfo> recentProjects READ recentProjects NOTIFY recentProjectsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<std::string> errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    static constexpr std::size_t maxRecentProjects = 10;
    static constexpr const char* recentProjectsKey = "RecentProjects";

    // Reads the stored list from `defaults` (which must outlive the manager).
    ProjectManager(UserDefaults& defaults, PackageManager& packages, QObject* parent = nullptr);

    const std::vector<RecentProjectInfo>& recentProjects() const { return m_recentProjects; }
    // The package manager the manager reads and writes packages with.
    PackageManager& packages() const { return m_packageManager; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }

    // Opens a ".vorlane" package (any letter case) and puts it at the front of the recent list.
    // The project, its validation and its recorded take come from one background task
    // (PackageManager::open): the event streams are decoded there, once for the open project.
    // Throws ProjectManagerError::invalidProjectFile for another extension, else the package
    // loader's errors; a failure leaves the list as it was.
    QCoro::Task<OpenProject> load(std::filesystem::path packageURL);

    // Writes "project.json" into an existing package atomically (with modifiedAt stamped in the
    // file only) and puts the project at the front of the recent list. No URL: saveFailed.
    QCoro::Task<std::filesystem::path> save(VorlaneProject project, std::optional<std::filesystem::path> packageURL);

    // Renames the project stored in a package that is not open: the cleaned name goes into its
    // "project.json" and its recent entry (which keeps its place and date). A name that is empty
    // after trimming does nothing. The folder keeps its name.
    QCoro::Task<void> rename(std::filesystem::path packageURL, std::string newName);

    // Removes every entry of the project and stores the list (also when nothing was removed).
    void removeFromRecent(const Uuid& id);

signals:
    void recentProjectsChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<std::string> message);
    void addToRecentProjects(const VorlaneProject& project, const std::filesystem::path& packageURL);
    void loadRecentProjects();
    void saveRecentProjects();

    UserDefaults& m_defaults;
    PackageManager& m_packageManager;
    std::vector<RecentProjectInfo> m_recentProjects;   // newest first
    bool m_isLoading = false;
    std::optional<std::string> m_errorMessage;
};

// The stored form of the list: a compact JSON array of {"id", "name", "packageURL" (absolute file
// URL), "duration", "lastOpened" (seconds since 2001-01-01T00:00:00Z)}; every key required.
std::string encodeRecentProjects(const std::vector<RecentProjectInfo>& projects);
std::vector<RecentProjectInfo> decodeRecentProjects(std::string_view text);   // throws JsonError

}  // namespace vorlane
