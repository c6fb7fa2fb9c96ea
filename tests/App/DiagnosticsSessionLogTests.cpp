#include "App/Diagnostics/AppDiagnostics.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace vorlane;
using namespace vorlane::AppDiagnostics;

TEST(DiagnosticsSessionLog, EachEntryIsOneLineWithItsTimeAndCategory) {
    EXPECT_EQ(formatSessionLog(std::nullopt), "The log is not available.");
    EXPECT_EQ(formatSessionLog(std::vector<LogEntry>{}), "No Tessary log entries in this launch.");
    const std::vector<LogEntry> entries = {
        {"2026-12-16T04:33:17.123Z", LogLevel::error, "vorlane.project", "Failed to load video metadata: gone"},
        {"2026-12-16T04:33:18.999Z", LogLevel::info, "vorlane.ui", "Sources refreshed - displays: 2, windows: 17"},
    };
    EXPECT_EQ(formatSessionLog(entries),
              "2026-12-16T04:33:17Z [project] Failed to load video metadata: gone\n"
              "2026-12-16T04:33:18Z [ui] Sources refreshed - displays: 2, windows: 17");
}

TEST(DiagnosticsSessionLog, KeepsTheNewestTwoThousandEntriesOfThisLaunch) {
    for (int i = 0; i < 2100; ++i) Log::project().info("Session log entry %d of the test", i);
    const std::string log = sessionLog();
    ASSERT_FALSE(log.ends_with('\n'));
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2000u);
    const std::regex shape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z \[project\] Session log entry (\d+) of the test)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, shape)) << lines[i];
        EXPECT_EQ(std::stoi(match[1]), static_cast<int>(i) + 100);   // oldest first, the first 100 dropped
    }
}
