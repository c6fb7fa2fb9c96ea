#include "Platform/FileSystem.h"

#include "Platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

namespace vorlane::FileSystem {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyChunkBytes = std::size_t{8} << 20;   // between two looks at the stop token

int64_t nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

struct Descriptor {
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool itemExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isReadableRegularFile(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

void renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        throw FileAccessError(to, "move \"" + from.filename().string() + "\" to", errno);
}

fs::path moveAside(const fs::path& path, std::string_view suffix) {
    for (int n = 1;; ++n) {
        fs::path candidate = path;
        candidate += std::string(suffix);
        if (n > 1) candidate += "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno != EEXIST || n >= 10000) throw FileAccessError(path, "move aside", errno);
    }
}

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                        static_cast<int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

bool isSettled(const FileIdentity& identity, std::chrono::nanoseconds age) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now) - std::max(identity.modifiedNs, identity.changedNs) >= age.count();
}

ItemStatus itemStatus(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw FileAccessError(path, "read", errno);
    ItemStatus status;
    status.permissions = static_cast<unsigned>(info.st_mode & 07777);
    if (S_ISREG(info.st_mode)) status.kind = ItemStatus::Kind::regularFile;
    else if (S_ISDIR(info.st_mode)) status.kind = ItemStatus::Kind::folder;
    else if (S_ISLNK(info.st_mode)) status.kind = ItemStatus::Kind::symbolicLink;
    return status;
}

bool createFolder(const fs::path& path, unsigned permissions, const std::string& operation) {
    if (::mkdir(path.c_str(), static_cast<mode_t>(permissions & 07777)) == 0) return true;
    if (errno == EEXIST) return false;
    throw FileAccessError(path, operation, errno);
}

bool copyFile(const fs::path& from, const fs::path& to, unsigned permissions, const std::stop_token& stop) {
    const auto mode = static_cast<mode_t>(permissions & 07777);
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) throw FileAccessError(from, "open", errno);
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.fd < 0) throw FileAccessError(to, "create", errno);
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (stop.stop_requested()) return false;
        ssize_t copied = -1;
        if (kernelCopy) {
            copied = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, kCopyChunkBytes, 0);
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
    if (::fchmod(out.fd, mode) != 0) throw FileAccessError(to, "set the permissions of", errno);
    return true;
}

std::optional<std::vector<std::string>> folderEntries(const fs::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(folder.c_str()), ::closedir);
    if (!handle) {
        if (errno == ENOENT) return std::nullopt;
        throw FileAccessError(folder, "list", errno);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(handle.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    if (errno != 0) throw FileAccessError(folder, "list", errno);
    return names;
}

void removeFile(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw FileAccessError(path, "delete", errno);
}

bool isWritableFolder(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

}  // namespace vorlane::FileSystem
