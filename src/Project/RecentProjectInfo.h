#pragma once

// One entry of the recently used projects: what the sidebar lists and the project manager stores.

#include "Core/Uuid.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace vorlane {

struct RecentProjectInfo {
    Uuid id;                                       // the project's id
    std::string name;                              // as of the last open, save or rename here
    std::filesystem::path packageURL;              // the package folder, without a trailing slash
    double duration = 0;                           // s of recorded video (media.duration)
    std::chrono::system_clock::time_point lastOpened;

    // The sidebar's text for lastOpened, relative to now ("today", "3 days ago", …). English only:
    // the system's relative-date words are not available here.
    std::string formattedDate(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;

    bool operator==(const RecentProjectInfo&) const = default;
};

}  // namespace vorlane
