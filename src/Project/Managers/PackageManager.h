#pragma once

// Project packages on disk: a folder "<name>.vorlane" holding "project.json" and a "recording"
// folder with the take's media and event streams. Making them from a take or an imported video,
// opening them, and checking a project against its package.

#include "Models/CaptureMeta.h"
#include "Models/MouseRecording.h"
#include "Models/RecordedTake.h"
#include "Project/FinishedTake.h"
#include "Project/OpenProject.h"
#include "Project/InteropBlock.h"
#include "Project/Managers/PackageManagerError.h"
#include "Project/VorlaneProject.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

// What creation hands back; the caller builds and saves the VorlaneProject from it.
struct PackageInfo {
    std::filesystem::path packageURL;           // the package folder
    std::filesystem::path projectJSONURL;       // package + "project.json" (not written by creation)
    std::filesystem::path videoURL;             // package + videoRelativePath
    std::filesystem::path mouseDataURL;         // package + "recording/recording.mouse.json" (never written)
    std::string videoRelativePath;              // "recording/recording" plus "." and the video's extension
    std::string mouseDataRelativePath;
    std::optional<std::string> micAudioRelativePath;
    std::optional<std::string> systemAudioRelativePath;
    std::optional<std::string> webcamRelativePath;
    double webcamStartOffset = 0;               // s, as the caller gave it
    std::optional<double> webcamDuration;       // s
    std::optional<InteropBlock> interop;        // only when recorded events were written

    bool operator==(const PackageInfo&) const = default;
};

// A finished take as it is, and what the package adds to it.
struct TakePackageRequest {
    std::string name;                           // the package name, without ".vorlane"
    std::filesystem::path parentFolder;         // where the package is made (created if missing)
    // Its screen video is required; the camera's timing is checked only with a camera file; a take
    // without a start date is dated at the call. The spans are the project's, not the package's.
    FinishedTake take;
    CaptureMeta captureMeta;
    std::string appVersion;
};

// Holds no state: every operation may run on any thread, side by side with others. Creation and
// loading run on the caller's thread and take as long as the copies and reads take.
class PackageManager {
public:
    static PackageManager& shared();

    // Makes "<name>.vorlane" in the parent folder (or "<name> (2).vorlane", … when taken), copies
    // the media in, has the event-stream writer write the take's events, and returns the package's
    // facts. Sources are only read. Nothing is left behind when it fails (unless removing the
    // half-made folder failed too; the log says so then).
    // Throws PackageManagerError, FileAccessError or the event-stream writer's error.
    PackageInfo createPackageV4(const TakePackageRequest& take) const;

    // The package of an imported video: the video is copied (never moved) into "recording", named
    // "recording." plus its own extension when that is a safe one (1 to 8 ASCII letters and
    // digits), else `containerExtension` (the container's usual one, from a probe) when that is,
    // else without an extension.
    PackageInfo createPackageFromVideo(const std::string& name, const std::filesystem::path& videoURL,
                                       const std::filesystem::path& parentFolder,
                                       const std::string& containerExtension = {}) const;

    // The rule every media source meets before anything is made on disk: an absolute path to a
    // readable regular file, links resolved. Returns the resolved path; throws
    // PackageManagerError(invalidMediaSource) naming the path as given.
    static std::filesystem::path validatedMediaSource(const std::filesystem::path& source);

    // Reads "project.json", refuses other format versions, gives an older package with event
    // streams its interop block, validates the project against the package and resolves the
    // media locations. The file on disk is not changed.
    // Throws PackageManagerError, JsonError or the file system's error.
    VorlaneProject load(const std::filesystem::path& packageURL) const;

    // Opens the package as the editor works on it: what `load` does, with the event streams decoded
    // once, into the project's recorded take, and that one decoding serving as the check that they
    // decode. A stream that does not (or holds more than its take can have recorded) fails as
    // `load` fails, with requiredRecordingFileUnavailable naming it; a pointer path that cannot be
    // smoothed leaves the take without recorded input. Same errors as `load`.
    OpenProject open(const std::filesystem::path& packageURL) const;

    // What `open` does with a project already read (a recovery draft's): checks it against the
    // package as `validate` does, with the one decoding of the event streams that check needs kept as
    // the project's recorded take (empty without recorded input). Same errors as `open`.
    std::shared_ptr<const RecordedTake> validatedTake(const VorlaneProject& project,
                                                      const std::filesystem::path& packageURL) const;

    // The project of a "project.json" text, as `load` reads it: the version decides before the rest
    // of the document, so an older or newer document is told as such, not as whichever key it lacks.
    // Throws PackageManagerError or JsonError.
    static VorlaneProject decodeProjectFile(std::string_view text);

    // Checks `project` against `packageURL` and changes nothing: sound camera timing; every stored
    // path inside the package; when there is an interop block, a readable primary video and
    // metadata and event-stream files that decode. The first problem is thrown. Given the take
    // already read from this package's streams (the open project's), the streams are not decoded
    // again: they must only still be readable files.
    void validate(const VorlaneProject& project, const std::filesystem::path& packageURL,
                  const RecordedTake* take = nullptr) const;

private:
    VorlaneProject readProject(const std::filesystem::path& packageURL) const;
    static void resolveMedia(VorlaneProject& project, const std::filesystem::path& packageURL);
};

namespace PackagePaths {

// The location of a stored package-relative path inside the package: refused (unsafeProjectPath)
// when the path is empty, absolute or starts with "~", has a ".." piece or a control character, or
// when, with symbolic links resolved, it does not lead strictly inside the package's real folder.
// Links of the path itself are not resolved in the result.
std::filesystem::path containedURL(const std::string& storedPath, const std::filesystem::path& packageURL);

// True when `text` holds a control or format character (Unicode Cc or Cf) or is not valid UTF-8.
bool containsControlCharacter(std::string_view text);

// True when the package name may be used: not empty after trimming white space, not "." or "..",
// without "/" and control characters.
bool isValidPackageName(const std::string& name);

}  // namespace PackagePaths

}  // namespace vorlane
