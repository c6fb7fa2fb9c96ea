#include "Project/StoreFiles.h"

#include "Platform/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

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

std::string readStoreFile(const std::filesystem::path& path) { return readFileLimited(path, kMaxStoreFileBytes); }

}  // namespace vorlane::StoreFiles
