#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// A file named on the command line (or by the desktop through the .desktop file's %F): a local
// path made absolute against the launching process's working folder, or the reason it cannot be
// opened. A "file:" URL names its local file (an absolute path without NUL); any other URL is
// refused.
struct OpenArgument {
    std::string original;
    std::optional<std::filesystem::path> file;   // absolute, lexically normal
    std::string refusal;                          // why not, when `file` is empty
};

struct OpenRequests {
    OpenRequests() = delete;

    // The file arguments of `arguments` (without the program's name), in order. Options (a word
    // that starts with "-") are skipped, except after "--".
    static std::vector<OpenArgument> fileArguments(const std::vector<std::string>& arguments,
                                                   const std::filesystem::path& workingFolder);

    // Whether the arguments ask for a new recording ("--new-recording", the desktop entry's action;
    // not after "--").
    static constexpr std::string_view kNewRecordingArgument = "--new-recording";
    static bool asksForNewRecording(const std::vector<std::string>& arguments);

    // Why the file cannot be handed to the studio window, or none: it must exist and be a regular
    // file or a folder (a project package). The text names the file as written, after "Failed to
    // open project: " for a ".vorlane" name and "Failed to open video: " for any other.
    static std::optional<std::string> problem(const std::filesystem::path& file);

    // The alert text for an argument that names no local file.
    static std::string notLocalMessage(const std::string& original);
};

}  // namespace vorlane
