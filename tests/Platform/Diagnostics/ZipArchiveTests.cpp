#include "Platform/AtomicFile.h"
#include "Platform/Diagnostics/ZipArchive.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using testsupport::commandOutput;
using testsupport::shellQuoted;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

TEST(ZipArchive, KeepsTheFolderAsItsOneTopEntryForUnzip) {
    TemporaryFolder folder;
    const fs::path top = folder.path() / "Tessary-diagnostics-2026-01-02";
    fs::create_directories(top / "crash-reports");
    fs::create_directories(top / "nested" / "deeper");
    std::string log;
    for (int i = 0; i < 2000; ++i) log += "2026-01-02T03:04:05Z [project] line " + std::to_string(i) + "\n";
    writeFileAtomically(top / "summary.json", "{\n  \"format\": 1\n}\n");
    writeFileAtomically(top / "log.txt", log);
    writeFileAtomically(top / "nested" / "deeper" / "Ünïcode name.txt", "text");
    writeFileAtomically(folder.path() / "outside.txt", "secret outside the folder");
    fs::create_symlink(folder.path() / "outside.txt", top / "link-to-outside.txt");

    const fs::path zip = folder.path() / "out.zip";
    writeFileAtomically(zip, zipFolder(top / ""));   // a trailing slash names the same folder

    // unzip -Z1: one name a line, in the archive's order.
    EXPECT_EQ(commandOutput("unzip -Z1 " + shellQuoted(zip)),
              "Tessary-diagnostics-2026-01-02/\n"
              "Tessary-diagnostics-2026-01-02/crash-reports/\n"
              "Tessary-diagnostics-2026-01-02/log.txt\n"
              "Tessary-diagnostics-2026-01-02/nested/\n"
              "Tessary-diagnostics-2026-01-02/nested/deeper/\n"
              "Tessary-diagnostics-2026-01-02/nested/deeper/Ünïcode name.txt\n"
              "Tessary-diagnostics-2026-01-02/summary.json\n");
    EXPECT_THAT(commandOutput("unzip -t " + shellQuoted(zip)), HasSubstr("No errors detected"));
    EXPECT_EQ(commandOutput("unzip -p " + shellQuoted(zip) + " Tessary-diagnostics-2026-01-02/log.txt"), log);
    // Compressed: 2,000 similar lines take far less than their size.
    EXPECT_LT(fs::file_size(zip), log.size() / 4);
}

TEST(ZipArchive, AMissingFolderIsAnError) {
    TemporaryFolder folder;
    EXPECT_THROW(zipFolder(folder.path() / "missing"), FileAccessError);
}
