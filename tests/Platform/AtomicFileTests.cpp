#include "Platform/AtomicFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace vorlane;
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TemporaryFolder folder;
    const fs::path target = folder.path() / "project.json";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second", 0600);
    EXPECT_EQ(readFileLimited(target, 100), "second");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile) {
    TemporaryFolder folder;
    const fs::path target = folder.path() / "keep.json";
    writeFileAtomically(target, "old");
    // A folder in the way of the rename makes the last step fail.
    const fs::path blocked = folder.path() / "blocked";
    fs::create_directory(blocked);
    fs::create_directory(blocked / "child");
    EXPECT_THROW(writeFileAtomically(blocked, "new"), FileAccessError);
    EXPECT_EQ(readFileLimited(target, 100), "old");
    EXPECT_THROW(writeFileAtomically(folder.path() / "missing" / "x.json", "new"), FileAccessError);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(ReadFileLimited, RefusesLinksFoldersAndOversizedFiles) {
    TemporaryFolder folder;
    const fs::path real = folder.path() / "real.json";
    writeFileAtomically(real, "0123456789");
    fs::create_symlink(real, folder.path() / "link.json");
    EXPECT_EQ(readFileLimited(real, 10), "0123456789");
    EXPECT_THROW(readFileLimited(real, 9), VorlaneError);
    EXPECT_THROW(readFileLimited(folder.path() / "link.json", 100), VorlaneError);
    EXPECT_THROW(readFileLimited(folder.path(), 100), FileAccessError);
    EXPECT_THROW(readFileLimited(folder.path() / "absent.json", 100), FileAccessError);
}
