#pragma once

// The diagnostics archive the user sends to support: a summary of the machine, the program and
// its permissions ("summary.json"), this launch's log ("log.txt") and the program's recent crash
// reports ("crash-reports/"), with the home folder, the login name, e-mail addresses and
// credentials removed from every text. The export flow around it (the dialog, showing the file) is
// DiagnosticsExporter.

#include "App/Diagnostics/BuildInfo.h"
#include "App/Diagnostics/DiagnosticsPrompts.h"
#include "Core/Json.h"
#include "Core/VorlaneError.h"
#include "Take/Capture/PermissionsManager.h"
#include "Platform/Diagnostics/SystemInformation.h"
#include "Platform/Log.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// A diagnostics archive that could not be written, for a reason of its own (file errors arrive as
// FileAccessError).
class DiagnosticsError : public VorlaneError {
public:
    enum class Reason {
        destinationNotAFile,   // a folder, a link or a device is where the archive would go
        compressionFailed,     // the ZIP archive could not be made
    };
    DiagnosticsError(Reason reason, std::string userDescription, std::string logText = {})
        : VorlaneError(std::move(userDescription), std::move(logText)), m_reason(reason) {}
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

namespace AppDiagnostics {

inline constexpr int kSummaryFormat = 1;
inline constexpr std::size_t kSessionLogLimit = 2000;
inline constexpr std::size_t kCrashReportLimit = 5;
inline constexpr std::chrono::seconds kCrashReportMaxAge{1'209'600};   // 14 days
inline constexpr std::string_view kArchiveName = kDiagnosticsArchiveName;

// ---- summary -------------------------------------------------------------------------------------

using DisplayInfo = DiagnosticsDisplay;

// What the summary reads of the running program; the parts left empty are read from this machine.
struct SummarySources {
    // Re-read before the summary is made (checkCurrentPermissions). Main thread; must outlive the
    // export. None: every permission reads as not known.
    PermissionsManager* permissions = nullptr;
    // Whether a freshly started process may read the screen. Empty: this process's own check (the
    // permissions manager's), which is what a fresh process sees on X11 too.
    std::function<QCoro::Task<bool>()> screenAccessProbe;
    // The connected screens, in the system's order. Main thread. Empty: none.
    std::function<std::vector<DisplayInfo>()> displays;
    // Whether a camera may be opened. Empty: the device nodes of this machine.
    std::function<SystemInformation::CameraAccess()> camera;
    SystemInformation::Sources system;
    BuildInfo build = BuildInfo::current();
    std::filesystem::path appPath;   // empty: the running executable
};

// The facts of one summary, gathered.
struct SummaryFacts {
    BuildInfo build;
    std::string appPath;   // already redacted
    std::string operatingSystem = "unknown";
    std::string hardwareModel = "unknown";
    std::string processor = "unknown";
    std::optional<uint64_t> memoryBytes;
    std::vector<DisplayInfo> displays;
    bool screenAccessGranted = false;             // as a fresh process sees it
    bool screenAccessGrantedThisLaunch = false;   // as this process sees it
    PermissionsManager::PermissionStatus microphone = PermissionsManager::PermissionStatus::unknown;
    SystemInformation::CameraAccess camera = SystemInformation::CameraAccess::noDevice;
    PermissionsManager::PermissionStatus inputMonitoring = PermissionsManager::PermissionStatus::unknown;
    PermissionsManager::PermissionStatus accessibility = PermissionsManager::PermissionStatus::unknown;
};

// "not asked", "granted", "denied", "restricted".
std::string permissionText(PermissionsManager::PermissionStatus status);

// The summary's members: "format", "version", "build", "releaseDate", "appPath", "os",
// "hardwareModel", "cpu", "rosetta" (always false: no process runs translated), "memoryGB" (whole
// GiB, rounded down; 0 when unknown), "displays" and "permissions".
Json summaryJson(const SummaryFacts& facts);

// Gathers the facts (re-reading the permissions first) and makes the summary. Main thread.
QCoro::Task<Json> summary(const SummarySources& sources);

// "summary.json": the summary with "createdAt" (UTC, whole seconds), pretty-printed with sorted
// keys and every "/" in text escaped as "\/".
std::string summaryFileText(Json summary, std::chrono::system_clock::time_point createdAt);

// ---- session log ---------------------------------------------------------------------------------

// This launch's newest 2,000 log entries, oldest first, one a line:
// "2026-01-02T03:04:05Z [project] Failed to load video metadata: …", no line feed after the last;
// "No Tessary log entries in this launch." or "The log is not available." in their place. Blocks
// while it reads: call it off the main thread. Thread-safe.
std::string sessionLog();
std::string formatSessionLog(const std::optional<std::vector<LogEntry>>& entries);

// ---- redaction -----------------------------------------------------------------------------------

// What is removed from every text of the archive.
struct RedactionTerms {
    std::vector<std::string> homeFolders;   // the home folder as given and as resolved
    std::string loginName;                  // as a whole path component
    std::vector<std::string> secrets;       // credentials from the environment, removed wherever they appear

    // This user's: $HOME and the account's home (each resolved), the account's login name, and the
    // voice service credential of VORLANE_VOICE_SERVICE_TOKEN. Computed once. Thread-safe.
    static const RedactionTerms& current();
};

// `text` with, in this order: each secret (also without a scheme word such as "Bearer " in front)
// replaced by "<credential>"; each home folder (case-sensitive, as it is, JSON-escaped and
// percent-encoded; "/" and empty ones never) by "~"; the login name as a path component by
// "<user>"; the value after a credential's name (Authorization, API keys, cookies, tokens,
// secrets, passwords; as a header, a setting, a JSON member or a query parameter) and after
// "Bearer" by "<redacted>"; every e-mail address by "<email>". Linear in the text's length (PCRE2, not std::regex, whose recursion
// overflows the stack on long runs). Thread-safe.
std::string redact(std::string_view text, const RedactionTerms& terms = RedactionTerms::current());

// ---- crash reports and the archive ---------------------------------------------------------------

// Where the crash reporter writes: "CrashReports" beside the session log's "Logs" folder.
std::filesystem::path crashReportFolder();
// The folders the archive takes reports from: the crash report folder.
std::vector<std::filesystem::path> defaultReportFolders();

// Makes the crash report folder (private) and installs the crash reporter on the calling thread.
// Call once at start-up on the main thread. False when either fails (logged).
bool installCrashReporter();

// Up to `limit` reports of this program from `folders`, newest first: regular files (never links)
// named "Tessary…" with the extension "ips", "crash", "hang", "spin" or "diag" (exact case),
// modified no earlier than 14 days before `now`. Reports of equal times keep the order of the
// folders and of each folder's listing. Missing folders and unreadable items are passed over.
std::vector<std::filesystem::path> crashReports(const std::vector<std::filesystem::path>& folders,
                                                std::chrono::system_clock::time_point now, std::size_t limit);

// "Tessary-diagnostics-2026-01-02": the export's date in the local time zone.
std::string archiveFolderName(std::chrono::system_clock::time_point now);

// Writes the archive to `destination`: the summary, the log and the crash reports go into a private
// work folder, which is removed whatever happens; the ZIP is made in memory and written beside the
// destination, then renamed over it. A file at the destination is replaced only by a complete
// archive: a failure keeps it. A folder, a link or any other item that is not a regular file is
// refused (DiagnosticsError::destinationNotAFile) and left as it is. Main thread; the log is read
// and the archive made and written on the thread pool. Throws DiagnosticsError or FileAccessError.
QCoro::Task<void> write(std::filesystem::path destination, std::chrono::system_clock::time_point now,
                        std::vector<std::filesystem::path> reportFolders, SummarySources sources);

}  // namespace AppDiagnostics

}  // namespace vorlane
