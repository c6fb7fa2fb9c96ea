#include "App/Diagnostics/AppDiagnostics.h"
#include "Platform/AtomicFile.h"
#include "Project/CoroutineTestSupport.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace vorlane;
using namespace vorlane::AppDiagnostics;
using testsupport::commandOutput;
using testsupport::shellQuoted;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// The voice service credential as a user may set it; set before any text is redacted.
constexpr const char* kCredential = "vs-live-6c1d9e0b7a";
class CredentialInEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("VORLANE_VOICE_SERVICE_TOKEN", kCredential, 1); }
};
auto* const credential = ::testing::AddGlobalTestEnvironment(new CredentialInEnvironment);

// Points TMPDIR (where the work folder goes) at a folder of the test for one scope.
class ScopedTemporaryRoot {
public:
    explicit ScopedTemporaryRoot(const fs::path& root) : m_saved(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "") {
        fs::create_directories(root);
        ::setenv("TMPDIR", root.c_str(), 1);
    }
    ~ScopedTemporaryRoot() {
        if (m_saved.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", m_saved.c_str(), 1);
    }

private:
    std::string m_saved;
};

bool isEmptyFolder(const fs::path& folder) { return fs::is_directory(folder) && fs::is_empty(folder); }

// The permissions of a desktop that allows everything, without asking the desktop.
PermissionsManager::Probes allowingProbes() {
    PermissionsManager::Probes probes;
    probes.screenCapturePreflight = [] { return true; };
    probes.microphoneAccess = [] { return PermissionsManager::MicrophoneAccess::authorized; };
    probes.listenEventPreflight = [] { return true; };
    probes.testEventTap = [] { return true; };
    probes.inputDeviceAccess = [] { return PermissionsManager::DeviceAccess::unknown; };
    probes.accessibilityTrusted = [] { return true; };
    return probes;
}

SummarySources testSources(PermissionsManager& permissions) {
    SummarySources sources;
    sources.permissions = &permissions;
    sources.displays = [] { return std::vector<AppDiagnostics::DisplayInfo>{{1920, 1080, 1, true}}; };
    return sources;
}

testsupport::TaskResult<void> writeArchive(const fs::path& destination, const std::vector<fs::path>& reportFolders,
                                           SummarySources sources) {
    return testsupport::runTask(write(destination, std::chrono::system_clock::now(), reportFolders, std::move(sources)));
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home && std::string_view(home).size() > 1 ? std::string(home) : std::string();
}

int runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

}  // namespace

TEST(DiagnosticsArchive, HoldsTheSummaryTheLogAndTheRecentReportsWithNothingPersonal) {
    TemporaryFolder root;
    const ScopedTemporaryRoot temporary(root.path() / "tmp");
    const std::string home = homeFolder();
    const fs::path reports = root.path() / "reports";
    fs::create_directories(reports);
    writeFileAtomically(reports / "Tessary-2026-01-02-030405Z.crash",
                        "Process: " + home + "/bin/vorlane [42]\nuser ada@example.org\nAuthorization: Bearer x1\n" +
                            "token " + kCredential + "\nhome again " + home + "/.local\n");
    writeFileAtomically(reports / "Tessary-2026-01-02-030406Z.crash", std::string("bad \xff\xfe bytes\n"));
    Log::project().info("Opened %s for %s with %s", home + "/Videos/take.vorlane", std::string("ada@example.org"),
                        std::string(kCredential));

    PermissionsManager permissions(allowingProbes());
    const fs::path destination = root.path() / "out" / "Tessary-diagnostics.zip";
    fs::create_directories(destination.parent_path());
    const auto result = writeArchive(destination, {reports, root.path() / "missing"}, testSources(permissions));
    ASSERT_FALSE(result.error);

    const std::string top = archiveFolderName(std::chrono::system_clock::now());
    // One top folder; the report that is not UTF-8 left out.
    EXPECT_EQ(commandOutput("unzip -Z1 " + shellQuoted(destination)),
              top + "/\n" + top + "/crash-reports/\n" + top + "/crash-reports/Tessary-2026-01-02-030405Z.crash\n" + top +
                  "/log.txt\n" + top + "/summary.json\n");
    EXPECT_THAT(commandOutput("unzip -t " + shellQuoted(destination)), HasSubstr("No errors detected"));

    const fs::path unpacked = root.path() / "unpacked";
    ASSERT_EQ(runProgram({"unzip", "-q", destination.string(), "-d", unpacked.string()}), 0);
    const fs::path summaryFile = unpacked / top / "summary.json";
    EXPECT_EQ(runProgram({"python3", "-m", "json.tool", summaryFile.string(), (root.path() / "tool.json").string()}), 0);
    const Json summary = JsonReader::parseText(readFileLimited(summaryFile, 1 << 20));
    std::vector<std::string> keys;
    for (const auto& [key, value] : summary.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"appPath", "build", "cpu", "createdAt", "displays", "format",
                                              "hardwareModel", "memoryGB", "os", "permissions", "releaseDate",
                                              "rosetta", "version"}));
    EXPECT_EQ(summary["permissions"]["screenRecording"], "granted");
    EXPECT_EQ(summary["permissions"]["accessibility"], "granted");
    EXPECT_GT(summary["memoryGB"].get<uint64_t>(), 0u);

    const std::string log = readFileLimited(unpacked / top / "log.txt", 1 << 24);
    EXPECT_THAT(log, HasSubstr("[project] Opened ~/Videos/take.vorlane for <email> with <credential>"));
    const std::string report = readFileLimited(unpacked / top / "crash-reports" / "Tessary-2026-01-02-030405Z.crash", 4096);
    EXPECT_EQ(report, std::string("Process: ") + (home.empty() ? "" : "~") +
                          "/bin/vorlane [42]\nuser <email>\nAuthorization: <redacted>\ntoken <credential>\nhome again " +
                          (home.empty() ? "" : "~") + "/.local\n");

    // Nothing personal anywhere in the archive.
    const std::string everything = commandOutput("unzip -p " + shellQuoted(destination));
    EXPECT_THAT(everything, Not(HasSubstr(kCredential)));
    EXPECT_THAT(everything, Not(HasSubstr("ada@example.org")));
    if (!home.empty()) {
        EXPECT_THAT(everything, Not(HasSubstr(home + "/")));
    }
    EXPECT_TRUE(isEmptyFolder(root.path() / "tmp"));   // the work folder is gone
}

TEST(DiagnosticsArchive, AnArchiveWithoutReportsStillHasTheirFolder) {
    TemporaryFolder root;
    const ScopedTemporaryRoot temporary(root.path() / "tmp");
    PermissionsManager permissions(allowingProbes());
    const fs::path destination = root.path() / "Tessary-diagnostics.zip";
    ASSERT_FALSE(writeArchive(destination, {root.path() / "no-reports"}, testSources(permissions)).error);
    EXPECT_THAT(commandOutput("unzip -Z1 " + shellQuoted(destination)), HasSubstr("/crash-reports/\n"));
}

TEST(DiagnosticsArchive, ARealCrashReportIsFoundAndArchived) {
    TemporaryFolder root;
    const ScopedTemporaryRoot temporary(root.path() / "tmp");
    const fs::path reports = root.path() / "CrashReports";
    fs::create_directories(reports);
    const int status = runProgram({VORLANE_CRASH_FIXTURE, reports.string(), "abort"});
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGABRT);

    PermissionsManager permissions(allowingProbes());
    const fs::path destination = root.path() / "Tessary-diagnostics.zip";
    ASSERT_FALSE(writeArchive(destination, {reports}, testSources(permissions)).error);
    const std::string listing = commandOutput("unzip -Z1 " + shellQuoted(destination));
    EXPECT_THAT(listing, testing::ContainsRegex("/crash-reports/Tessary-[0-9-]+Z\\.crash\n"));
    const std::string everything = commandOutput("unzip -p " + shellQuoted(destination));
    EXPECT_THAT(everything, HasSubstr("Signal: SIGABRT (6)"));
    EXPECT_THAT(everything, HasSubstr("crashFixtureAbort"));
}

TEST(DiagnosticsArchive, RefusesAFolderOrALinkAndReplacesAnEarlierArchive) {
    TemporaryFolder root;
    const ScopedTemporaryRoot temporary(root.path() / "tmp");
    PermissionsManager permissions(allowingProbes());

    const fs::path folder = root.path() / "Documents.zip";
    fs::create_directories(folder);
    writeFileAtomically(folder / "keep.txt", "the user's file");
    fs::create_directory_symlink(folder, root.path() / "link.zip");
    writeFileAtomically(root.path() / "target.zip", "not ours");
    fs::create_symlink(root.path() / "target.zip", root.path() / "file-link.zip");

    for (const char* name : {"Documents.zip", "link.zip", "file-link.zip"}) {
        SCOPED_TRACE(name);
        const auto result = writeArchive(root.path() / name, {}, testSources(permissions));
        ASSERT_TRUE(result.error);
        try {
            std::rethrow_exception(result.error);
        } catch (const DiagnosticsError& error) {
            EXPECT_EQ(error.reason(), DiagnosticsError::Reason::destinationNotAFile);
            EXPECT_THAT(error.userDescription(), HasSubstr(name));
        }
    }
    EXPECT_EQ(readFileLimited(folder / "keep.txt", 100), "the user's file");
    EXPECT_EQ(fs::read_symlink(root.path() / "link.zip"), folder);
    EXPECT_EQ(readFileLimited(root.path() / "target.zip", 100), "not ours");
    EXPECT_TRUE(fs::is_symlink(root.path() / "file-link.zip"));

    const fs::path earlier = root.path() / "Tessary-diagnostics.zip";
    writeFileAtomically(earlier, "an earlier archive");
    ASSERT_FALSE(writeArchive(earlier, {}, testSources(permissions)).error);
    EXPECT_THAT(commandOutput("unzip -t " + shellQuoted(earlier)), HasSubstr("No errors detected"));
    EXPECT_TRUE(isEmptyFolder(root.path() / "tmp"));
}

// A full disk where the archive goes: the earlier archive stays as it was, nothing is left beside
// it, and the work folder is gone. The disk is a small tmpfs mounted in a private mount namespace:
// the test runs itself again under unshare(1), where it may mount.
TEST(DiagnosticsArchive, AFullDiskKeepsTheEarlierArchive) {
    const char* inside = std::getenv("VORLANE_TEST_PRIVATE_MOUNTS");
    if (!inside) {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string filter = "--gtest_filter=DiagnosticsArchive.AFullDiskKeepsTheEarlierArchive";
        for (const std::vector<std::string>& unshare :
             {std::vector<std::string>{"unshare", "-m", "--propagation", "private"},
              std::vector<std::string>{"unshare", "-r", "-m", "--propagation", "private"}}) {
            std::vector<std::string> probe = unshare;
            probe.push_back("true");
            if (runProgram(probe) != 0) continue;
            std::vector<std::string> run = {"env", "VORLANE_TEST_PRIVATE_MOUNTS=1"};
            run.insert(run.end(), unshare.begin(), unshare.end());
            run.push_back(self);
            run.push_back(filter);
            const int status = runProgram(run);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed in its mount namespace (its output is above)";
            return;
        }
        GTEST_SKIP() << "no mount namespace can be made here (unshare -m and unshare -rm both refused)";
    }

    TemporaryFolder root;
    const ScopedTemporaryRoot temporary(root.path() / "tmp");
    const fs::path disk = root.path() / "disk";
    fs::create_directories(disk);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
    const fs::path earlier = disk / "Tessary-diagnostics.zip";
    writeFileAtomically(earlier, "an earlier archive");
    {   // Fill the rest.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    }
    struct statvfs space {};
    ASSERT_EQ(::statvfs(disk.c_str(), &space), 0);
    ASSERT_EQ(space.f_bavail, 0u);

    PermissionsManager permissions(allowingProbes());
    const auto result = writeArchive(earlier, {}, testSources(permissions));
    ASSERT_TRUE(result.error);
    try {
        std::rethrow_exception(result.error);
    } catch (const FileAccessError& error) {
        EXPECT_EQ(error.errorNumber(), ENOSPC);
        EXPECT_THAT(error.userDescription(), HasSubstr("Tessary-diagnostics.zip"));
    }
    EXPECT_EQ(readFileLimited(earlier, 100), "an earlier archive");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Tessary-diagnostics.zip", "filler"}));
    EXPECT_TRUE(isEmptyFolder(root.path() / "tmp"));
    ::umount(disk.c_str());
}
