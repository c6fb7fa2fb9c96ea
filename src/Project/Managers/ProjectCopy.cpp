#include "Project/Managers/ProjectCopy.h"

#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"
#include "Platform/Log.h"
#include "Core/Async/BackgroundWork.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/StoreFiles.h"

#include <cerrno>
#include <vector>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

// Deletes the temporary package on every way out; an error of that deletion is only logged.
struct TemporaryPackage {
    fs::path path;
    ~TemporaryPackage() {
        if (path.empty()) return;
        std::error_code error;
        fs::remove_all(path, error);
        if (error) Log::project().error("Failed to remove the temporary copy %@: %@", path, error.message());
    }
};

// Copies the folder's contents into `to` (which exists) without following any link; false when stopped.
bool copyTree(const fs::path& from, const fs::path& to, const std::stop_token& stop) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(from, fs::directory_options::none, error), end; it != end;
         it.increment(error)) {
        if (error) break;
        if (stop.stop_requested()) return false;
        const fs::path target = to / it->path().lexically_relative(from);   // never through a link
        using Kind = FileSystem::ItemStatus::Kind;
        const FileSystem::ItemStatus info = FileSystem::itemStatus(it->path());
        if (info.kind == Kind::symbolicLink) {
            fs::create_symlink(fs::read_symlink(it->path()), target);   // kept as a link, pointing where it did
        } else if (info.kind == Kind::folder) {
            if (!FileSystem::createFolder(target, info.permissions)) throw FileAccessError(target, "create", EEXIST);
        } else if (info.kind == Kind::regularFile) {
            if (!FileSystem::copyFile(it->path(), target, info.permissions, stop)) return false;
        } else {
            Log::project().warning("Left out %@ of the copy: not a file, folder or link", it->path());
        }
    }
    if (error) throw FileAccessError(from, "list", error.value());
    return true;
}

bool isInside(const fs::path& candidate, const fs::path& folder) {
    auto c = candidate.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++c) {
        if (f->empty()) continue;   // a trailing slash
        if (c == candidate.end() || *c != *f) return false;
    }
    return true;
}

}  // namespace

ProjectCopyError ProjectCopyError::destinationExists(const fs::path& destination) {
    return {Reason::destinationExists, "The file \u201C" + destination.filename().string() +
                                           "\u201D couldn\u2019t be saved because a file with the same name "
                                           "already exists."};
}

ProjectCopyError ProjectCopyError::destinationInsideSource() {
    return {Reason::destinationInsideSource,
            "A project can\u2019t be saved inside its own package. Choose a location outside it."};
}

namespace ProjectCopy {

Outcome saveBlocking(const VorlaneProject& project, const fs::path& source, const fs::path& destination,
                     std::stop_token stop, const PackageManager& packages) {
    if (!destination.is_absolute() || destination.filename().empty() || StoreFiles::itemExists(destination))
        throw ProjectCopyError::destinationExists(destination);
    packages.validate(project, source);

    const fs::path resolvedSource = fs::canonical(source);
    const fs::path resolvedDestination = fs::weakly_canonical(destination);
    if (isInside(resolvedDestination, resolvedSource)) throw ProjectCopyError::destinationInsideSource();

    VorlaneProject copy = project;
    copy.id = Uuid::random();

    TemporaryPackage temporary{destination.parent_path() / (".quillmere-copy-" + Uuid::random().toString() + ".vorlane")};
    try {
        if (!FileSystem::createFolder(temporary.path, 0755)) throw FileAccessError(temporary.path, "create", EEXIST);
    } catch (const FileAccessError& failure) {
        temporary.path.clear();   // not ours: nothing to delete
        throw FileAccessError(destination.parent_path(), "create a temporary package in", failure.errorNumber());
    }
    if (!copyTree(resolvedSource, temporary.path, stop) || stop.stop_requested()) return Cancelled{};

    packages.validate(copy, temporary.path);
    writeFileAtomically(temporary.path / "project.json", copy.encodeToJSON());
    try {
        StoreFiles::renameNoReplace(temporary.path, destination);
    } catch (const FileAccessError& error) {
        if (error.errorNumber() == EEXIST || error.errorNumber() == ENOTEMPTY)
            throw ProjectCopyError::destinationExists(destination);
        throw;
    }
    temporary.path.clear();   // moved into place
    copy.media.resolveURLs(destination);
    return copy;
}

QCoro::Task<Outcome> save(VorlaneProject project, fs::path source, fs::path destination, const PackageManager& packages,
                          std::stop_token stop) {
    auto work = [project = std::move(project), source = std::move(source), destination = std::move(destination),
                 stop, packages = &packages] { return saveBlocking(project, source, destination, stop, *packages); };
    auto task = inBackground(std::move(work));
    co_return co_await task;
}

}  // namespace ProjectCopy

}  // namespace vorlane
