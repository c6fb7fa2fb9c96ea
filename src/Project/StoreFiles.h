#pragma once

// File-system steps shared by the project's stores and package operations, on plain POSIX calls.
// Every function is thread-safe (no state) and throws FileAccessError with the failing call's errno.

#include <cstdint>
#include <filesystem>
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

// The whole content of a small store file (presets, settings, drafts, project.json); a link or
// anything but a regular file is refused.
inline constexpr std::uintmax_t kMaxStoreFileBytes = 256u << 20;
std::string readStoreFile(const std::filesystem::path& path);

}  // namespace vorlane::StoreFiles
