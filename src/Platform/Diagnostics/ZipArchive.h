#pragma once

#include "Core/VorlaneError.h"

#include <filesystem>
#include <string>

namespace vorlane {

// A ZIP archive that libarchive could not make; what() carries libarchive's own words.
class ZipArchiveError : public VorlaneError {
public:
    using VorlaneError::VorlaneError;
};

// The bytes of a standard ZIP archive (deflate) of `folder` that keeps the folder itself as its one
// top-level entry, as "zip -r" run beside it does: "<name>/", then its files and sub-folders (an
// empty one as an entry of its own), each folder's items in name order. Only regular files and
// folders are taken; links and other items are left out, and no link is followed. Names are
// stored as UTF-8. Thread-safe. Throws ZipArchiveError, or FileAccessError for a file it cannot read.
std::string zipFolder(const std::filesystem::path& folder);

}  // namespace vorlane
