#pragma once

// File-system steps shared by the project's stores and package operations, on plain POSIX calls.
// Every function is thread-safe (no state) and throws FileAccessError with the failing call's errno.

#include <chrono>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::StoreFiles {

// True when anything is at `path`, a dangling symbolic link included (lstat, not stat).
bool itemExists(const std::filesystem::path& path);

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

// The whole content of a small store file (presets, settings, drafts, project.json); a link or
// anything but a regular file is refused.
inline constexpr std::uintmax_t kMaxStoreFileBytes = 256u << 20;
std::string readStoreFile(const std::filesystem::path& path);

}  // namespace vorlane::StoreFiles
