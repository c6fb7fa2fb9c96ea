#pragma once

// Reads picture files (PNG, JPEG, GIF, BMP and the other formats Qt decodes) into an Image. Files
// named by projects and presets come from other users: only regular files are opened (a symbolic
// link, folder or device is refused), and the file size and the decoded size are checked against
// the limits before any pixel memory is allocated.

#include "Platform/Imaging/Image.h"

#include <cstdint>
#include <filesystem>

namespace vorlane {

struct ImageFileLimits {
    std::uintmax_t maxFileBytes = 64u << 20;
    int maxSide = 8192;                     // pixels, each side
    int64_t maxPixels = int64_t{32} << 20;  // width × height
};

// The picture as premultiplied RGBA. Throws ImagingError when the file cannot be opened or decoded
// or exceeds a limit (and FileAccessError's message is folded into it). Thread-safe.
Image readImageFile(const std::filesystem::path& path, const ImageFileLimits& limits = {});

}  // namespace vorlane
