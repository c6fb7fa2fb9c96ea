#include "Project/Managers/ProjectManager.h"

#include "Core/Json.h"
#include "CoroutineTestSupport.h"
#include "Core/FileURL.h"
#include "Core/L10n.h"
#include "PackageFixtures.h"
#include "Platform/UserDefaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

struct ProjectManagerTest : testing::Test {
    TemporaryFolder temporary;
    fs::path projects = temporary.path() / "Projects";
    TakeSources sources{temporary.path() / "sources"};
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(temporary.path() / "defaults.conf");

    void SetUp() override { fs::create_directories(projects); }

    std::unique_ptr<ProjectManager> launch() {
        return std::make_unique<ProjectManager>(*defaults, PackageManager::shared());
    }
    // An empty package folder and a project that can be saved into it.
    std::pair<VorlaneProject, fs::path> bareProject(const std::string& name) {
        const fs::path package = projects / (name + ".vorlane");
        fs::create_directories(package);
        PackageInfo info;
        info.packageURL = package;
        info.videoRelativePath = "recording/recording.mp4";
        info.mouseDataRelativePath = "recording/recording.mouse.json";
        VorlaneProject project = projectFor(info, 12.5);
        project.name = name;
        return {project, package};
    }
    std::string stored() const { return defaults->string(ProjectManager::recentProjectsKey).value_or(""); }
};

std::vector<std::string> names(const ProjectManager& manager) {
    std::vector<std::string> out;
    for (const auto& entry : manager.recentProjects()) out.push_back(entry.name);
    return out;
}

}  // namespace

TEST_F(ProjectManagerTest, SavingPutsTheProjectAtTheFrontOnce) {
    auto manager = launch();
    auto [first, firstPackage] = bareProject("First");
    auto [second, secondPackage] = bareProject("Second");
    const auto before = std::chrono::system_clock::now() - 1s;
    ASSERT_EQ(runTask(manager->save(first, firstPackage)).value, firstPackage);
    runTask(manager->save(second, secondPackage));
    const auto firstSave = manager->recentProjects()[1].lastOpened;
    runTask(manager->save(first, firstPackage));
    EXPECT_THAT(names(*manager), ElementsAre("First", "Second"));
    const RecentProjectInfo& entry = manager->recentProjects()[0];
    EXPECT_EQ(entry.id, first.id);
    EXPECT_EQ(entry.packageURL, firstPackage);
    EXPECT_EQ(entry.duration, 12.5);
    EXPECT_GE(entry.lastOpened, firstSave);
    EXPECT_GT(entry.lastOpened, before);

    // The stored form: a compact array, file URLs, seconds since 2001 as numbers.
    const Json list = Json::parse(stored());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["packageURL"], "file://" + firstPackage.string() + "/");
    EXPECT_TRUE(list[0]["lastOpened"].is_number());
    EXPECT_GT(list[0]["lastOpened"].get<double>(), 7e8);
    EXPECT_EQ(stored().find('\n'), std::string::npos);

    // The written file stamps modifiedAt; the caller's value keeps its own.
    const VorlaneProject written = readVorlaneProject(readText(firstPackage / "project.json"));
    EXPECT_GE(written.modifiedAt, first.modifiedAt);
    EXPECT_EQ(written.id, first.id);

    // A fresh launch reads the same list.
    EXPECT_EQ(launch()->recentProjects(), manager->recentProjects());
}

TEST_F(ProjectManagerTest, OneEntryPerProjectAndAtMostTen) {
    auto manager = launch();
    const auto saved = makeSavedTakePackage(projects, sources, "Take");
    runTask(manager->load(saved.info.packageURL));
    const auto slashed = runTask(manager->load(fs::path(saved.info.packageURL.string() + "/")));
    ASSERT_TRUE(slashed.value);
    EXPECT_EQ(slashed.value->packageURL.value_or(fs::path()).string(), saved.info.packageURL.string() + "/");   // as passed in
    EXPECT_EQ(manager->recentProjects().size(), 1u);

    // A folder copied outside the application holds the same id: the last one used wins the entry.
    fs::copy(saved.info.packageURL, projects / "Copy.vorlane", fs::copy_options::recursive);
    runTask(manager->load(projects / "Copy.vorlane"));
    ASSERT_EQ(manager->recentProjects().size(), 1u);
    EXPECT_EQ(manager->recentProjects()[0].packageURL, projects / "Copy.vorlane");

    for (int i = 0; i < 11; ++i) {
        auto [project, package] = bareProject("P" + std::to_string(i));
        runTask(manager->save(project, package));
    }
    EXPECT_EQ(manager->recentProjects().size(), 10u);
    EXPECT_EQ(manager->recentProjects().front().name, "P10");
    EXPECT_EQ(manager->recentProjects().back().name, "P1");
}

TEST_F(ProjectManagerTest, VanishedPackagesAndUnreadableListsAtLaunch) {
    {
        auto manager = launch();
        auto [kept, keptPackage] = bareProject("Kept");
        auto [gone, gonePackage] = bareProject("Gone");
        runTask(manager->save(kept, keptPackage));
        runTask(manager->save(gone, gonePackage));
        fs::remove_all(gonePackage);
    }
    const std::string before = stored();
    auto manager = launch();
    EXPECT_THAT(names(*manager), ElementsAre("Kept"));
    EXPECT_EQ(stored(), before);   // left until the next store
    manager->removeFromRecent(Uuid::random());   // stores the unchanged list
    EXPECT_EQ(Json::parse(stored()).size(), 1u);

    for (const char* damaged :
         {R"([{"id":"00000000-0000-4000-8000-000000000001","name":"x","packageURL":"file:///tmp/","duration":1}])",
          R"([{"id":"00000000-0000-4000-8000-000000000001","name":"x","packageURL":"file:///tmp/","duration":1,"lastOpened":"2025-03-01T00:00:00Z"}])",
          R"([{"id":"00000000-0000-4000-8000-000000000001","name":"x","packageURL":"https://example.com/","duration":1,"lastOpened":1}])"}) {
        SCOPED_TRACE(damaged);
        defaults->setString(ProjectManager::recentProjectsKey, damaged);
        auto reopened = launch();
        EXPECT_TRUE(reopened->recentProjects().empty());
        auto [project, package] = bareProject("Fresh");
        runTask(reopened->save(project, package));
        EXPECT_THAT(names(*reopened), ElementsAre("Fresh"));
        EXPECT_EQ(Json::parse(stored()).size(), 1u);
    }
    EXPECT_TRUE(projectLogContains("Failed to decode recent projects: "));
}

TEST_F(ProjectManagerTest, AnEntryWithADateOutOfRangeIsDroppedAndTheOthersKept) {
    auto [first, firstPackage] = bareProject("First");
    auto [second, secondPackage] = bareProject("Second");
    const auto entry = [](const fs::path& package, const char* id, const char* lastOpened) {
        return std::string(R"({"id":")") + id + R"(","name":"n","packageURL":")" + FileURL::fromPath(package) +
               R"(","duration":1,"lastOpened":)" + lastOpened + "}";
    };
    const std::string list = "[" + entry(firstPackage, "00000000-0000-4000-8000-000000000001", "1e300") + "," +
                             entry(secondPackage, "00000000-0000-4000-8000-000000000002", "757382400") + "," +
                             entry(firstPackage, "00000000-0000-4000-8000-000000000003", "-1e300") + "," +
                             entry(firstPackage, "00000000-0000-4000-8000-000000000004", "252423993600") + "]";
    const auto decoded = decodeRecentProjects(list);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].packageURL, secondPackage);
    EXPECT_EQ(decoded[0].lastOpened, std::chrono::sys_days{std::chrono::year{2025} / 1 / 1});

    defaults->setString(ProjectManager::recentProjectsKey, list);
    auto manager = launch();
    ASSERT_EQ(manager->recentProjects().size(), 1u);
    EXPECT_EQ(manager->recentProjects()[0].packageURL, secondPackage);
    EXPECT_TRUE(projectLogContains("Dropped a recent project whose date is out of range: [0]"));
}

TEST_F(ProjectManagerTest, LoadChecksTheExtensionAndPublishesLoading) {
    auto manager = launch();
    const auto saved = makeSavedTakePackage(projects, sources, "Upper");
    const fs::path upper = projects / "Upper.VORLANE";
    fs::rename(saved.info.packageURL, upper);

    std::vector<bool> loadingStates;
    QObject::connect(manager.get(), &ProjectManager::isLoadingChanged,
                     [&] { loadingStates.push_back(manager->isLoading()); });
    const auto loaded = runTask(manager->load(upper));
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(loaded.value->project.id, saved.project.id);
    EXPECT_THAT(loadingStates, ElementsAre(true, false));

    fs::create_directory(projects / "Plain");
    const std::string before = stored();
    const auto refused = runTask(manager->load(projects / "Plain"));
    ASSERT_TRUE(refused.error);
    try {
        rethrow(refused);
    } catch (const ProjectManagerError& error) {
        EXPECT_EQ(error.reason(), ProjectManagerError::Reason::invalidProjectFile);
        EXPECT_EQ(error.userDescription(), "Invalid project file format");
    }
    EXPECT_FALSE(manager->isLoading());
    EXPECT_EQ(stored(), before);

    // A loader failure passes through unchanged and leaves the list alone.
    fs::remove(upper / "project.json");
    EXPECT_THROW(rethrow(runTask(manager->load(upper))), PackageManagerError);
    EXPECT_FALSE(manager->isLoading());
    EXPECT_EQ(stored(), before);
}

TEST_F(ProjectManagerTest, SaveFailuresLeaveTheListAlone) {
    auto manager = launch();
    auto [project, package] = bareProject("Saved");
    runTask(manager->save(project, package));
    const std::string before = stored();

    const auto withoutURL = runTask(manager->save(project, std::nullopt));
    try {
        rethrow(withoutURL);
        ADD_FAILURE() << "saved without a location";
    } catch (const ProjectManagerError& error) {
        EXPECT_EQ(error.userDescription(), "Failed to save project");
    }
    auto [other, otherPackage] = bareProject("Other");
    fs::remove_all(otherPackage);
    EXPECT_THROW(rethrow(runTask(manager->save(other, otherPackage))), FileAccessError);
    EXPECT_FALSE(fs::exists(otherPackage));
    EXPECT_EQ(stored(), before);
}

TEST_F(ProjectManagerTest, RenameChangesTheStoredNameAndTheEntryInPlace) {
    auto manager = launch();
    const auto a = makeSavedTakePackage(projects, sources, "A");
    const auto b = makeSavedTakePackage(projects, sources, "B");
    runTask(manager->load(a.info.packageURL));
    runTask(manager->load(b.info.packageURL));
    const auto entriesBefore = manager->recentProjects();

    runTask(manager->rename(a.info.packageURL, "   \n"));   // nothing left: nothing happens
    EXPECT_EQ(readVorlaneProject(readText(a.info.packageURL / "project.json")).name, "A");

    runTask(manager->rename(a.info.packageURL, std::string(130, 'x')));
    EXPECT_EQ(readVorlaneProject(readText(a.info.packageURL / "project.json")).name, std::string(120, 'x'));
    ASSERT_EQ(manager->recentProjects().size(), 2u);
    EXPECT_EQ(manager->recentProjects()[1].name, std::string(120, 'x'));
    EXPECT_EQ(manager->recentProjects()[1].lastOpened, entriesBefore[1].lastOpened);
    EXPECT_EQ(manager->recentProjects()[0], entriesBefore[0]);
    EXPECT_TRUE(fs::exists(a.info.packageURL));   // the folder keeps its name

    // A package that is not in the list: its file changes, the list and the stored value don't.
    const auto c = makeSavedTakePackage(projects, sources, "C");
    const std::string before = stored();
    runTask(manager->rename(c.info.packageURL, " Renamed "));
    EXPECT_EQ(readVorlaneProject(readText(c.info.packageURL / "project.json")).name, "Renamed");
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(manager->recentProjects().size(), 2u);
}

TEST(RecentProjectInfo, FormattedDateIsRelativeToNow) {
    using std::chrono::hours;
    using std::chrono::minutes;
    const auto now = std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + hours(15);
    const struct {
        std::chrono::system_clock::duration ago;
        const char* text;
    } cases[] = {
        {std::chrono::seconds(20), "now"}, {minutes(5), "5 min. ago"},       {hours(3), "3 hr. ago"},
        {hours(20), "yesterday"},          {hours(24 * 3), "3 days ago"},    {hours(24 * 15), "2 wk. ago"},
        {hours(24 * 70), "2 mo. ago"},     {hours(24 * 800), "2 yr. ago"},   {-minutes(10), "in 10 min."},
    };
    for (const auto& c : cases) {
        RecentProjectInfo entry;
        entry.lastOpened = now - c.ago;
        EXPECT_EQ(entry.formattedDate(now), c.text);
    }
}

TEST(RecentProjectInfo, FormattedDateFollowsTheLanguage) {
    auto catalog = std::make_shared<LanguageCatalog>();
    catalog->language = AppLanguage::german;
    catalog->strings = {{"recent_projects.date.past", "vor %@"},       {"recent_projects.date.future", "in %@"},
                        {"recent_projects.date.now", "jetzt"},        {"recent_projects.date.yesterday", "gestern"},
                        {"recent_projects.date.days", "%ld Tagen"},   {"recent_projects.date.minutes", "%ld Min."}};
    L10n::install(catalog);
    struct Restore {
        ~Restore() { L10n::install(nullptr); }
    } restore;
    using std::chrono::hours;
    const auto now = std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + hours(15);
    const struct {
        std::chrono::system_clock::duration ago;
        const char* text;
    } cases[] = {
        {std::chrono::seconds(20), "jetzt"},
        {std::chrono::minutes(5), "vor 5 Min."},
        {hours(20), "gestern"},
        {hours(24 * 3), "vor 3 Tagen"},
        {-std::chrono::minutes(10), "in 10 Min."},
        {hours(24 * 15), "vor 2 wk."},   // no translation: the English default
    };
    for (const auto& c : cases) {
        RecentProjectInfo entry;
        entry.lastOpened = now - c.ago;
        EXPECT_EQ(entry.formattedDate(now), c.text);
    }
}

TEST_F(ProjectManagerTest, PackagePathsWithAnyCharactersSurviveTheStoredList) {
    auto manager = launch();
    auto [project, package] = bareProject("Q&A #1 – Démo 100%");
    runTask(manager->save(project, package));
    EXPECT_THAT(stored(), HasSubstr("Q&A%20%231%20%E2%80%93%20D%C3%A9mo%20100%25.vorlane/"));
    const auto reopened = launch();
    ASSERT_EQ(reopened->recentProjects().size(), 1u);
    EXPECT_EQ(reopened->recentProjects()[0].packageURL, package);
}
