#include "Project/Managers/ProjectManager.h"

#include "Core/Async/BackgroundWork.h"
#include "Core/FileURL.h"
#include "Core/Json.h"
#include "Core/L10n.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Project/Managers/PackageManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vorlane {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// 2001-01-01T00:00:00Z in seconds of the Unix epoch: the reference of the stored "lastOpened".
constexpr double kReferenceDateUnixSeconds = 978307200.0;

// One spelling per package: lexically normal, without a trailing slash.
fs::path normalizedPackagePath(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

double referenceSeconds(Clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count() - kReferenceDateUnixSeconds;
}

// The stored dates a list may hold: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z, in seconds since
// the reference date. Anything further would overflow the clock's microseconds.
constexpr double kEarliestReferenceSeconds = -62167219200.0 - kReferenceDateUnixSeconds;
constexpr double kLatestReferenceSeconds = 253402300799.0 - kReferenceDateUnixSeconds;

// Entries keep whole microseconds, which survive the stored double exactly. Nothing for a date out
// of range.
std::optional<Clock::time_point> fromReferenceSeconds(double seconds) {
    if (!(seconds >= kEarliestReferenceSeconds && seconds <= kLatestReferenceSeconds)) return std::nullopt;
    return Clock::time_point(std::chrono::round<std::chrono::microseconds>(
        std::chrono::duration<double>(seconds + kReferenceDateUnixSeconds)));
}

Clock::time_point nowInMicroseconds() { return std::chrono::floor<std::chrono::microseconds>(Clock::now()); }

// Encodes and writes "project.json" into an existing package. Thread-safe.
void writeProjectFile(const VorlaneProject& project, const fs::path& packageURL) {
    writeFileAtomically(packageURL / "project.json", project.encodeToJSON());
}

}  // namespace

// ---- errors -------------------------------------------------------------------------------------

ProjectManagerError ProjectManagerError::videoFileNotFound(const fs::path& file) {
    return {Reason::videoFileNotFound,
            L10n::format("project.error.video_file_not_found", "Video file not found: %@", file.filename().string())};
}

ProjectManagerError ProjectManagerError::mouseDataNotFound(const fs::path& file) {
    return {Reason::mouseDataNotFound, L10n::format("project.error.mouse_data_file_not_found_with_name",
                                                    "Mouse data file not found: %@", file.filename().string())};
}

ProjectManagerError ProjectManagerError::invalidProjectFile() {
    return {Reason::invalidProjectFile, L10n::string("project.error.invalid_project_file", "Invalid project file format")};
}

ProjectManagerError ProjectManagerError::saveFailed() {
    return {Reason::saveFailed, L10n::string("project.error.save_project_failed", "Failed to save project")};
}

// ---- stored form --------------------------------------------------------------------------------

std::string encodeRecentProjects(const std::vector<RecentProjectInfo>& projects) {
    Json list = Json::array();
    for (const auto& entry : projects) {
        list.push_back(Json{{"id", entry.id.toString()},
                            {"name", entry.name},
                            {"packageURL", FileURL::fromPath(entry.packageURL)},
                            {"duration", entry.duration},
                            {"lastOpened", referenceSeconds(entry.lastOpened)}});
    }
    return json::dumpCompact(list);
}

std::vector<RecentProjectInfo> decodeRecentProjects(std::string_view text) {
    const Json doc = JsonReader::parseText(text);
    auto entries = JsonReader(doc).elements([](const JsonReader& in) -> std::optional<RecentProjectInfo> {
        RecentProjectInfo entry;
        entry.id = readUuid(in["id"]);
        entry.name = in.string("name");
        const auto url = FileURL::toPath(in.string("packageURL"));
        if (!url) in["packageURL"].fail("expected a file URL");
        entry.packageURL = normalizedPackagePath(*url);
        entry.duration = in.number("duration");
        const auto lastOpened = fromReferenceSeconds(in.number("lastOpened"));
        if (!lastOpened) {
            Log::project().warning("Dropped a recent project whose date is out of range: %s", in.path());
            return std::nullopt;
        }
        entry.lastOpened = *lastOpened;
        return entry;
    });
    std::vector<RecentProjectInfo> out;
    out.reserve(entries.size());
    for (auto& entry : entries)
        if (entry) out.push_back(std::move(*entry));
    return out;
}

// ---- the manager --------------------------------------------------------------------------------

ProjectManager::ProjectManager(UserDefaults& defaults, PackageManager& packages, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_packageManager(packages) {
    loadRecentProjects();
}

void ProjectManager::setIsLoading(bool loading) {
    if (loading == m_isLoading) return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ProjectManager::setErrorMessage(std::optional<std::string> message) {
    if (message == m_errorMessage) return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

QCoro::Task<OpenProject> ProjectManager::load(fs::path packageURL) {
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    std::string extension = packageURL.extension().string();
    if (extension.empty()) extension = normalizedPackagePath(packageURL).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".vorlane") {
        setIsLoading(false);
        throw ProjectManagerError::invalidProjectFile();
    }
    OpenProject open;
    try {
        PackageManager* packages = &m_packageManager;
        auto work = [packages, packageURL] { return packages->open(packageURL); };
        auto task = inBackground(std::move(work));
        open = co_await task;
    } catch (...) {
        setIsLoading(false);
        throw;
    }
    addToRecentProjects(open.project, packageURL);
    setIsLoading(false);
    co_return open;
}

QCoro::Task<fs::path> ProjectManager::save(VorlaneProject project, std::optional<fs::path> packageURL) {
    if (!packageURL) throw ProjectManagerError::saveFailed();
    fs::path package = *packageURL;
    auto work = [&project, package] { writeProjectFile(project, package); };
    auto task = inBackground(std::move(work));
    co_await task;
    addToRecentProjects(project, package);
    co_return package;
}

QCoro::Task<void> ProjectManager::rename(fs::path packageURL, std::string newName) {
    const auto name = VorlaneProject::cleanedName(newName);
    if (!name) co_return;
    PackageManager* packages = &m_packageManager;
    auto work = [packages, packageURL, name] {
        VorlaneProject project = packages->load(packageURL);
        project.name = *name;
        writeProjectFile(project, packageURL);
    };
    auto task = inBackground(std::move(work));
    co_await task;
    const fs::path key = normalizedPackagePath(packageURL);
    auto entry = std::find_if(m_recentProjects.begin(), m_recentProjects.end(),
                              [&](const auto& e) { return e.packageURL == key; });
    if (entry == m_recentProjects.end()) co_return;
    entry->name = *name;
    saveRecentProjects();
    emit recentProjectsChanged();
}

void ProjectManager::removeFromRecent(const Uuid& id) {
    const auto removed = std::erase_if(m_recentProjects, [&](const auto& entry) { return entry.id == id; });
    saveRecentProjects();
    if (removed > 0) emit recentProjectsChanged();
}

void ProjectManager::addToRecentProjects(const VorlaneProject& project, const fs::path& packageURL) {
    RecentProjectInfo entry{project.id, project.name, normalizedPackagePath(packageURL), project.media.duration,
                            nowInMicroseconds()};
    std::erase_if(m_recentProjects,
                  [&](const auto& e) { return e.id == entry.id || e.packageURL == entry.packageURL; });
    m_recentProjects.insert(m_recentProjects.begin(), std::move(entry));
    if (m_recentProjects.size() > maxRecentProjects) m_recentProjects.resize(maxRecentProjects);
    saveRecentProjects();
    emit recentProjectsChanged();
}

void ProjectManager::loadRecentProjects() {
    const auto stored = m_defaults.string(recentProjectsKey);
    if (!stored) return;
    std::vector<RecentProjectInfo> entries;
    try {
        entries = decodeRecentProjects(*stored);
    } catch (const std::exception& error) {
        Log::project().error("Failed to decode recent projects: %s", error);
        return;
    }
    std::erase_if(entries, [](const auto& entry) {
        std::error_code ignored;
        return !fs::exists(entry.packageURL, ignored);
    });
    m_recentProjects = std::move(entries);
    emit recentProjectsChanged();
}

void ProjectManager::saveRecentProjects() {
    std::string text;
    try {
        text = encodeRecentProjects(m_recentProjects);
    } catch (const std::exception& error) {
        Log::project().error("Failed to encode recent projects: %s", error);
        return;
    }
    m_defaults.setString(recentProjectsKey, text);
}

}  // namespace vorlane
