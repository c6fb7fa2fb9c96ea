#pragma once

// File-system steps on plain POSIX calls that the standard library does not offer: no link is ever
// followed, a rename never replaces, a copy runs in the kernel where it can. Every function is
// thread-safe (no state) and throws FileAccessError with the failing call's errno unless it says
// otherwise.

#include <chrono>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::FileSystem {

// True when anything is at `path`, a dangling symbolic link included (lstat, not stat).
bool itemExists(const std::filesystem::path& path);

// True when the item at `path` itself (not a link) is a regular file this process may read.
bool isReadableRegularFile(const std::filesystem::path& path);

// Renames `from` to `to` only if nothing is at `to` (renameat2 with RENAME_NOREPLACE), so an item
// that appeared at the destination is never replaced. EEXIST when something is there.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Keeps a file that could not be read under a free sibling name "<name><suffix>", then
// "<name><suffix>-2", … so that writing a new file at `path` loses nothing. Returns the new path.
std::filesystem::path moveAside(const std::filesystem::path& path, std::string_view suffix);

// What tells one version of a file from another without reading it: the item (not a link it may
// be) by device and inode, its size, and its modification and change times in nanoseconds.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the item at `path`; none when nothing is there.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// True when the file has not changed for `age`. File times tick coarsely (a few milliseconds), so a
// file changed twice within one tick keeps its identity; only a settled identity proves that the
// content is still what it was when it was read.
bool isSettled(const FileIdentity& identity, std::chrono::nanoseconds age = std::chrono::seconds(2));

// The kind and permission bits of the item at `path` itself (lstat); none when nothing is there.
struct ItemStatus {
    enum class Kind { regularFile, folder, symbolicLink, other };
    Kind kind = Kind::other;
    unsigned permissions = 0;   // the low 12 mode bits
};
ItemStatus itemStatus(const std::filesystem::path& path);

// Creates one folder with `permissions` (the process's umask applies); false when something is
// already at `path`. Other failures throw FileAccessError naming `operation`.
bool createFolder(const std::filesystem::path& path, unsigned permissions, const std::string& operation = "create");

// Copies the regular file `from` to the new file `to` (which must not exist) with `permissions`, in
// chunks: in the kernel (copy_file_range) where the file systems allow it, else through a buffer.
// Neither path may be a link. `stop` is looked at between chunks; false when it stopped the copy,
// which leaves a partial `to` for the caller to remove.
bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to, unsigned permissions,
              const std::stop_token& stop = {});

// The names in a folder ("." and ".." left out), in the order the folder gives them; none when the
// folder does not exist.
std::optional<std::vector<std::string>> folderEntries(const std::filesystem::path& folder);

// Deletes one file (never a folder); nothing at `path` is no error.
void removeFile(const std::filesystem::path& path);
// True when this process may create files in `folder` (access W_OK); never throws.
bool isWritableFolder(const std::filesystem::path& folder);

}  // namespace vorlane::FileSystem
