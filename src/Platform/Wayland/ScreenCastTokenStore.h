#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

// The screen-cast portal's restore token of this machine: with it the desktop brings back the last
// choice of display or window without showing its chooser again. A file of the application-support
// folder named after the host, so a home folder shared between machines keeps one per machine.
class ScreenCastTokenStore {
public:
    // `folder`: where the file lives (the application-support folder's "ScreenCast" by default).
    explicit ScreenCastTokenStore(std::filesystem::path folder = {});

    // None when nothing is kept or the file is unreadable or malformed. Never throws.
    std::optional<std::string> load() const;
    // Keeps `token` (an empty one forgets it). Logs a failure; never throws.
    void save(const std::string& token) const;

    std::filesystem::path file() const;

private:
    std::filesystem::path m_folder;
};

}  // namespace vorlane
