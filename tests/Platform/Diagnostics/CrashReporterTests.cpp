#include "Platform/AtomicFile.h"
#include "Platform/Diagnostics/CrashReporter.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <regex>

using namespace vorlane;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// Runs the crash fixture and returns its wait status.
int runCrashFixture(const fs::path& folder, const char* mode) {
    const std::string program = VORLANE_CRASH_FIXTURE;
    const std::string folderText = folder.string();
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folderText.c_str()),
                          const_cast<char*>(mode), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

}  // namespace

TEST(CrashReporter, AFatalSignalLeavesAReportAndStillEndsTheProcess) {
    const struct {
        const char* mode;
        int signal;
        const char* signalLine;
        const char* function;   // the frame the backtrace must show
    } cases[] = {
        {"abort", SIGABRT, "Signal: SIGABRT (6), code ", "crashFixtureAbort"},
        {"null", SIGSEGV, "Signal: SIGSEGV (11), code 1, address 0x0\n", "crashFixtureNullWrite"},
        {"overflow", SIGSEGV, "Signal: SIGSEGV (11), code ", "crashFixtureOverflow"},   // on the alternate stack
        {"fpe", SIGFPE, "Signal: SIGFPE (8), code 1, address 0x", "crashFixtureDivide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TemporaryFolder folder;
        const auto before = std::chrono::system_clock::now();
        const int status = runCrashFixture(folder.path(), c.mode);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const auto files = filesIn(folder.path());
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(Tessary-\d{4}-\d{2}-\d{2}-\d{6}Z\.crash)"))) << name;
        struct stat info {};
        ASSERT_EQ(::lstat(files[0].c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        const std::string report = readFileLimited(files[0], 1 << 20);
        EXPECT_THAT(report, HasSubstr("Tessary crash report\nDate: "));
        EXPECT_THAT(report, HasSubstr(c.signalLine));
        EXPECT_THAT(report, HasSubstr("Process: " + fs::canonical(VORLANE_CRASH_FIXTURE).string() + " ["));
        EXPECT_THAT(report, HasSubstr("Version: 9.8.7 (build 42)\n"));
        EXPECT_THAT(report, HasSubstr("Backtrace of the crashing thread:\n"));
        EXPECT_THAT(report, HasSubstr(c.function));
        // The report's date is the crash's, in UTC.
        const std::time_t when = std::chrono::system_clock::to_time_t(before);
        std::tm utc {};
        ::gmtime_r(&when, &utc);
        char day[16];
        std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
        EXPECT_THAT(report, HasSubstr(std::string("Date: ") + day + "T"));
    }
}

TEST(CrashReporter, TwoCrashesInOneSecondKeepBothReports) {
    TemporaryFolder folder;
    // A report of this second already there: the next one takes its process id into its name.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(WIFSIGNALED(runCrashFixture(folder.path(), "abort")));
    const auto files = filesIn(folder.path());
    // Two runs may straddle a second; either way, two reports.
    EXPECT_EQ(files.size(), 2u);
}

TEST(CrashReporter, AFolderPathTooLongIsRefused) {
    EXPECT_FALSE(CrashReporter::install(fs::path("/") / std::string(5000, 'x'), "1"));
}
