#include "Project/ProjectCopy.h"

#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Project/BackgroundWork.h"
#include "Project/PackageManager.h"
#include "Project/StoreFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = std::size_t{8} << 20;   // between two looks at the stop token

struct Descriptor {
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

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

// Copies one regular file in chunks (in the kernel where it can); false when stopped.
bool copyFile(const fs::path& from, const fs::path& to, mode_t mode, const std::stop_token& stop) {
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) throw FileAccessError(from, "open", errno);
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
    if (out.fd < 0) throw FileAccessError(to, "create", errno);
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (stop.stop_requested()) return false;
        ssize_t copied = -1;
        if (kernelCopy) {
            copied = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, kChunkBytes, 0);
            if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(std::size_t{1} << 20);
            copied = ::read(in.fd, buffer.data(), buffer.size());
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t n = ::write(out.fd, buffer.data() + written, static_cast<std::size_t>(copied - written));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) throw FileAccessError(to, "write", errno);
                written += n;
            }
        }
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0) throw FileAccessError(from, "copy", errno);
        if (copied == 0) break;
    }
    if (::fchmod(out.fd, mode & 07777) != 0) throw FileAccessError(to, "set the permissions of", errno);
    return true;
}

// Copies the folder's contents into `to` (which exists) without following any link; false when stopped.
bool copyTree(const fs::path& from, const fs::path& to, const std::stop_token& stop) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(from, fs::directory_options::none, error), end; it != end;
         it.increment(error)) {
        if (error) break;
        if (stop.stop_requested()) return false;
        const fs::path target = to / it->path().lexically_relative(from);   // never through a link
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) throw FileAccessError(it->path(), "read", errno);
        if (S_ISLNK(info.st_mode)) {
            fs::create_symlink(fs::read_symlink(it->path()), target);   // kept as a link, pointing where it did
        } else if (S_ISDIR(info.st_mode)) {
            if (::mkdir(target.c_str(), info.st_mode & 07777) != 0) throw FileAccessError(target, "create", errno);
        } else if (S_ISREG(info.st_mode)) {
            if (!copyFile(it->path(), target, info.st_mode, stop)) return false;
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
    if (::mkdir(temporary.path.c_str(), 0755) != 0) {
        const int error = errno;
        temporary.path.clear();   // not ours: nothing to delete
        throw FileAccessError(destination.parent_path(), "create a temporary package in", error);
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

QCoro::Task<Outcome> save(VorlaneProject project, fs::path source, fs::path destination, std::stop_token stop) {
    const PackageManager* packages = &PackageManager::shared();
    auto work = [project = std::move(project), source = std::move(source), destination = std::move(destination),
                 stop, packages] { return saveBlocking(project, source, destination, stop, *packages); };
    auto task = inBackground(std::move(work));
    co_return co_await task;
}

}  // namespace ProjectCopy

}  // namespace vorlane
