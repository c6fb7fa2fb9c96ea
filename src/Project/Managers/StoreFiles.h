#pragma once

// File steps shared by the project's stores and package operations. Every function is thread-safe
// (no state) and throws FileAccessError with the failing call's errno.

#include "Platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorlane::StoreFiles {

// The file-system steps the stores share, from the platform layer.
using FileSystem::FileIdentity;
using FileSystem::fileIdentity;
using FileSystem::isSettled;
using FileSystem::itemExists;
using FileSystem::moveAside;
using FileSystem::renameNoReplace;

// The whole content of a small store file (presets, settings, drafts, project.json); a link or
// anything but a regular file is refused.
inline constexpr std::uintmax_t kMaxStoreFileBytes = 256u << 20;
std::string readStoreFile(const std::filesystem::path& path);

}  // namespace vorlane::StoreFiles
