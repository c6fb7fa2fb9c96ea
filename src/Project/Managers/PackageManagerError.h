#pragma once

#include "Core/VorlaneError.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

// Why a package could not be made, opened or trusted. Errors of the file system and of the JSON
// reader are not wrapped in it: they reach the caller as they are.
class PackageManagerError : public VorlaneError {
public:
    enum class Reason {
        projectFileNotFound,                // loading: no "project.json" in the package
        videoFileNotFound,                  // loading: the screen video is missing
        packageCreationFailed,              // creation: the parent is not a local folder
        unsupportedProjectVersion,          // loading: "version" is not 5
        invalidMediaSource,                 // creation: a source file is missing, unreadable or not a file
        unsafeProjectPath,                  // a stored path could lead outside its package
        requiredRecordingFileUnavailable,   // an event stream, the metadata or the primary video is unusable
        invalidPackageName,                 // creation: the name breaks the name rule
        invalidCameraTiming,                // the camera's start offset or duration is not sound
    };

    static PackageManagerError projectFileNotFound(const std::filesystem::path& projectFile);
    static PackageManagerError videoFileNotFound(const std::filesystem::path& videoFile);
    static PackageManagerError packageCreationFailed(const std::string& reason);
    static PackageManagerError unsupportedProjectVersion(int64_t version);
    static PackageManagerError invalidMediaSource(const std::filesystem::path& source);
    static PackageManagerError unsafeProjectPath(const std::string& storedPath);
    static PackageManagerError requiredRecordingFileUnavailable(const std::string& storedPath);
    static PackageManagerError invalidPackageName();
    static PackageManagerError invalidCameraTiming();

    Reason reason() const noexcept { return m_reason; }
    // The case's payload: the file, stored path or reason text it names ("" for none).
    const std::string& subject() const noexcept { return m_subject; }
    std::optional<int64_t> version() const noexcept { return m_version; }

private:
    PackageManagerError(Reason reason, std::string subject, std::string userDescription,
                        std::optional<int64_t> version = std::nullopt);

    Reason m_reason;
    std::string m_subject;
    std::optional<int64_t> m_version;
};

}  // namespace vorlane
