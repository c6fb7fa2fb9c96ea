#include "AppFixtures.h"

#include "App/CaptureFlow/ScreenAccessProbe.h"

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::apptest;
namespace fs = std::filesystem;

namespace {

fs::path writeChild(const TemporaryFolder& folder, const std::string& name, const std::string& body) {
    const fs::path file = folder.path() / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

std::optional<std::string> readChild(const fs::path& executable, std::chrono::milliseconds timeout = 5s) {
    auto result = runTask(ScreenAccessProbe::read(executable, {"--screen-access-status"}, timeout));
    EXPECT_FALSE(result.error);
    return result.value.value_or(std::nullopt);
}

}  // namespace

TEST(ScreenAccessProbe, TheChildsAnswerCountsOnlyAfterANormalExitWithStatusZeroAndValidText) {
    TemporaryFolder folder;
    const struct {
        const char* name;
        const char* body;
        std::optional<std::string> answer;
    } cases[] = {
        {"plain", "echo granted", "granted"},
        {"padded", "printf '  \\t granted \\n\\n'", "granted"},
        {"its argument", "echo \"$1\"", "--screen-access-status"},
        {"status 1", "echo granted; exit 1", std::nullopt},
        {"crashed", "echo granted; kill -SEGV $$", std::nullopt},
        {"not UTF-8", "printf 'gr\\377anted'", std::nullopt},
        {"silent", "exit 0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readChild(writeChild(folder, c.name, c.body)), c.answer);
    }
}

TEST(ScreenAccessProbe, AHungChildIsKilledAtTheTimeOutAndAMissingOneFailsAtOnce) {
    TemporaryFolder folder;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readChild(writeChild(folder, "hangs", "echo granted; exec /bin/sleep 30"), 300ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    const auto missingStart = std::chrono::steady_clock::now();
    EXPECT_EQ(readChild(folder.path() / "no such program"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - missingStart, 1s);
}

TEST(ScreenAccessProbe, TheChildGetsOnlyTheDisplayVariables) {
    TemporaryFolder folder;
    ::setenv("VORLANE_PROBE_SECRET", "hunter2", 1);
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::setenv("DISPLAY", ":77", 1);
    const auto answer = readChild(writeChild(
        folder, "env", "echo \"${VORLANE_PROBE_SECRET-none}|${DISPLAY-none}|${HOME-none}\""));
    if (display.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("VORLANE_PROBE_SECRET");
    EXPECT_EQ(answer, "none|:77|none");
}

// The probe runs the small probe program beside the executable when one is there and may be run;
// otherwise the executable itself, which answers the probe too.
TEST(ScreenAccessProbe, RunsTheProbeProgramBesideTheExecutableElseTheExecutableItself) {
    TemporaryFolder folder;
    const fs::path program = writeChild(folder, "vorlane", "exit 0");
    const fs::path beside = folder.path() / std::string(ScreenAccessProbe::kProbeProgramName);
    EXPECT_EQ(ScreenAccessProbe::probeExecutable(program), program);

    fs::create_directory(beside);
    EXPECT_EQ(ScreenAccessProbe::probeExecutable(program), program) << "a folder of that name";
    fs::remove(beside);

    std::ofstream(beside) << "#!/bin/sh\necho granted\n";
    fs::permissions(beside, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ScreenAccessProbe::probeExecutable(program), program) << "not executable";
    fs::permissions(beside, fs::perms::owner_all);
    EXPECT_EQ(ScreenAccessProbe::probeExecutable(program), beside);
    EXPECT_EQ(readChild(ScreenAccessProbe::probeExecutable(program)), "granted");

    EXPECT_EQ(ScreenAccessProbe::probeExecutable({}), fs::path());
}
