#pragma once

#include "Core/JsonFwd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The project's pointer to the event-stream files of its recording, all as paths relative to the
// package folder (the folder that holds "project.json"). Every reader of recorded input finds the
// streams through it; a project without one has no recorded input. No reader looks at sourceKind or
// eventBundleVersion.
struct InteropBlock {
    struct StreamMap {
        std::optional<std::string> mouseMoves;    // absent: the bundle has no stream of that kind
        std::optional<std::string> mouseClicks;
        std::optional<std::string> keystrokes;
        std::optional<std::string> uiStates;
        bool operator==(const StreamMap&) const = default;
    };

    std::string sourceKind = "strandlog-v2";
    int64_t eventBundleVersion = 1;
    std::string recordingMetadataPath = "recording/metadata.json";
    StreamMap streams;
    std::string primaryVideoPath;   // the screen video the event times refer to

    // The block of a package made from a take: the standard paths of all five files.
    static InteropBlock forRecording(std::string primaryVideoPath);

    bool operator==(const InteropBlock&) const = default;
};

// {"sourceKind", "eventBundleVersion" (integer), "recordingMetadataPath", "streams": {"mouseMoves"?,
// "mouseClicks"?, "keystrokes"?, "uiStates"?}, "primaryVideoPath"}; every key but the four streams is
// required, and absent streams are left out.
Json toJson(const InteropBlock& block);
InteropBlock readInteropBlock(const JsonReader& in);

// A package-relative path as a location inside the package, or nothing when the path could lead
// elsewhere: empty, absolute, with a ".." component or a NUL, or passing through a symbolic link
// below the package folder. The file itself need not exist. Thread-safe.
std::optional<std::filesystem::path> resolvePackagePath(const std::filesystem::path& packageFolder,
                                                        std::string_view relativePath);

}  // namespace vorlane
