#pragma once

// The name the save-as panel proposes for a copy of the open project.

#include <filesystem>
#include <string>

namespace vorlane {

// In `folder`: "<name>.vorlane" while nothing there is so named, else "Copy Of <name>.vorlane"
// (localized), numbered from 2 until the name is free. A package is a folder: proposing an
// existing one would make the panel open it instead of saving.
std::string proposedCopyName(const std::filesystem::path& folder, const std::string& projectName);

}  // namespace vorlane
