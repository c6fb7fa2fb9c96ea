#include "Project/Managers/PackageManager.h"

#include "Core/Json.h"
#include "Core/L10n.h"
#include "Models/EventStreamRecords.h"
#include "Platform/AtomicFile.h"
#include "PackageFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace vorlane;
using namespace vorlane::testsupport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;
using testing::UnorderedElementsAre;

namespace {

using Reason = PackageManagerError::Reason;

// Runs `action` and returns the package error it throws (fails the test when it throws none).
std::optional<PackageManagerError> packageError(const std::function<void()>& action) {
    try {
        action();
    } catch (const PackageManagerError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "no error thrown";
    return std::nullopt;
}

void expectPackageError(const std::function<void()>& action, Reason reason, const std::string& subject) {
    const auto error = packageError(action);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), reason) << error->userDescription();
    EXPECT_EQ(error->subject(), subject);
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

struct PackageTest : testing::Test {
    TemporaryFolder temporary;
    fs::path projects = temporary.path() / "Projects";
    TakeSources sources{temporary.path() / "sources"};
    PackageManager& packages = PackageManager::shared();

    void SetUp() override { fs::create_directories(projects); }
};

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

TEST_F(PackageTest, NamesThatCannotBeAFolderAreRefused) {
    for (const std::string name : {"", "   ", " \n", ".", "..", "a/b", "tab\there", "line\nbreak", "zero\u200Bwidth",
                                   "bell\x07", "bad\xC3"}) {
        SCOPED_TRACE(name);
        expectPackageError([&] { packages.createPackageFromVideo(name, sources.video, projects); },
                           Reason::invalidPackageName, "");
    }
    EXPECT_TRUE(entries(projects).empty());

    const PackageInfo spaced = packages.createPackageFromVideo(" Demo ", sources.video, projects);
    EXPECT_EQ(spaced.packageURL, projects / " Demo .vorlane");
}

TEST_F(PackageTest, TakenNamesGetTheNextNumberAndTheFolderIsPrivateToNoOne) {
    fs::create_directory(projects / "Demo.vorlane");
    writeText(projects / "Demo (2).vorlane", "a file counts as taken");
    const PackageInfo info = packages.createPackageFromVideo("Demo", sources.video, projects);
    EXPECT_EQ(info.packageURL, projects / "Demo (3).vorlane");
    struct stat status {};
    ASSERT_EQ(::stat(info.packageURL.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_TRUE(fs::is_empty(projects / "Demo.vorlane"));   // never reused

    // The parent and the folders above it are made when missing.
    const PackageInfo nested = packages.createPackageFromVideo("Demo", sources.video, projects / "a" / "b");
    EXPECT_EQ(nested.packageURL, projects / "a" / "b" / "Demo.vorlane");
}

TEST_F(PackageTest, AParentThatIsNotALocalFolderIsRefused) {
    const auto error = packageError([&] { packages.createPackageFromVideo("Demo", sources.video, "https://example.com/x"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), Reason::packageCreationFailed);
    EXPECT_EQ(error->userDescription(), "Failed to create package: Choose a local folder for the project.");
}

TEST_F(PackageTest, ATakeBecomesAPackageWithItsMediaAndEventStreams) {
    fs::create_symlink(sources.video, sources.video.parent_path() / "link.mov");
    TakePackageRequest request = takeRequest(sources, projects, nullptr);
    request.take.mouseRecording = std::make_shared<const MouseRecording>(makeSyntheticTake({.durationSeconds = 3}));
    request.take.videoURL = sources.video.parent_path() / "link.mov";

    const PackageInfo info = packages.createPackageV4(request);
    const fs::path package = projects / "Demo.vorlane";
    EXPECT_EQ(info.packageURL, package);
    EXPECT_EQ(info.projectJSONURL, package / "project.json");
    EXPECT_EQ(info.videoRelativePath, "recording/recording.mov");   // the link's own extension
    EXPECT_EQ(info.videoURL, package / "recording/recording.mov");
    EXPECT_EQ(info.mouseDataRelativePath, "recording/recording.mouse.json");
    EXPECT_EQ(info.mouseDataURL, package / "recording/recording.mouse.json");
    EXPECT_EQ(info.micAudioRelativePath, "recording/recording_mic.m4a");
    EXPECT_EQ(info.systemAudioRelativePath, "recording/recording_system.m4a");
    EXPECT_EQ(info.webcamRelativePath, "recording/recording_camera.mp4");   // the camera file had no extension
    EXPECT_EQ(info.webcamStartOffset, 0.25);
    EXPECT_EQ(info.webcamDuration, 4.5);
    EXPECT_EQ(info.interop, InteropBlock::forRecording("recording/recording.mov"));

    EXPECT_FALSE(fs::is_symlink(info.videoURL));   // copied from the link's target
    EXPECT_EQ(readText(info.videoURL), "screen video bytes");
    EXPECT_EQ(readText(package / "recording/recording_mic.m4a"), "microphone bytes");
    EXPECT_EQ(readText(package / "recording/recording_system.m4a"), "system audio bytes");
    EXPECT_EQ(readText(package / "recording/recording_camera.mp4"), "camera bytes");
    EXPECT_THAT(entries(package / "recording"),
                UnorderedElementsAre("recording.mov", "recording_mic.m4a", "recording_system.m4a",
                                     "recording_camera.mp4", "metadata.json", "mousemoves-0.json",
                                     "mouseclicks-0.json", "keystrokes-0.json", "uistates-0.json"));
    EXPECT_FALSE(fs::exists(package / "project.json"));
    expectPackageError([&] { packages.load(package); }, Reason::projectFileNotFound, (package / "project.json").string());
    EXPECT_TRUE(fs::exists(sources.video));   // sources are only read
}

TEST_F(PackageTest, UnusableSourcesFailBeforeAnythingIsMade) {
    const fs::path folder = temporary.path() / "sources" / "folder.mov";
    fs::create_directory(folder);
    const fs::path missing = temporary.path() / "sources" / "missing.m4a";
    const struct {
        const char* label;
        std::function<void(TakePackageRequest&)> change;
        fs::path named;
    } cases[] = {
        {"video is a folder", [&](auto& r) { r.take.videoURL = folder; }, folder},
        {"microphone missing", [&](auto& r) { r.take.micAudioURL = missing; }, missing},
        {"camera relative", [&](auto& r) { r.take.webcamURL = "camera.mov"; }, "camera.mov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TakePackageRequest request = takeRequest(sources, projects, nullptr);
        c.change(request);
        expectPackageError([&] { packages.createPackageV4(request); }, Reason::invalidMediaSource, c.named.string());
    }
    const auto error = packageError([&] { packages.createPackageFromVideo("Demo", missing, projects); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->userDescription(), "The media file \u201Cmissing.m4a\u201D is missing, unreadable, or not a regular "
                                        "file. Choose an accessible media file.");
    EXPECT_TRUE(entries(projects).empty());
}

TEST_F(PackageTest, CameraTimingIsCheckedOnlyWithACameraFile) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double offset;
        std::optional<double> duration;
    } unsound[] = {{-0.5, std::nullopt}, {nan, 3.0}, {inf, std::nullopt}, {0, 0.0}, {0, nan}};
    for (const auto& c : unsound) {
        TakePackageRequest request = takeRequest(sources, projects, nullptr);
        request.take.webcamStartOffset = c.offset;
        request.take.webcamDuration = c.duration;
        expectPackageError([&] { packages.createPackageV4(request); }, Reason::invalidCameraTiming,
                           "Invalid camera timing metadata");
        EXPECT_TRUE(entries(projects).empty());

        request.take.webcamURL.reset();   // without a camera the values are kept as given
        const PackageInfo info = packages.createPackageV4(request);
        EXPECT_EQ(std::isnan(info.webcamStartOffset), std::isnan(c.offset));
        EXPECT_FALSE(info.webcamRelativePath);
        fs::remove_all(info.packageURL);
    }
    TakePackageRequest negativeZero = takeRequest(sources, projects, nullptr);
    negativeZero.take.webcamStartOffset = -0.0;
    EXPECT_NO_THROW(packages.createPackageV4(negativeZero));
}

TEST_F(PackageTest, WithoutEventsOrWithAFailingStepNothingExtraIsLeft) {
    const PackageInfo plain = packages.createPackageV4(takeRequest(sources, projects, nullptr, "Plain"));
    EXPECT_FALSE(plain.interop);
    EXPECT_FALSE(fs::exists(plain.packageURL / "recording/metadata.json"));

    // The event writer refuses a time that is not finite: the half-made package (video already
    // copied) is removed and the writer's error reaches the caller.
    MouseRecording broken = makeSyntheticTake({.durationSeconds = 1});
    broken.positions[3].timestamp = std::numeric_limits<double>::quiet_NaN();
    TakePackageRequest request =
        takeRequest(sources, projects, std::make_shared<const MouseRecording>(std::move(broken)), "Broken");
    EXPECT_THROW(packages.createPackageV4(request), EventStreamFormatError);
    EXPECT_THAT(entries(projects), ElementsAre("Plain.vorlane"));
}

TEST_F(PackageTest, AnImportedVideoIsCopiedAlone) {
    const PackageInfo info = packages.createPackageFromVideo("Clip", sources.video, sources.video.parent_path());
    EXPECT_EQ(info.videoRelativePath, "recording/recording.mp4");
    EXPECT_FALSE(info.micAudioRelativePath);
    EXPECT_FALSE(info.systemAudioRelativePath);
    EXPECT_FALSE(info.webcamRelativePath);
    EXPECT_FALSE(info.interop);
    EXPECT_EQ(info.webcamStartOffset, 0);
    EXPECT_FALSE(info.webcamDuration);
    EXPECT_THAT(entries(info.packageURL / "recording"), ElementsAre("recording.mp4"));
    EXPECT_EQ(readText(sources.video), "screen video bytes");

    writeText(sources.video.parent_path() / "noextension", "x");
    EXPECT_EQ(packages.createPackageFromVideo("Bare", sources.video.parent_path() / "noextension", projects)
                  .videoRelativePath,
              "recording/recording");
}

// ---- loading and validation ---------------------------------------------------------------------

TEST_F(PackageTest, ASavedTakeLoadsBackWithResolvedLocations) {
    const auto saved = makeSavedTakePackage(projects, sources);
    const VorlaneProject loaded = packages.load(saved.info.packageURL);
    VorlaneProject expected = saved.project;
    expected.modifiedAt = loaded.modifiedAt;   // stamped when written
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(loaded.media.videoURL, saved.info.packageURL / "recording/recording.mp4");
    EXPECT_EQ(loaded.media.webcamURL, saved.info.packageURL / "recording/recording_camera.mp4");

    // A package reached through a link opens too.
    fs::create_directory_symlink(saved.info.packageURL, temporary.path() / "Linked.vorlane");
    EXPECT_NO_THROW(packages.load(temporary.path() / "Linked.vorlane"));
}

TEST_F(PackageTest, OtherFormatVersionsAreRefusedByNumber) {
    const auto saved = makeSavedTakePackage(projects, sources);
    for (int version : {4, 6}) {
        Json document = Json::parse(saved.project.encodeToJSON());
        document["version"] = version;
        document.erase("captureMeta");   // an older document's other differences don't hide its version
        writeText(saved.info.packageURL / "project.json", document.dump());
        const auto error = packageError([&] { packages.load(saved.info.packageURL); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason(), Reason::unsupportedProjectVersion);
        EXPECT_EQ(error->userDescription(),
                  "Unsupported project version: " + std::to_string(version) + ". Please create a new project.");
    }
    writeText(saved.info.packageURL / "project.json", "{\"version\": 5}");
    EXPECT_THROW(packages.load(saved.info.packageURL), JsonError);
}

TEST_F(PackageTest, ADamagedOrUnreadableProjectFileIsRefusedClearly) {
    const auto saved = makeSavedTakePackage(projects, sources);
    const fs::path projectFile = saved.info.packageURL / "project.json";
    const std::string good = saved.project.encodeToJSON();

    using namespace std::string_literals;
    writeText(projectFile, good + "\0{garbage"s);   // a document is the whole file
    EXPECT_THAT([&] { packages.load(saved.info.packageURL); }, ThrowsMessage<JsonError>(HasSubstr("not valid JSON")));
    writeText(projectFile, std::string(10'000'000, '['));
    EXPECT_THAT([&] { packages.load(saved.info.packageURL); }, ThrowsMessage<JsonError>(HasSubstr("nesting too deep")));

    fs::remove(projectFile);
    fs::create_directory(projectFile);
    try {
        packages.load(saved.info.packageURL);
        ADD_FAILURE() << "a folder was read as the project file";
    } catch (const FileAccessError& error) {
        EXPECT_EQ(error.errorNumber(), EISDIR);
        EXPECT_THAT(error.what(), HasSubstr(projectFile.string()));
    }
}

TEST_F(PackageTest, StoredPathsMustStayInsideThePackage) {
    const auto saved = makeSavedTakePackage(projects, sources);
    const fs::path package = saved.info.packageURL;
    writeText(temporary.path() / "outside.mp4", "elsewhere");
    for (const std::string path : {"../outside.mp4", "/etc/passwd", "~/movie.mp4", "", "recording/\nx.mp4",
                                   "recording/../recording/recording.mp4", ".", "./", "recording/\u202Eevil.mp4",
                                   "Demo.vorlane/../../outside.mp4"}) {
        SCOPED_TRACE(path);
        VorlaneProject project = saved.project;
        project.media.micAudioRelativePath = path;
        expectPackageError([&] { packages.validate(project, package); }, Reason::unsafeProjectPath, path);
    }
    VorlaneProject doubled = saved.project;
    doubled.media.micAudioRelativePath = "recording//recording_mic.m4a";
    EXPECT_NO_THROW(packages.validate(doubled, package));

    // Every stored path is checked, even files that are never opened.
    VorlaneProject voiced = saved.project;
    voiced.voiceOver = VoiceOver{};
    voiced.voiceOver->audioRelativePath = "voice/../../../outside.m4a";
    expectPackageError([&] { packages.validate(voiced, package); }, Reason::unsafeProjectPath,
                       "voice/../../../outside.m4a");
    VorlaneProject streams = saved.project;
    streams.interop->streams.keystrokes = "/tmp/keys.json";
    expectPackageError([&] { packages.validate(streams, package); }, Reason::unsafeProjectPath, "/tmp/keys.json");
}

TEST_F(PackageTest, LinksLeadingOutOfThePackageAreRefused) {
    const auto saved = makeSavedTakePackage(projects, sources);
    const fs::path package = saved.info.packageURL;
    // "recording" swapped for a link to an identical folder outside.
    fs::rename(package / "recording", temporary.path() / "elsewhere");
    fs::create_directory_symlink(temporary.path() / "elsewhere", package / "recording");
    expectPackageError([&] { packages.load(package); }, Reason::unsafeProjectPath, "recording/recording.mp4");

    // "project.json" as a link leading out.
    const auto other = makeSavedTakePackage(projects, sources, "Other");
    fs::rename(other.info.packageURL / "project.json", temporary.path() / "project.json");
    fs::create_symlink(temporary.path() / "project.json", other.info.packageURL / "project.json");
    expectPackageError([&] { packages.load(other.info.packageURL); }, Reason::unsafeProjectPath, "project.json");
}

TEST_F(PackageTest, EventStreamsMustBeReadableRegularFilesOfTheirForm) {
    const auto saved = makeSavedTakePackage(projects, sources);
    const fs::path recording = saved.info.packageURL / "recording";
    const struct {
        const char* label;
        const char* stream;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"a link inside the package", "mouseclicks-0.json",
         [&](const fs::path& file) {
             fs::rename(file, recording / "clicks-real.json");
             fs::create_symlink("clicks-real.json", file);
         }},
        {"an object", "keystrokes-0.json", [](const fs::path& file) { writeText(file, "{}"); }},
        {"empty", "mousemoves-0.json", [](const fs::path& file) { writeText(file, ""); }},
        {"a folder", "uistates-0.json",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"a record of the wrong form", "mousemoves-0.json",
         [](const fs::path& file) { writeText(file, R"([{"type":"mouseMoved","processTimeMs":1.5}])"); }},
        {"metadata missing", "metadata.json", [](const fs::path& file) { fs::remove(file); }},
        {"primary video missing", "recording.mp4", [](const fs::path& file) { fs::remove(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path backup = temporary.path() / "backup";
        fs::remove_all(backup);
        fs::copy(recording, backup, fs::copy_options::recursive);
        c.damage(recording / c.stream);
        const auto error = packageError([&] { packages.load(saved.info.packageURL); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason(), Reason::requiredRecordingFileUnavailable);
        EXPECT_EQ(error->subject(), std::string("recording/") + c.stream);
        EXPECT_EQ(error->userDescription(), "The required recording file \u201Crecording/" + std::string(c.stream) +
                                                "\u201D is missing, unreadable, or damaged. Restore the complete "
                                                "project package and reopen it.");
        fs::remove_all(recording);
        fs::copy(backup, recording, fs::copy_options::recursive);
    }
    EXPECT_NO_THROW(packages.load(saved.info.packageURL));
}

TEST_F(PackageTest, AnOlderPackageGetsItsInteropBlockOnLoad) {
    auto saved = makeSavedTakePackage(projects, sources);
    const fs::path package = saved.info.packageURL;
    saved.project.interop.reset();
    storeProject(saved.project, package);
    const std::string stored = readText(package / "project.json");

    const VorlaneProject loaded = packages.load(package);
    EXPECT_EQ(loaded.interop, InteropBlock::forRecording("recording/recording.mp4"));
    EXPECT_EQ(readText(package / "project.json"), stored);   // only the returned value has it

    // All four streams are then required.
    fs::remove(package / "recording/uistates-0.json");
    expectPackageError([&] { packages.load(package); }, Reason::requiredRecordingFileUnavailable,
                       "recording/uistates-0.json");

    // Without the metadata file the package opens without a block.
    fs::remove(package / "recording/metadata.json");
    EXPECT_FALSE(packages.load(package).interop);
}

TEST_F(PackageTest, MissingMediaFiles) {
    auto saved = makeSavedTakePackage(projects, sources);
    const fs::path package = saved.info.packageURL;
    fs::remove(package / "recording/recording_mic.m4a");
    fs::remove(package / "recording/recording_camera.mp4");
    EXPECT_NO_THROW(packages.load(package));

    fs::remove(package / "recording/recording.mp4");
    expectPackageError([&] { packages.load(package); }, Reason::requiredRecordingFileUnavailable,
                       "recording/recording.mp4");
    saved.project.interop.reset();
    storeProject(saved.project, package);
    fs::remove(package / "recording/metadata.json");
    const auto error = packageError([&] { packages.load(package); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), Reason::videoFileNotFound);
    EXPECT_EQ(error->userDescription(), "Video file not found: recording.mp4");
}

TEST_F(PackageTest, CameraTimingIsValidatedOnlyWithACameraPath) {
    const auto saved = makeSavedTakePackage(projects, sources);
    VorlaneProject project = saved.project;
    project.media.webcamStartOffset = std::numeric_limits<double>::quiet_NaN();
    expectPackageError([&] { packages.validate(project, saved.info.packageURL); }, Reason::invalidCameraTiming,
                       "Invalid camera timing metadata");
    project.media.webcamRelativePath.reset();
    EXPECT_NO_THROW(packages.validate(project, saved.info.packageURL));
}

TEST_F(PackageTest, AStreamChangedAfterAValidationIsDecodedAgain) {
    const auto saved = makeSavedTakePackage(projects, sources);
    const fs::path moves = saved.info.packageURL / "recording/mousemoves-0.json";
    // Only files left alone for two seconds are remembered as decoded.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    packages.validate(saved.project, saved.info.packageURL);
    packages.validate(saved.project, saved.info.packageURL);

    std::string text = readText(moves);
    text[text.find("\"x\"")] = '{';   // same size, same file, no longer JSON
    writeText(moves, text);
    expectPackageError([&] { packages.validate(saved.project, saved.info.packageURL); },
                       Reason::requiredRecordingFileUnavailable, "recording/mousemoves-0.json");
}
