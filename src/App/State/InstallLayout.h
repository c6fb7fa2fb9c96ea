#pragma once

// Where the program's own files lie, found from its executable, so that an installed tree works
// under any prefix and nothing of the build folder is compiled in. An installed program keeps its
// data in "../share/vorlane" and its helper programs in "../libexec/vorlane" from its "bin" folder
// (the relative paths CMake's install folders give, compiled in). The build folder mirrors the data
// folder at the same place from its "src" folder (build/<preset>/share/vorlane, whose entries link to
// the source tree's resources), and the test programs, which lie deeper below the build folder, find
// it by looking upwards from their own folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vorlane::InstallLayout {

// The data folder's path from the folder of the executable, "../share/vorlane" by default.
std::filesystem::path dataFromExecutable();
// The helper programs' folder's path from the folder of the executable, "../libexec/vorlane" by default.
std::filesystem::path helpersFromExecutable();

// The data folder of the program at `executable` that holds the entry `entry` ("l10n"): the
// relative data path taken from the executable's folder, else from the nearest folder above it
// where it leads to such a folder. None when there is none (or `executable` is empty).
std::optional<std::filesystem::path> dataFolder(const std::filesystem::path& executable, std::string_view entry);

// The helper program `name` of the program at `executable`: beside the executable (the build
// folder), else in the helper programs' folder (an installed tree), whichever is first an
// executable regular file. Empty when neither is.
std::filesystem::path helperProgram(const std::filesystem::path& executable, std::string_view name);

}  // namespace vorlane::InstallLayout
