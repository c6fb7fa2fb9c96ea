#pragma once

// Absolute file URL strings ("file:///home/ana/My%20Demo.vorlane/") for the places the program
// stores a location as a URL: recovery drafts, the recent-projects list and background pictures.
// Standard C++ only. Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane::FileURL {

// The percent-encoded file URL of an absolute path; a folder's URL ends with "/" when `isFolder`.
std::string fromPath(const std::filesystem::path& path, bool isFolder = true);

// The local path of a "file:" URL; none for any other scheme, a host other than empty or
// "localhost", a relative path or text that is no valid URL.
std::optional<std::filesystem::path> toPath(std::string_view url);

}  // namespace vorlane::FileURL
