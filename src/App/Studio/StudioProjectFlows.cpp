#include "App/Studio/StudioProjectFlows.h"

#include "App/State/AppState.h"
#include "App/State/LeaveGuardAnswer.h"
#include "Core/Async/BackgroundWork.h"
#include "Core/ErrorText.h"
#include "Core/L10n.h"
#include "Platform/Desktop/FileManager.h"
#include "Platform/Log.h"
#include "ViewModels/EditorSession.h"
#include "Project/Managers/ProjectCreator.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Models/MousePositionInterpolator.h"

#include <QPointer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <coroutine>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

// The two file errors the flows raise themselves, worded as the desktop words them.
VorlaneError corruptFile(const fs::path& file) {
    return VorlaneError(L10n::format("content.error.file_corrupt",
                                     "The file \u201c%@\u201d couldn\u2019t be opened because it isn\u2019t in the correct format.",
                                     file.filename().string()),
                        "Unreadable file: " + file.string());
}

VorlaneError missingFile(const fs::path& file) {
    return VorlaneError(L10n::format("content.error.file_missing",
                                     "The file \u201c%@\u201d couldn\u2019t be opened because there is no such file.",
                                     file.filename().string()),
                        "No such file: " + file.string());
}

// The error's own words, for the log.
std::string describeLog(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string lowerExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Removes a package this flow made; a failure to remove is only logged.
void removeMadePackage(const std::optional<fs::path>& package) {
    if (!package) return;
    std::error_code error;
    fs::remove_all(*package, error);
    if (error) Log::project().error("Could not remove the package %@: %@", package->string(), error.message());
}

// The project identifier stored in a package's "project.json", when it can be read.
std::optional<Uuid> storedProjectID(const fs::path& packageURL) {
    std::ifstream file(packageURL / "project.json", std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    try {
        return PackageManager::decodeProjectFile(text.str()).id;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The recorded take of a finished take's project, built from its recorded input as the package's
// event streams were written from it; empty without recorded input or when its pointer path cannot
// be smoothed (as opening the package would make it).
std::shared_ptr<const RecordedTake> takeOf(const TakePackageRequest& request, const MediaAsset& media) {
    const MouseRecording* recording = request.take.mouseRecording.get();
    if (!recording) {
        auto none = std::make_shared<RecordedTake>();
        none->smoothedFrameRate = media.frameRate;
        return none;
    }
    try {
        const EventStreamEncoder encoder(*recording, request.captureMeta,
                                         request.take.recordingStartDate.value_or(std::chrono::system_clock::now()),
                                         request.take.processTimeStartMs, request.appVersion);
        return RecordedTakeLoader::fromRecording(encoder, media.duration, media.frameRate);
    } catch (const PointerPathError& error) {
        Log::project().error("The recorded pointer path cannot be smoothed: %s", std::string(error.what()));
        return std::make_shared<const RecordedTake>();
    }
}

}  // namespace

StudioProjectFlows::StudioProjectFlows(AppState& app, ProjectManager& projects, const PackageManager& packages,
                                       ProjectRecoveryStore recovery, StudioContentModel& model, std::string appVersion,
                                       QObject* parent)
    : QObject(parent), m_app(app), m_projects(projects), m_packages(packages), m_store(std::move(recovery)),
      m_model(model), m_appVersion(std::move(appVersion)) {
    connect(&m_projects, &ProjectManager::recentProjectsChanged, this, &StudioProjectFlows::recentProjectsChanged);
    // The open row follows the open project.
    connect(&m_app.navigation(), &NavigationState::currentProjectChanged, this, &StudioProjectFlows::recentProjectsChanged);
}

StudioContentModel::Flows StudioProjectFlows::flows() {
    StudioContentModel::Flows flows;
    flows.openVideo = [this](fs::path url, std::optional<RenderSettings> settings) {
        return openVideo(std::move(url), std::move(settings));
    };
    flows.openProject = [this](fs::path url) { return openProject(std::move(url)); };
    flows.createProjectFromRecording = [this] { return createProjectFromRecording(); };
    flows.refreshRecovery = [this] { return refreshRecovery(); };
    return flows;
}

QCoro::Task<bool> StudioProjectFlows::leaveAndClaim() {
    // Another project operation runs: dropped without a word, before the guard is asked.
    if (m_app.isCreatingProject()) co_return false;
    // The flag is taken in the very call that answers, before any other request can run.
    QPointer<StudioProjectFlows> self(this);
    auto asking = awaitLeaveAnswer(m_app.editorSession(), this, [this, self](bool leave) {
        if (!self || !leave || m_app.isCreatingProject()) return false;
        m_app.setCreatingProject(true);
        return true;
    });
    co_return co_await asking;
}

void StudioProjectFlows::becomeCurrent(OpenProject open, std::optional<int64_t> revision, bool generate) {
    m_model.setRecoveryRevision(revision);
    m_app.setGenerateRecordingOnOpen(generate);
    m_app.navigation().openProject(std::move(open));
}

// MARK: - Import and open

QCoro::Task<void> StudioProjectFlows::openVideo(fs::path url, std::optional<RenderSettings> renderSettings) {
    QPointer<StudioProjectFlows> self(this);
    auto claiming = leaveAndClaim();
    if (!co_await claiming || !self) co_return;

    std::exception_ptr failure;
    try {
        // The import makes the package, builds the project and saves it, and removes the package
        // again when a step after it fails.
        ProjectManager* projects = &m_projects;
        ProjectCreator::SaveImportedProject save = [projects](const VorlaneProject& project,
                                                             const PackageInfo& package) -> QCoro::Task<void> {
            auto saving = projects->save(project, package.packageURL);
            co_await saving;
        };
        auto importing = ProjectCreator::importVideo(url, std::move(renderSettings), m_packages, std::move(save));
        ProjectCreator::ImportedVideoProject imported = co_await importing;
        if (!self) co_return;
        // An imported video recorded no input: its take is empty, nothing to read.
        becomeCurrent(OpenProject::withoutRecordedInput(std::move(imported.project), imported.package.packageURL),
                      std::nullopt, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        Log::project().error("Failed to create project: %@", describeLog(failure));
        m_model.showError(L10n::format("content.error.open_video", "Failed to open video: %@", describeError(failure)));
    }
    m_app.setCreatingProject(false);
}

QCoro::Task<void> StudioProjectFlows::openProject(fs::path url) {
    QPointer<StudioProjectFlows> self(this);
    auto claiming = leaveAndClaim();
    if (!co_await claiming || !self) co_return;

    std::exception_ptr failure;
    try {
        auto loading = m_projects.load(url);
        OpenProject loaded = co_await loading;
        if (!self) co_return;
        becomeCurrent(std::move(loaded), std::nullopt, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        Log::project().error("Failed to load project: %@", describeLog(failure));
        m_model.showError(
            L10n::format("content.error.open_project", "Failed to open project: %@", describeError(failure)));
    }
    m_app.setCreatingProject(false);
}

// MARK: - The project of a take

QCoro::Task<void> StudioProjectFlows::createProjectFromRecording() {
    RecordingState& recording = m_app.recording();
    const std::optional<fs::path> video = recording.lastRecordingURL();
    if (!video) co_return;
    QPointer<StudioProjectFlows> self(this);

    // What the take left, read once: the state may change while this suspends.
    auto request = std::make_shared<TakePackageRequest>();
    request->name = video->stem().string();
    request->parentFolder = video->parent_path();
    request->take = recording.lastTake().value_or(FinishedTake{});
    request->take.videoURL = *video;
    // Dated once, so that the package's event files and the open project's take agree.
    if (!request->take.recordingStartDate) request->take.recordingStartDate = std::chrono::system_clock::now();
    request->appVersion = m_appVersion;

    std::optional<fs::path> created;
    std::exception_ptr failure;
    try {
        auto building = m_app.buildCaptureMeta(*video);
        const std::optional<CaptureMeta> meta = co_await building;
        if (!self) co_return;
        if (!meta) throw corruptFile(*video);
        request->captureMeta = *meta;

        const PackageManager* packages = &m_packages;
        auto work = [packages, request] { return packages->createPackageV4(*request); };
        auto making = inBackground(std::move(work));
        const PackageInfo package = co_await making;
        created = package.packageURL;
        if (!self) {
            removeMadePackage(created);
            co_return;
        }

        auto projecting = m_app.createProject(package);
        std::optional<VorlaneProject> project = co_await projecting;
        if (!self) {
            removeMadePackage(created);
            co_return;
        }
        if (!project) throw corruptFile(package.videoURL);

        project->media.webcamHiddenSpans = request->take.webcamHiddenSpans;
        // Spans of an input whose file the take did not keep would split a track that has no sound.
        RecordingSpansByToggle toggleSpans = request->take.toggleSpans;
        if (!project->media.micAudioURL) toggleSpans.erase(RecordingToggle::microphone);
        if (!project->media.systemAudioURL) toggleSpans.erase(RecordingToggle::systemAudio);
        project->timeline.applyRecordingSpans(toggleSpans);

        auto saving = m_projects.save(*project, package.packageURL);
        const fs::path saved = co_await saving;
        if (!self) co_return;

        // The recorded input in memory becomes the open project's take: its files are not read back.
        auto reading = inBackground([request, media = project->media] { return takeOf(*request, media); });
        std::shared_ptr<const RecordedTake> take = co_await reading;
        if (!self) co_return;
        becomeCurrent(OpenProject{std::move(*project), saved, std::move(take)}, std::nullopt, true);
        recording.releaseLastTakeResults();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self) co_return;
    removeMadePackage(created);
    Log::project().error("Failed to create project from recording: %@", describeLog(failure));
    // The take's files stay where they are and its recorded input stays in memory: "Try again" hands
    // the same take to the trigger once more.
    QPointer<AppState> app(&m_app);
    m_model.showError(L10n::format("content.error.create_project", "Failed to create project: %@", describeError(failure)),
                      [app] {
                          if (app && app->recording().lastRecordingURL()) app->navigation().setShowEditor(true);
                      });
}

// MARK: - Recovery

std::size_t StudioProjectFlows::refreshRecovery() {
    try {
        m_recovery = m_store.drafts();
    } catch (...) {
        const auto failure = std::current_exception();
        Log::project().error("Failed to list recovery drafts: %@", describeLog(failure));
        m_model.showError(describeError(failure));
    }
    const std::size_t count = m_recovery.drafts.size() + m_recovery.unreadable.size();
    m_model.setRecoveryDraftCount(count);
    emit recoveryChanged();
    return count;
}

void StudioProjectFlows::discard(const Uuid& projectID) {
    discardWith([&] { m_store.discard(projectID); });
}

void StudioProjectFlows::discardUnreadable(const std::string& fileName) {
    discardWith([&] { m_store.discardUnreadable(fileName); });
}

void StudioProjectFlows::discardWith(const std::function<void()>& removal) {
    try {
        removal();
    } catch (...) {
        m_model.showError(describeError(std::current_exception()));
        return;
    }
    refreshRecovery();
}

bool StudioProjectFlows::restore(const ProjectRecoveryStore::Draft& draft) {
    try {
        // A draft whose package was moved, replaced or never was one must not aim the next save at
        // whatever lies at its old location now.
        std::error_code error;
        if (!fs::is_directory(draft.packageURL, error)) throw missingFile(draft.packageURL);
        if (lowerExtension(draft.packageURL) != ".vorlane")
            throw VorlaneError(L10n::string("content.recovery.not_a_package",
                                            "This draft does not belong to a Tessary project package."),
                               "Draft package without the package extension: " + draft.packageURL.string());
        if (const auto stored = storedProjectID(draft.packageURL); stored && *stored != draft.project.id)
            throw VorlaneError(L10n::string("content.recovery.other_project",
                                            "Another project is stored where this draft\u2019s project was. "
                                            "Discard the draft or move its project back."),
                               "Draft package holds another project: " + draft.packageURL.string());
        // The package check decodes the streams once; that decoding is the open project's take.
        std::shared_ptr<const RecordedTake> take = m_packages.validatedTake(draft.project, draft.packageURL);
        VorlaneProject project = draft.project;
        project.media.resolveURLs(draft.packageURL);
        if (!fs::exists(project.media.videoURL, error)) throw missingFile(project.media.videoURL);
        becomeCurrent(OpenProject{std::move(project), draft.packageURL, std::move(take)}, draft.revision, false);
        return true;
    } catch (...) {
        const auto failure = std::current_exception();
        Log::project().error("Failed to restore a recovery draft: %@", describeLog(failure));
        m_model.showError(describeError(failure));
        return false;
    }
}

// MARK: - Recent projects

const std::vector<RecentProjectInfo>& StudioProjectFlows::recentProjects() const { return m_projects.recentProjects(); }

bool StudioProjectFlows::isOpen(const fs::path& packageURL) const {
    const auto open = m_app.navigation().currentProjectURL();
    if (!open) return false;
    const auto normal = [](const fs::path& path) {
        fs::path made = path.lexically_normal();
        if (!made.has_filename()) made = made.parent_path();   // "a.vorlane/" is "a.vorlane"
        return made;
    };
    return normal(packageURL) == normal(*open);
}

void StudioProjectFlows::rename(const RecentProjectInfo& entry, const std::string& newName) {
    if (isOpen(entry.packageURL)) {
        if (EditorModel* editor = m_app.editorSession().editor()) {
            editor->rename(newName);
            return;
        }
    }
    [](QPointer<StudioProjectFlows> self, ProjectManager* projects, fs::path package, std::string name) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto renaming = projects->rename(package, name);
            co_await renaming;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self) emit self->renameFailed(QString::fromStdString(describeError(failure)));
    }(QPointer<StudioProjectFlows>(this), &m_projects, entry.packageURL, newName);
}

void StudioProjectFlows::removeFromRecent(const Uuid& id) {
    for (const RecentProjectInfo& entry : m_projects.recentProjects())
        if (entry.id == id && isOpen(entry.packageURL)) return;   // the open project stays listed
    m_projects.removeFromRecent(id);
}

void StudioProjectFlows::showInFileManager(const fs::path& packageURL) { FileManager::showItem(packageURL); }

}  // namespace vorlane
