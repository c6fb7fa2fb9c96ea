#include "App/State/InstallLayout.h"

#include <string>
#include <system_error>

namespace vorlane::InstallLayout {

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return (fs::status(path, error).permissions() & exec) != fs::perms::none;
}

}  // namespace

fs::path dataFromExecutable() { return VORLANE_DATA_FROM_EXECUTABLE; }

fs::path helpersFromExecutable() { return VORLANE_HELPERS_FROM_EXECUTABLE; }

std::optional<fs::path> dataFolder(const fs::path& executable, std::string_view entry) {
    if (executable.empty()) return std::nullopt;
    const fs::path relative = dataFromExecutable();
    for (fs::path folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        const fs::path data = (folder / relative).lexically_normal();
        if (isFolder(data / std::string(entry))) return data;
        if (folder == folder.root_path()) break;
    }
    return std::nullopt;
}

fs::path helperProgram(const fs::path& executable, std::string_view name) {
    if (executable.empty()) return {};
    const fs::path folder = executable.parent_path();
    for (const fs::path& candidate : {folder / std::string(name),
                                      (folder / helpersFromExecutable() / std::string(name)).lexically_normal()})
        if (isExecutableFile(candidate)) return candidate;
    return {};
}

}  // namespace vorlane::InstallLayout
