#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorlane {

using StringTable = std::unordered_map<std::string, std::string>;

// A folder of string tables, one per language: "<code>.json", a flat JSON object of key → text
// ("en.json", "zh-Hans.json"). Its localizations are the table names present. The files are read
// when asked for, so a bundle is a cheap value. Thread-safe (it holds only its path).
class LocalizationBundle {
public:
    explicit LocalizationBundle(std::filesystem::path folder);

    // The program's own tables: "l10n" in $VORLANE_RESOURCES_DIR when that is set to an absolute
    // path, else in the program's data folder (InstallLayout::dataFolder: "../share/vorlane" from an
    // installed executable, the build folder's mirror of it for a program run from there).
    static LocalizationBundle main();

    const std::filesystem::path& folder() const { return m_folder; }

    // The codes of the tables present, sorted; a missing folder has none.
    std::vector<std::string> localizations() const;

    // The table of one localization; nullopt when there is none or it cannot be read (logged).
    // Entries whose value is not text are left out.
    std::optional<StringTable> stringTable(std::string_view localization) const;

private:
    std::filesystem::path m_folder;
};

}  // namespace vorlane
