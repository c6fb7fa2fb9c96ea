#include "App/Diagnostics/AppDiagnostics.h"

#include "Core/Async/BackgroundWork.h"
#include "Core/L10n.h"
#include "Core/Utf8.h"
#include "Platform/AtomicFile.h"
#include "Platform/Diagnostics/CrashReporter.h"
#include "Platform/Diagnostics/ZipArchive.h"
#include "Platform/FileSystem.h"
#include "Platform/StandardFolders.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace vorlane::AppDiagnostics {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> kReportExtensions = {"ips", "crash", "hang", "spin", "diag"};
// A report of ours is a few kilobytes; a far larger file of that name is not one to send.
constexpr std::uintmax_t kMaxReportBytes = 8ull << 20;

// Removes the work folder with everything in it when the write ends, however it ends.
class WorkFolder {
public:
    WorkFolder() : m_path(StandardFolders::makePrivateTemporaryFolder("Tessary-diagnostics")) {}
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void requireReplaceableDestination(const fs::path& destination) {
    if (!FileSystem::itemExists(destination)) return;
    const auto status = FileSystem::itemStatus(destination);
    if (status.kind == FileSystem::ItemStatus::Kind::regularFile) return;
    const std::string name = destination.filename().string();
    throw DiagnosticsError(
        DiagnosticsError::Reason::destinationNotAFile,
        L10n::format("diagnostics.error.destination_not_file",
                     "“%@” is not a file that can be replaced. Choose another name for the diagnostics archive.",
                     name),
        "Diagnostics destination is not a regular file: " + destination.string());
}

void writeWorkFile(const fs::path& path, std::string_view bytes) { writeFileAtomically(path, bytes, 0600); }

std::string lineCategory(std::string_view category) {
    constexpr std::string_view prefix = "vorlane.";
    if (category.starts_with(prefix)) category.remove_prefix(prefix.size());
    return std::string(category);
}

// "2026-12-16T04:33:17.123Z" → "2026-12-16T04:33:17Z".
void appendWholeSeconds(std::string& out, std::string_view time) {
    if (time.size() > 20 && time[19] == '.' && time.back() == 'Z') {
        out.append(time.substr(0, 19));
        out.push_back('Z');
    } else {
        out.append(time);
    }
}

}  // namespace

// ---- session log ---------------------------------------------------------------------------------

std::string formatSessionLog(const std::optional<std::vector<LogEntry>>& entries) {
    if (!entries) return "The log is not available.";
    if (entries->empty()) return "No Tessary log entries in this launch.";
    std::string out;
    for (const LogEntry& entry : *entries) {
        if (!out.empty()) out += '\n';
        appendWholeSeconds(out, entry.time);
        out += " [";
        out += lineCategory(entry.category);
        out += "] ";
        out += entry.message;
    }
    return out;
}

std::string sessionLog() { return formatSessionLog(Log::readSessionEntries(kSessionLogLimit)); }

// ---- crash reports -------------------------------------------------------------------------------

fs::path crashReportFolder() { return StandardFolders::applicationSupport() / "CrashReports"; }

std::vector<fs::path> defaultReportFolders() {
    static const std::vector<fs::path> folders = [] {
        try {
            return std::vector<fs::path>{crashReportFolder()};
        } catch (const std::exception& failure) {
            Log::project().error("No crash report folder: %s", failure);
            return std::vector<fs::path>{};
        }
    }();
    return folders;
}

bool installCrashReporter() {
    try {
        const fs::path folder = crashReportFolder();
        StandardFolders::createPrivateFolders(folder);
        const BuildInfo& build = BuildInfo::current();
        if (CrashReporter::install(folder, build.version + " (build " + build.build + ")")) return true;
        Log::project().error("The crash reporter could not be installed for %s", folder);
    } catch (const std::exception& failure) {
        Log::project().error("The crash reporter could not be installed: %s", failure);
    }
    return false;
}

std::vector<fs::path> crashReports(const std::vector<fs::path>& folders, std::chrono::system_clock::time_point now,
                                   std::size_t limit) {
    const int64_t cutoffNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>((now - kCrashReportMaxAge).time_since_epoch()).count();
    struct Candidate {
        fs::path path;
        int64_t modifiedNs;
    };
    std::vector<Candidate> kept;
    for (const fs::path& folder : folders) {
        std::optional<std::vector<std::string>> names;
        try {
            names = FileSystem::folderEntries(folder);
        } catch (const std::exception&) {
            continue;   // a folder that cannot be listed has nothing to give
        }
        if (!names) continue;
        for (const std::string& name : *names) {
            if (!name.starts_with(CrashReporter::kReportPrefix)) continue;
            const std::size_t dot = name.rfind('.');
            if (dot == std::string::npos ||
                std::find(kReportExtensions.begin(), kReportExtensions.end(), std::string_view(name).substr(dot + 1)) ==
                    kReportExtensions.end())
                continue;
            const fs::path path = folder / name;
            const auto identity = FileSystem::fileIdentity(path);
            if (!identity || identity->modifiedNs < cutoffNs) continue;
            try {
                if (FileSystem::itemStatus(path).kind != FileSystem::ItemStatus::Kind::regularFile) continue;
            } catch (const std::exception&) {
                continue;
            }
            kept.push_back({path, identity->modifiedNs});
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        return a.modifiedNs > b.modifiedNs;
    });
    std::vector<fs::path> out;
    for (std::size_t i = 0; i < kept.size() && i < limit; ++i) out.push_back(kept[i].path);
    return out;
}

// ---- the archive ---------------------------------------------------------------------------------

std::string archiveFolderName(std::chrono::system_clock::time_point now) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    return "Tessary-diagnostics-" + date.toString(Qt::ISODate).toStdString();
}

QCoro::Task<void> write(fs::path destination, std::chrono::system_clock::time_point now,
                        std::vector<fs::path> reportFolders, SummarySources sources) {
    requireReplaceableDestination(destination);
    const WorkFolder work;
    const fs::path archiveFolder = work.path() / archiveFolderName(now);
    const fs::path crashFolder = archiveFolder / "crash-reports";
    StandardFolders::createPrivateFolders(crashFolder);

    auto summaryTask = summary(sources);
    Json made = co_await summaryTask;
    writeWorkFile(archiveFolder / "summary.json", summaryFileText(std::move(made), now));

    auto logTask = inBackground([] { return redact(sessionLog()); });
    const std::string log = co_await logTask;
    writeWorkFile(archiveFolder / "log.txt", log);

    for (const fs::path& report : crashReports(reportFolders, now, kCrashReportLimit)) {
        std::string text;
        try {
            text = readFileLimited(report, kMaxReportBytes);
        } catch (const std::exception&) {
            continue;   // gone, grown too large or replaced by something else since it was listed
        }
        if (!utf8::isValid(text)) continue;
        writeWorkFile(crashFolder / report.filename(), redact(text));
    }

    auto packTask = inBackground([archiveFolder, destination] {
        std::string archive;
        try {
            archive = zipFolder(archiveFolder);
        } catch (const ZipArchiveError& failure) {
            throw DiagnosticsError(
                DiagnosticsError::Reason::compressionFailed,
                L10n::format("diagnostics.error.compression_failed", "The file “%@” couldn’t be saved.",
                             destination.filename().string()),
                failure.what());
        }
        // Checked again at the last moment: the rename would replace whatever came meanwhile.
        requireReplaceableDestination(destination);
        writeFileAtomically(destination, archive, 0644);
    });
    co_await packTask;
}

}  // namespace vorlane::AppDiagnostics
