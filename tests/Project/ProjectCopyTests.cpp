#include "Project/Managers/ProjectCopy.h"

#include "CoroutineTestSupport.h"
#include "PackageFixtures.h"
#include "Project/Managers/StoreFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;
using testing::ElementsAre;

namespace {

struct ProjectCopyTest : testing::Test {
    TemporaryFolder temporary;
    fs::path projects = temporary.path() / "Projects";
    fs::path copies = temporary.path() / "Copies";
    TakeSources sources{temporary.path() / "sources"};
    SavedTakePackage saved;

    void SetUp() override {
        fs::create_directories(projects);
        fs::create_directories(copies);
        saved = makeSavedTakePackage(projects, sources);
    }
    ProjectCopy::Outcome copy(const VorlaneProject& project, const fs::path& source, const fs::path& destination,
                              std::stop_token stop = {}) {
        return ProjectCopy::saveBlocking(project, source, destination, stop, PackageManager::shared());
    }
};

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every item below `root` by relative path, with file contents and link targets.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).string();
        if (entry.is_symlink()) out[relative] = "link → " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) out[relative] = "folder";
        else out[relative] = readText(entry.path());
    }
    return out;
}

}  // namespace

TEST_F(ProjectCopyTest, TheCopyIsANewProjectWithEveryFileAndTheUnsavedEdits) {
    const fs::path source = saved.info.packageURL;
    writeText(source / "voice" / "take-1.m4a", "new voice bytes");
    writeText(temporary.path() / "outside.m4a", "outside bytes");
    fs::create_symlink(temporary.path() / "outside.m4a", source / "voice" / "linked.m4a");
    const std::string sourceProjectFile = readText(source / "project.json");

    VorlaneProject edited = saved.project;
    edited.renderSettings.padding = 7;   // not saved in the source
    const fs::path destination = copies / "Demo copy.vorlane";
    const auto outcome = copy(edited, source, destination);
    ASSERT_TRUE(std::holds_alternative<VorlaneProject>(outcome));
    const VorlaneProject& result = std::get<VorlaneProject>(outcome);

    EXPECT_NE(result.id, edited.id);
    EXPECT_EQ(result.name, edited.name);
    EXPECT_EQ(result.createdAt, edited.createdAt);
    EXPECT_EQ(result.renderSettings.padding, 7);
    EXPECT_EQ(result.media.videoURL, destination / "recording/recording.mp4");
    EXPECT_EQ(result.media.micAudioURL, destination / "recording/recording_mic.m4a");

    auto expected = tree(source);
    auto actual = tree(destination);
    EXPECT_EQ(actual["voice/linked.m4a"], "link → " + (temporary.path() / "outside.m4a").string());   // not followed
    expected.erase("project.json");
    actual.erase("project.json");
    EXPECT_EQ(actual, expected);

    const VorlaneProject written = readVorlaneProject(readText(destination / "project.json"));
    EXPECT_EQ(written.id, result.id);
    EXPECT_EQ(written.renderSettings.padding, 7);
    EXPECT_EQ(readText(source / "project.json"), sourceProjectFile);
    EXPECT_THAT(names(copies), ElementsAre("Demo copy.vorlane"));   // no temporary package left
    EXPECT_EQ(PackageManager::shared().load(destination).id, result.id);
}

TEST_F(ProjectCopyTest, RefusedBeforeAnythingIsCopied) {
    const fs::path source = saved.info.packageURL;
    fs::create_directory(copies / "Taken.vorlane");
    VorlaneProject leaving = saved.project;
    leaving.media.systemAudioRelativePath = "../../elsewhere.m4a";
    writeText(source / "recording/keystrokes-0.json", "{}");
    VorlaneProject clean = saved.project;
    clean.interop->streams.keystrokes.reset();   // so that only the damaged-stream case sees it

    const struct {
        const char* label;
        VorlaneProject project;
        fs::path destination;
        std::function<void(const std::exception&)> check;
    } cases[] = {
        {"destination exists", clean, copies / "Taken.vorlane",
         [](const std::exception& e) {
             auto* error = dynamic_cast<const ProjectCopyError*>(&e);
             ASSERT_TRUE(error);
             EXPECT_EQ(error->reason(), ProjectCopyError::Reason::destinationExists);
             EXPECT_EQ(error->userDescription(), "The file \u201CTaken.vorlane\u201D couldn\u2019t be saved because "
                                                 "a file with the same name already exists.");
         }},
        {"relative destination", clean, "Relative.vorlane",
         [](const std::exception& e) { EXPECT_TRUE(dynamic_cast<const ProjectCopyError*>(&e)); }},
        {"inside the source", clean, source / "recording" / "Nested.vorlane",
         [](const std::exception& e) {
             auto* error = dynamic_cast<const ProjectCopyError*>(&e);
             ASSERT_TRUE(error);
             EXPECT_EQ(error->reason(), ProjectCopyError::Reason::destinationInsideSource);
         }},
        {"path leaving the package", leaving, copies / "A.vorlane",
         [](const std::exception& e) {
             auto* error = dynamic_cast<const PackageManagerError*>(&e);
             ASSERT_TRUE(error);
             EXPECT_EQ(error->reason(), PackageManagerError::Reason::unsafeProjectPath);
         }},
        {"damaged stream", saved.project, copies / "B.vorlane",
         [](const std::exception& e) {
             auto* error = dynamic_cast<const PackageManagerError*>(&e);
             ASSERT_TRUE(error);
             EXPECT_EQ(error->reason(), PackageManagerError::Reason::requiredRecordingFileUnavailable);
         }},
    };
    const auto sourceBefore = tree(source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            copy(c.project, source, c.destination);
            ADD_FAILURE() << "copied";
        } catch (const std::exception& error) {
            c.check(error);
        }
        EXPECT_THAT(names(copies), ElementsAre("Taken.vorlane"));
        EXPECT_TRUE(fs::is_empty(copies / "Taken.vorlane"));
        EXPECT_EQ(tree(source), sourceBefore);
    }
}

TEST_F(ProjectCopyTest, ASourceReachedThroughALinkIsCopiedAsRealFiles) {
    fs::create_directory_symlink(saved.info.packageURL, temporary.path() / "Linked.vorlane");
    const auto outcome = copy(saved.project, temporary.path() / "Linked.vorlane", copies / "Real.vorlane");
    ASSERT_TRUE(std::holds_alternative<VorlaneProject>(outcome));
    EXPECT_FALSE(fs::is_symlink(copies / "Real.vorlane"));
    EXPECT_FALSE(fs::is_symlink(copies / "Real.vorlane" / "recording"));
    EXPECT_EQ(readText(copies / "Real.vorlane/recording/recording.mp4"), "screen video bytes");
}

TEST_F(ProjectCopyTest, CancellingEndsAsCancelledAndLeavesNothing) {
    std::stop_source stop;
    stop.request_stop();
    const auto outcome = copy(saved.project, saved.info.packageURL, copies / "Never.vorlane", stop.get_token());
    EXPECT_TRUE(std::holds_alternative<ProjectCopy::Cancelled>(outcome));
    EXPECT_TRUE(fs::is_empty(copies));
}

TEST_F(ProjectCopyTest, TheTaskRunsOffTheCallingThreadAndReportsErrors) {
    const auto done = runTask(
        ProjectCopy::save(saved.project, saved.info.packageURL, copies / "Async.vorlane", PackageManager::shared()));
    ASSERT_TRUE(done.value);
    ASSERT_TRUE(std::holds_alternative<VorlaneProject>(*done.value));
    EXPECT_TRUE(fs::exists(copies / "Async.vorlane/project.json"));

    const auto refused = runTask(
        ProjectCopy::save(saved.project, saved.info.packageURL, copies / "Async.vorlane", PackageManager::shared()));
    EXPECT_THROW(rethrow(refused), ProjectCopyError);   // the original error, not a wrapper
}

TEST(StoreFiles, TheFinalMoveNeverReplacesWhatAppeared) {
    TemporaryFolder temporary;
    fs::create_directory(temporary.path() / "from");
    fs::create_directory(temporary.path() / "to");
    try {
        StoreFiles::renameNoReplace(temporary.path() / "from", temporary.path() / "to");
        ADD_FAILURE() << "replaced";
    } catch (const FileAccessError& error) {
        EXPECT_EQ(error.errorNumber(), EEXIST);
    }
    EXPECT_TRUE(fs::exists(temporary.path() / "from"));
}
