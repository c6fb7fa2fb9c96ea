#include "App/Diagnostics/AppDiagnostics.h"
#include "Platform/AtomicFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vorlane;
using namespace vorlane::AppDiagnostics;
namespace fs = std::filesystem;
using std::chrono::seconds;

namespace {

const std::chrono::system_clock::time_point kNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours(12);

// A report modified `age` before kNow.
void writeReport(const fs::path& path, std::chrono::system_clock::duration age) {
    fs::create_directories(path.parent_path());
    writeFileAtomically(path, "report");
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>((kNow - age).time_since_epoch()).count();
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths) out.push_back(path.parent_path().filename().string() + "/" + path.filename().string());
    return out;
}

}  // namespace

TEST(CrashReportSelection, TakesTheNewestFiveOfThisProgramFromEveryFolder) {
    TemporaryFolder root;
    const fs::path reports = root.path() / "CrashReports";
    const fs::path retired = root.path() / "Retired";
    // Seven candidates, newest first: r1, a2, r3, a4, a5, r6, a7.
    writeReport(retired / "Tessary-1.crash", seconds(10));
    writeReport(reports / "Tessary-2.ips", seconds(20));
    writeReport(retired / "Tessary-3.hang", seconds(30));
    writeReport(reports / "Tessary-4.spin", seconds(40));
    writeReport(reports / "Tessary-5.diag", seconds(50));
    writeReport(retired / "Tessary-6.crash", seconds(60));
    writeReport(reports / "Tessary-7.crash", seconds(70));
    // Never taken, however new.
    writeReport(reports / "Tessary-upper.CRASH", seconds(1));
    writeReport(reports / "tessary-lower.crash", seconds(1));
    writeReport(reports / "Other-program.crash", seconds(1));
    writeReport(reports / "Tessary-notes.txt", seconds(1));
    writeReport(reports / "Tessary-noextension", seconds(1));
    fs::create_directories(reports / "Tessary-folder.crash");
    fs::create_symlink(reports / "Tessary-1.crash", reports / "Tessary-link.crash");

    EXPECT_EQ(names(crashReports({reports, retired, root.path() / "missing"}, kNow, 5)),
              (std::vector<std::string>{"Retired/Tessary-1.crash", "CrashReports/Tessary-2.ips",
                                        "Retired/Tessary-3.hang", "CrashReports/Tessary-4.spin",
                                        "CrashReports/Tessary-5.diag"}));
    EXPECT_EQ(crashReports({reports, retired}, kNow, 100).size(), 7u);
    EXPECT_TRUE(crashReports({root.path() / "missing"}, kNow, 5).empty());
}

TEST(CrashReportSelection, FourteenDaysOldIsRecentEnough) {
    TemporaryFolder root;
    writeReport(root.path() / "Tessary-exactly.crash", seconds(1'209'600));
    writeReport(root.path() / "Tessary-older.crash", seconds(1'209'600) + std::chrono::nanoseconds(1));
    writeReport(root.path() / "Tessary-future.crash", -seconds(60));   // a clock set back meanwhile
    EXPECT_EQ(names(crashReports({root.path()}, kNow, 5)),
              (std::vector<std::string>{root.path().filename().string() + "/Tessary-future.crash",
                                        root.path().filename().string() + "/Tessary-exactly.crash"}));
}

TEST(CrashReportSelection, EqualTimesKeepTheOrderOfTheFolders) {
    TemporaryFolder root;
    writeReport(root.path() / "b" / "Tessary-x.crash", seconds(5));
    writeReport(root.path() / "a" / "Tessary-y.crash", seconds(5));
    EXPECT_EQ(names(crashReports({root.path() / "b", root.path() / "a"}, kNow, 5)),
              (std::vector<std::string>{"b/Tessary-x.crash", "a/Tessary-y.crash"}));
    EXPECT_EQ(names(crashReports({root.path() / "a", root.path() / "b"}, kNow, 1)),
              (std::vector<std::string>{"a/Tessary-y.crash"}));
}
