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

    // What "vorlane --version" prints: "vorlane 0.1.0", with " (build N)" when the build number is set.
    std::string versionLine() const;
    // When "--version" is among the arguments (argv[0] is not looked at): prints versionLine() and a
    // line feed on the standard output and ends the process with status 0. Otherwise returns at once.
    // Called before any QApplication exists, so it needs no display.
    static void answerIfAsked(int argc, const char* const* argv);
};

}  // namespace vorlane
