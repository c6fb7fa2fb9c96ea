#pragma once

#include "Core/VorlaneError.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorlane {

class FileAccessError : public VorlaneError {
public:
    FileAccessError(const std::filesystem::path& path, const std::string& operation, int errorNumber);
    int errorNumber() const noexcept { return m_errorNumber; }

private:
    int m_errorNumber;
};

// The one way the program writes a user file: a temporary sibling (".name-XXXXXX", never ending in
// ".json", so no reader mistakes it for the real thing), flushed and fsynced, renamed over the
// destination, then the folder fsynced. A failure at any step leaves the old file as it was and
// removes the temporary. `mode` holds the permission bits of a new file (0644, 0600). Thread-safe.
void writeFileAtomically(const std::filesystem::path& destination, std::string_view bytes, std::uint32_t mode = 0644);

// Reads a whole regular file of at most `maxBytes`; a symbolic link, a folder, a device or a larger
// file is refused. Thread-safe.
std::string readFileLimited(const std::filesystem::path& path, std::uintmax_t maxBytes);

}  // namespace vorlane
