#pragma once

#include <string>

namespace vorlane {

// What the build says of itself, from the CMake settings VORLANE_BUILD_NUMBER and
// VORLANE_RELEASE_DATE and the project's version; "unknown" for a setting left empty.
struct BuildInfo {
    std::string version;       // "0.1.0"
    std::string build;         // the build number
    std::string releaseDate;   // as the release sets it, "2026-03-01"

    static const BuildInfo& current();   // Thread-safe.
};

}  // namespace vorlane
