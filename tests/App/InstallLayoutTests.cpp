#include "App/State/InstallLayout.h"
#include "App/State/LocalizationBundle.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

void makeLayoutFile(const fs::path& file, fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, permissions);
}

}  // namespace

// The data folder from where an executable lies: an installed tree under any prefix, the build
// folder's mirror for the program and for the test programs deeper down, and nothing else.
TEST(InstallLayout, FindsTheDataFolderOfAnInstalledTreeAndOfTheBuildFolder) {
    TemporaryFolder folder;
    const fs::path root = folder.path();
    const fs::path installed = root / "opt" / "a prefix";
    fs::create_directories(installed / "share" / "vorlane" / "l10n");
    const fs::path build = root / "build";
    fs::create_directories(build / "share" / "vorlane" / "l10n");
    fs::create_directories(root / "bare" / "share" / "vorlane");   // without its tables

    const struct {
        const char* what;
        fs::path executable;
        std::optional<fs::path> data;
    } cases[] = {
        {"installed", installed / "bin" / "vorlane", installed / "share" / "vorlane"},
        {"installed, given with dots", installed / "bin" / ".." / "bin" / "vorlane", installed / "share" / "vorlane"},
        {"the build folder's program", build / "src" / "vorlane", build / "share" / "vorlane"},
        {"a test program below it", build / "tests" / "App" / "app_tests", build / "share" / "vorlane"},
        {"a data folder without the entry", root / "bare" / "bin" / "vorlane", std::nullopt},
        {"nowhere", root / "elsewhere" / "bin" / "vorlane", std::nullopt},
        {"no executable", fs::path(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InstallLayout::dataFolder(c.executable, "l10n"), c.data);
    }
    EXPECT_EQ(InstallLayout::dataFromExecutable(), fs::path("../share/vorlane"));
}

// The probe program beside the executable wins (the build folder); else the installed helper
// programs' folder; a file that may not be run does not count.
TEST(InstallLayout, FindsAHelperProgramBesideTheExecutableElseInTheInstalledHelpersFolder) {
    TemporaryFolder folder;
    const fs::path bin = folder.path() / "usr" / "bin";
    const fs::path executable = bin / "vorlane";
    const fs::path helpers = (bin / InstallLayout::helpersFromExecutable()).lexically_normal();
    EXPECT_EQ(helpers, folder.path() / "usr" / "libexec" / "vorlane");
    EXPECT_EQ(InstallLayout::helperProgram(executable, "probe"), fs::path());

    makeLayoutFile(helpers / "probe");
    EXPECT_EQ(InstallLayout::helperProgram(executable, "probe"), fs::path()) << "not executable";
    fs::permissions(helpers / "probe", fs::perms::owner_all);
    EXPECT_EQ(InstallLayout::helperProgram(executable, "probe"), helpers / "probe");

    makeLayoutFile(bin / "probe", fs::perms::owner_all);
    EXPECT_EQ(InstallLayout::helperProgram(executable, "probe"), bin / "probe");
    EXPECT_EQ(InstallLayout::helperProgram({}, "probe"), fs::path());
}

// The tables' folder given by VORLANE_RESOURCES_DIR counts only as an absolute path; else the
// program's own tables are found from the running executable (here below the build folder).
TEST(InstallLayout, TheProgramsTablesComeFromTheOverrideElseFromTheDataFolder) {
    const char* saved = std::getenv("VORLANE_RESOURCES_DIR");
    const std::string kept = saved ? saved : "";
    TemporaryFolder folder;
    ::setenv("VORLANE_RESOURCES_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(LocalizationBundle::main().folder(), folder.path() / "l10n");
    ::setenv("VORLANE_RESOURCES_DIR", "relative/folder", 1);
    const fs::path found = LocalizationBundle::main().folder();
    if (saved) ::setenv("VORLANE_RESOURCES_DIR", kept.c_str(), 1);
    else ::unsetenv("VORLANE_RESOURCES_DIR");
    EXPECT_EQ(found.filename(), "l10n");
    EXPECT_EQ(found.parent_path().filename(), "vorlane");
    EXPECT_TRUE(fs::exists(found / "en.json")) << found;
}
