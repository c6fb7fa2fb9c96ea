#include "Project/Managers/PackageManagerError.h"

#include "Core/L10n.h"

namespace vorlane {

namespace {

std::string quoted(const std::string& value) { return "\u201C" + value + "\u201D"; }

}  // namespace

PackageManagerError::PackageManagerError(Reason reason, std::string subject, std::string userDescription,
                                         std::optional<int64_t> version)
    : VorlaneError(std::move(userDescription)), m_reason(reason), m_subject(std::move(subject)), m_version(version) {}

PackageManagerError PackageManagerError::projectFileNotFound(const std::filesystem::path& projectFile) {
    const std::string name = projectFile.filename().string();
    return {Reason::projectFileNotFound, projectFile.string(),
            L10n::format("project.error.project_file_not_found", "Project file not found: %@", name)};
}

PackageManagerError PackageManagerError::videoFileNotFound(const std::filesystem::path& videoFile) {
    const std::string name = videoFile.filename().string();
    return {Reason::videoFileNotFound, videoFile.string(),
            L10n::format("project.error.video_file_not_found", "Video file not found: %@", name)};
}

PackageManagerError PackageManagerError::packageCreationFailed(const std::string& reason) {
    return {Reason::packageCreationFailed, reason,
            L10n::format("project.error.package_creation_failed", "Failed to create package: %@", reason)};
}

PackageManagerError PackageManagerError::unsupportedProjectVersion(int64_t version) {
    return {Reason::unsupportedProjectVersion, std::to_string(version),
            L10n::format("project.error.unsupported_project_version",
                         "Unsupported project version: %d. Please create a new project.", version),
            version};
}

PackageManagerError PackageManagerError::invalidMediaSource(const std::filesystem::path& source) {
    const std::string name = source.filename().string();
    return {Reason::invalidMediaSource, source.string(),
            "The media file " + quoted(name) +
                " is missing, unreadable, or not a regular file. Choose an accessible media file."};
}

PackageManagerError PackageManagerError::unsafeProjectPath(const std::string& storedPath) {
    return {Reason::unsafeProjectPath, storedPath,
            "The project contains a file path outside its package: " + quoted(storedPath) +
                ". Choose a complete local project package."};
}

PackageManagerError PackageManagerError::requiredRecordingFileUnavailable(const std::string& storedPath) {
    return {Reason::requiredRecordingFileUnavailable, storedPath,
            "The required recording file " + quoted(storedPath) +
                " is missing, unreadable, or damaged. Restore the complete project package and reopen it."};
}

PackageManagerError PackageManagerError::invalidPackageName() {
    return {Reason::invalidPackageName, "",
            "Choose a project name without slashes or control characters. The name cannot be empty, '.' or '..'."};
}

PackageManagerError PackageManagerError::invalidCameraTiming() {
    const std::string reason = "Invalid camera timing metadata";
    return {Reason::invalidCameraTiming, reason,
            L10n::format("project.error.invalid_camera_timing", "The camera recording cannot be used: %@", reason)};
}

}  // namespace vorlane
