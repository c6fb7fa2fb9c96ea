#include "App/Studio/OpenRequests.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vorlane;

// Arguments become absolute local files against the launching folder; options are skipped unless
// after "--"; a file: URL names its file; any other URL is refused with a message naming it.
TEST(OpenRequests, FileArgumentsAreAbsoluteLocalPaths) {
    const std::filesystem::path cwd = "/home/ada/videos";
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> files;   // "!" + original for a refusal
    } cases[] = {
        {{"take.mp4"}, {"/home/ada/videos/take.mp4"}},
        {{"../Demo.vorlane/"}, {"/home/ada/Demo.vorlane/"}},
        {{"/tmp/a b.mov", "second.mov"}, {"/tmp/a b.mov", "/home/ada/videos/second.mov"}},
        {{"--screen-access-status", "-platform", "x.mp4"}, {"/home/ada/videos/x.mp4"}},
        {{"--", "-odd.mp4"}, {"/home/ada/videos/-odd.mp4"}},
        {{"file:///tmp/clip%20one.mp4"}, {"/tmp/clip one.mp4"}},
        {{"file://localhost/tmp/c.mp4"}, {"/tmp/c.mp4"}},
        {{"https://example.com/video.mp4"}, {"!https://example.com/video.mp4"}},
        {{"file://otherhost/tmp/c.mp4"}, {"!file://otherhost/tmp/c.mp4"}},
        {{"file://"}, {"!file://"}},
        {{"file:plain.mp4"}, {"!file:plain.mp4"}},
        {{"file:///tmp/a%00b.mp4"}, {"!file:///tmp/a%00b.mp4"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.back());
        const auto files = OpenRequests::fileArguments(c.arguments, cwd);
        ASSERT_EQ(files.size(), c.files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (c.files[i].front() == '!') {
                EXPECT_FALSE(files[i].file);
                EXPECT_NE(files[i].refusal.find(c.files[i].substr(1)), std::string::npos) << files[i].refusal;
            } else {
                ASSERT_TRUE(files[i].file) << files[i].refusal;
                EXPECT_EQ(*files[i].file, c.files[i]);
                EXPECT_TRUE(files[i].file->is_absolute());
            }
        }
    }
}

TEST(OpenRequests, ProblemNamesAMissingFileAndAcceptsFilesAndPackages) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "clip.mp4") << "x";
    std::filesystem::create_directory(folder.path() / "Demo.vorlane");
    EXPECT_FALSE(OpenRequests::problem(folder.path() / "clip.mp4"));
    EXPECT_FALSE(OpenRequests::problem(folder.path() / "Demo.vorlane"));
    const auto missing = OpenRequests::problem(folder.path() / "gone.mp4");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->rfind("Failed to open video: ", 0), 0u) << *missing;
    EXPECT_NE(missing->find("gone.mp4"), std::string::npos);
    EXPECT_NE(missing->find("doesn\u2019t exist"), std::string::npos);
    const auto device = OpenRequests::problem("/dev/null");
    ASSERT_TRUE(device) << "a device is no file to open";
    EXPECT_EQ(device->rfind("Failed to open video: ", 0), 0u) << *device;
    const auto project = OpenRequests::problem(folder.path() / "Gone.VORLANE");
    ASSERT_TRUE(project);
    EXPECT_EQ(project->rfind("Failed to open project: ", 0), 0u) << *project;
}
