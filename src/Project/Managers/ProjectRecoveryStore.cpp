#include "Project/Managers/ProjectRecoveryStore.h"

#include "Core/FileURL.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"
#include "Platform/Log.h"
#include "Platform/StandardFolders.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/StoreFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <utility>

namespace vorlane {

namespace fs = std::filesystem;

RecoveryDraftError::RecoveryDraftError(const fs::path& file)
    : VorlaneError("The file \u201C" + file.filename().string() +
                   "\u201D couldn\u2019t be opened because it isn\u2019t in the correct format.") {}

ProjectRecoveryStore::ProjectRecoveryStore(fs::path directory, const PackageManager& packages)
    : m_directory(std::move(directory)), m_packages(&packages) {}

fs::path ProjectRecoveryStore::draftFile(const Uuid& projectID) const {
    return m_directory / (projectID.toString() + ".json");
}

std::string ProjectRecoveryStore::encode(const Draft& draft) {
    // Written straight out rather than through a document: an hour's camera path is over a hundred
    // thousand samples, and drafts are written every few edits. The keys in sorted order, as a
    // document dump has them.
    static std::atomic<std::size_t> sizeHint{1 << 12};
    json::TextWriter out;
    out.text().reserve(sizeHint.load(std::memory_order_relaxed));
    out.beginObject();
    out.key("packageURL");
    out.string(FileURL::fromPath(draft.packageURL));
    out.key("project");
    writeJson(out, draft.project);
    out.key("revision");
    out.integer(draft.revision);
    out.key("savedAt");
    out.string(formatIsoDate(draft.savedAt));
    out.endObject();
    // A number that is not finite: the document form refuses it, naming where it is.
    if (out.sawNonFinite()) json::requireFinite(Json{{"project", toJson(draft.project)}});
    sizeHint.store(std::max(sizeHint.load(std::memory_order_relaxed), out.text().size() + out.text().size() / 8),
                   std::memory_order_relaxed);
    return out.take();
}

ProjectRecoveryStore::Draft ProjectRecoveryStore::decode(std::string_view text, const fs::path& file) {
    const Json doc = JsonReader::parseText(text);
    const JsonReader in(doc);
    Draft draft;
    draft.project = readVorlaneProject(in["project"]);
    const auto package = FileURL::toPath(in.string("packageURL"));
    if (!package) in["packageURL"].fail("expected a file URL");
    draft.packageURL = *package;
    draft.revision = in.integer<int64_t>("revision");
    draft.savedAt = readTimestamp(in["savedAt"]);
    if (draft.project.version != VorlaneProject::kFormatVersion) throw RecoveryDraftError(file);
    return draft;
}

ProjectRecoveryStore::Draft ProjectRecoveryStore::readChecked(const fs::path& file, const RecordedTake* take,
                                                             const fs::path& takePackage) const {
    Draft draft = decode(StoreFiles::readStoreFile(file), file);
    m_packages->validate(draft.project, draft.packageURL, draft.packageURL == takePackage ? take : nullptr);
    return draft;
}

void ProjectRecoveryStore::write(const Draft& draft, const RecordedTake* take) const {
    m_packages->validate(draft.project, draft.packageURL, take);
    StandardFolders::createPrivateFolders(m_directory);
    const fs::path file = draftFile(draft.id());
    if (StoreFiles::itemExists(file)) {
        std::optional<int64_t> storedRevision;
        try {
            storedRevision = readChecked(file, take, draft.packageURL).revision;
        } catch (const std::exception& error) {
            const fs::path kept = StoreFiles::moveAside(file, ".unreadable");
            Log::project().warning("Moved the unreadable recovery draft aside as %@: %@", kept, error);
        }
        if (storedRevision && draft.revision < *storedRevision) return;   // never replace a newer draft
    }
    writeFileAtomically(file, encode(draft), 0600);
}

int64_t ProjectRecoveryStore::latestRevision(const Uuid& projectID, const RecordedTake* take,
                                             const fs::path& takePackage) const {
    const fs::path file = draftFile(projectID);
    if (!StoreFiles::itemExists(file)) return 0;
    return readChecked(file, take, takePackage).revision;
}

ProjectRecoveryStore::Listing ProjectRecoveryStore::drafts() const {
    Listing listing;
    std::vector<std::string> names;
    for (std::string& name : FileSystem::folderEntries(m_directory).value_or(std::vector<std::string>{})) {
        // Hidden entries are temporary files of writes in progress, ours or another program's.
        if (name.empty() || name.front() == '.') continue;
        if (fs::path(name).extension() == ".json") names.push_back(std::move(name));
    }

    for (const auto& name : names) {
        try {
            listing.drafts.push_back(readChecked(m_directory / name));
        } catch (const std::exception& error) {
            const auto* vorlaneError = dynamic_cast<const VorlaneError*>(&error);
            listing.unreadable.push_back(
                {name, Uuid::parse(fs::path(name).stem().string()),
                 vorlaneError ? vorlaneError->userDescription() : std::string(error.what())});
            Log::project().error("Failed to read recovery draft %@: %@", name, error);
        }
    }
    std::stable_sort(listing.drafts.begin(), listing.drafts.end(),
                     [](const Draft& a, const Draft& b) { return a.savedAt > b.savedAt; });
    return listing;
}

void ProjectRecoveryStore::discard(const Uuid& projectID) const {
    const fs::path file = draftFile(projectID);
    FileSystem::removeFile(file);
}

void ProjectRecoveryStore::discardUnreadable(const std::string& fileName) const {
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.front() == '.' ||
        fs::path(fileName).extension() != ".json")
        throw FileAccessError(m_directory / fileName, "delete", EINVAL);
    const fs::path file = m_directory / fileName;
    FileSystem::removeFile(file);
}

// ---- save guard ---------------------------------------------------------------------------------

ProjectSaveGuard::SaveError ProjectSaveGuard::SaveError::alreadySaving() {
    return SaveError("A save is already in progress. Please wait for it to finish.");
}

ProjectSaveGuard::Ticket::Ticket(Ticket&& other) noexcept
    : m_guard(std::exchange(other.m_guard, nullptr)), m_revisionAtStart(other.m_revisionAtStart) {}

ProjectSaveGuard::Ticket::~Ticket() { finish(); }

void ProjectSaveGuard::Ticket::finish() {
    if (m_guard) m_guard->m_isSaving = false;
    m_guard = nullptr;
}

ProjectSaveGuard::Ticket ProjectSaveGuard::beginSave() {
    if (m_isSaving) throw SaveError::alreadySaving();
    m_isSaving = true;
    return Ticket(this, m_revision);
}

SaveCompletion completeSave(ProjectSaveGuard::Ticket ticket, const ProjectSaveGuard& guard,
                            const ProjectRecoveryStore& store, const Uuid& projectID) {
    const int64_t noted = ticket.revisionAtStart();
    ticket.finish();
    SaveCompletion completion;
    if (guard.revision() != noted) return completion;   // edited meanwhile: still unsaved
    completion.projectIsSaved = true;
    try {
        store.discard(projectID);
    } catch (const std::exception& error) {
        const auto* vorlaneError = dynamic_cast<const VorlaneError*>(&error);
        completion.draftDiscardFailure = vorlaneError ? vorlaneError->userDescription() : std::string(error.what());
        Log::project().error("Failed to remove the recovery draft after saving: %@", error);
    }
    return completion;
}

}  // namespace vorlane
