#include "App/State/LocalizationBundle.h"

#include "App/State/InstallLayout.h"

#include "Core/Json.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Process/ProcessIdentity.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

namespace vorlane {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxTableBytes = 4u << 20;
constexpr std::string_view kTableExtension = ".json";

constexpr std::string_view kTablesFolder = "l10n";

}  // namespace

LocalizationBundle::LocalizationBundle(fs::path folder) : m_folder(std::move(folder)) {}

LocalizationBundle LocalizationBundle::main() {
    if (const char* overridden = std::getenv("VORLANE_RESOURCES_DIR"); overridden && overridden[0] == '/')
        return LocalizationBundle(fs::path(overridden) / kTablesFolder);
    const fs::path& executable = process::executablePath();
    if (auto data = InstallLayout::dataFolder(executable, kTablesFolder)) return LocalizationBundle(*data / kTablesFolder);
    // None: the program runs in English; the log says where the tables were expected.
    const fs::path expected = (executable.parent_path() / InstallLayout::dataFromExecutable() / kTablesFolder).lexically_normal();
    Log::ui().error("No string tables at %s: the program's texts are in English", expected);
    return LocalizationBundle(expected);
}

std::vector<std::string> LocalizationBundle::localizations() const {
    std::vector<std::string> out;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() != kTableExtension || path.stem().string().starts_with(".")) continue;
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        out.push_back(path.stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<StringTable> LocalizationBundle::stringTable(std::string_view localization) const {
    // Only plain table names: a code never reaches outside the folder.
    if (localization.empty() || localization.find('/') != std::string_view::npos || localization.starts_with("."))
        return std::nullopt;
    const fs::path file = m_folder / (std::string(localization) + std::string(kTableExtension));
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) return std::nullopt;
    try {
        const Json json = JsonReader::parseText(readFileLimited(file, kMaxTableBytes));
        if (!json.is_object()) {
            Log::ui().error("String table %s is not a JSON object", file);
            return std::nullopt;
        }
        StringTable table;
        table.reserve(json.size());
        std::size_t skipped = 0;
        for (const auto& [key, value] : json.items()) {
            if (value.is_string()) table.emplace(key, value.get<std::string>());
            else ++skipped;
        }
        if (skipped > 0) Log::ui().warning("String table %s: %ld entries are not text", file, static_cast<long>(skipped));
        return table;
    } catch (const std::exception& failure) {
        Log::ui().error("Failed to read string table %s: %s", file, failure);
        return std::nullopt;
    }
}

}  // namespace vorlane
