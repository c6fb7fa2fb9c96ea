#include "Platform/ExportFile.h"

#include "Core/Uuid.h"
#include "Platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace fs = std::filesystem;

namespace vorlane {

namespace {

// The path with every link resolved; for a file that does not exist yet, its folder resolved.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

// The process's file-creation mask, read without changing it (umask() can only be read by setting
// it, which would race with other threads creating files).
mode_t currentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    return 022;   // the usual default when the kernel does not say
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool ExportTemporaryFile::isTemporaryName(const std::string& name) {
    const std::string prefix = kPrefix;
    if (name.size() < prefix.size() + 36 || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string uuid = name.substr(prefix.size(), 36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? uuid[i] != '-' : !isHexDigit(uuid[i])) return false;
    }
    const std::string rest = name.substr(prefix.size() + 36);
    return rest.empty() || (rest[0] == '.' && rest.find('/') == std::string::npos);
}

ExportTemporaryFile::ExportTemporaryFile(const fs::path& destination) {
    const fs::path folder = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    std::string name = std::string(kPrefix) + Uuid::random().toString();
    if (destination.has_extension()) name += destination.extension().string();
    m_path = folder / name;
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) throw FileAccessError(m_path, "create", errno);
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        ::unlink(m_path.c_str());
        throw FileAccessError(m_path, "lock", error);
    }
}

ExportTemporaryFile::~ExportTemporaryFile() {
    if (!m_committed) ::unlink(m_path.c_str());
    if (m_fd >= 0) ::close(m_fd);
}

void ExportTemporaryFile::commit(const fs::path& destination) {
    struct stat info {};
    if (::lstat(m_path.c_str(), &info) != 0) throw FileAccessError(m_path, "stat", errno);
    if (!S_ISREG(info.st_mode) || info.st_size <= 0) throw FileAccessError(m_path, "write", EIO);
    // Private while written; once finished, the mode any new file of the user's gets.
    const mode_t mode = 0666 & ~currentUmask();
    struct stat held {};
    const bool same = ::fstat(m_fd, &held) == 0 && held.st_dev == info.st_dev && held.st_ino == info.st_ino;
    if ((same ? ::fchmod(m_fd, mode) : ::chmod(m_path.c_str(), mode)) != 0)
        throw FileAccessError(m_path, "chmod", errno);
    if (::rename(m_path.c_str(), destination.c_str()) != 0) throw FileAccessError(destination, "rename", errno);
    m_committed = true;
}

void ExportTemporaryFile::removeLeftovers(const fs::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!directory) return;
    const int folderFd = ::dirfd(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        // Only regular files of this user that no running export holds.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
    }
}

bool exportDestinationConflicts(const fs::path& destination, const std::vector<fs::path>& sources) {
    const fs::path target = resolved(destination);
    struct stat targetInfo {};
    const bool targetExists = ::stat(target.c_str(), &targetInfo) == 0;
    for (const fs::path& source : sources) {
        if (source.empty()) continue;
        if (resolved(source) == target) return true;
        struct stat sourceInfo {};
        if (targetExists && ::stat(source.c_str(), &sourceInfo) == 0 && sourceInfo.st_dev == targetInfo.st_dev &&
            sourceInfo.st_ino == targetInfo.st_ino)
            return true;
    }
    return false;
}

}  // namespace vorlane
