#pragma once

// File steps shared by the project's stores and package operations. Every function is thread-safe
// (no state) and throws FileAccessError with the failing call's errno.

#include "Core/Json.h"
#include "Platform/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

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

namespace vorlane {

// One JSON file of an application store (render presets, generation settings and their presets):
// read whole through the JSON kit, written pretty-printed and atomically into a private folder. A
// file that failed to load is kept aside as "<name>.unreadable" (then "-2", …) before the first
// write replaces it, so a damaged store loses nothing. Not thread-safe: one owner uses it.
class JsonStoreFile {
public:
    explicit JsonStoreFile(std::filesystem::path path) : m_path(std::move(path)) {}
    const std::filesystem::path& path() const { return m_path; }

    // `read(JsonReader)` of the file's document; nothing when no file is there. When reading or
    // decoding fails, the file counts as unreadable and the error is thrown on.
    template <class Read> auto load(Read read) -> std::optional<std::invoke_result_t<Read, const JsonReader&>> {
        if (!StoreFiles::itemExists(m_path)) return std::nullopt;
        try {
            const Json document = JsonReader::parseText(StoreFiles::readStoreFile(m_path));
            return read(JsonReader(document));
        } catch (...) {
            m_unreadable = true;
            throw;
        }
    }

    // Writes `document`; where an unreadable earlier file was kept, if one was. Throws JsonError for a
    // document that cannot be written and FileAccessError, leaving the old file as it was.
    std::optional<std::filesystem::path> save(const Json& document);

private:
    std::filesystem::path m_path;
    bool m_unreadable = false;
};

}  // namespace vorlane
