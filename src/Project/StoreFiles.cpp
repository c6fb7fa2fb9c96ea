#include "Project/StoreFiles.h"

#include "Platform/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vorlane::StoreFiles {

bool itemExists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        throw FileAccessError(to, "move \"" + from.filename().string() + "\" to", errno);
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::string_view suffix) {
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = path;
        candidate += std::string(suffix);
        if (n > 1) candidate += "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno != EEXIST || n >= 10000) throw FileAccessError(path, "move aside", errno);
    }
}

namespace {

int64_t nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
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

std::string readStoreFile(const std::filesystem::path& path) { return readFileLimited(path, kMaxStoreFileBytes); }

}  // namespace vorlane::StoreFiles
