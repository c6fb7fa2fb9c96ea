#include "EditorFakes.h"
#include "Project/CoroutineTestSupport.h"
#include "Project/PackageFixtures.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/Editor/SaveCopyName.h"
#include "ViewModels/EditorViewModel.h"
#include "support/EditorModelAccess.h"
#include "support/OpenedProject.h"

#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

// The navigation the editor reports a save as to.
struct PublishedSaves : EditorAppState {
    std::vector<std::pair<fs::path, std::string>> published;   // package, project name
    bool isOpenEditor(const EditorModel&) const override { return true; }
    void publishSavedProject(const fs::path& url, const VorlaneProject& project) override {
        published.emplace_back(url, project.name);
    }
};

// An editor of a saved take's package on the real stores, with a folder for copies beside it.
struct SaveAsTest : testing::Test {
    TemporaryFolder temporary;
    fs::path copies = temporary.path() / "Copies";
    TakeSources sources{temporary.path() / "sources"};
    SavedTakePackage saved;
    UserDefaults defaults{temporary.path() / "defaults.conf"};
    ProjectManager manager{defaults, PackageManager::shared()};
    ProjectManagerSaving saving{manager};
    fs::path draftFolder = temporary.path() / "Recovery";
    BackgroundDraftStore drafts{ProjectRecoveryStore(draftFolder, PackageManager::shared())};
    RecordingPreview preview;
    PublishedSaves navigation;
    std::unique_ptr<EditorViewModel> editor;

    void SetUp() override {
        ensureCoreApplication();
        fs::create_directories(temporary.path() / "Projects");
        fs::create_directories(copies);
        saved = makeSavedTakePackage(temporary.path() / "Projects", sources);
        EditorViewModel::Services services{preview, saving, drafts, &navigation, {}};
        services.projectManager = &manager;
        editor = std::make_unique<EditorViewModel>(openedProject(saved.project, saved.info.packageURL), std::nullopt,
                                                   services);
    }

    fs::path draftOf(const Uuid& id) const { return draftFolder / (id.toString() + ".json"); }

    // Starts the save as; `during` runs right after it started, while the copy is written.
    std::optional<std::string> saveAs(const fs::path& destination, const std::function<void()>& during = {}) {
        bool finished = false;
        std::optional<std::string> error;
        editor->saveProjectAs(destination, [&](std::optional<std::string> failure) {
            error = std::move(failure);
            finished = true;
        });
        EXPECT_TRUE(editor->isSaving()) << "held from the start";
        if (during) during();
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        EXPECT_FALSE(editor->isSaving()) << "released on every path";
        return error;
    }
};

}  // namespace

// No edit during the copy: the editor ends on the copy, saved, and the source's draft is gone
// without a draft of the copy being written.
TEST_F(SaveAsTest, WithoutEditsTheEditorEndsSavedOnTheCopy) {
    testsupport::editorModel(*editor).setSpeed(1.5);   // an unsaved edit, which the copy carries, with its draft
    testsupport::editorModel(*editor).writeRecoveryDraft();
    drafts.waitForWrites();
    ASSERT_TRUE(fs::exists(draftOf(saved.project.id)));
    const std::string sourceFile = readText(saved.info.packageURL / "project.json");

    const fs::path destination = copies / " Copy.vorlane";
    ASSERT_EQ(saveAs(destination), std::nullopt);

    EXPECT_EQ(testsupport::editorModel(*editor).projectURL(), destination);
    EXPECT_EQ(testsupport::editorModel(*editor).project().name, " Copy") << "the typed name, leading space kept";
    EXPECT_NE(testsupport::editorModel(*editor).project().id, saved.project.id);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_FALSE(fs::exists(draftOf(saved.project.id))) << "the source's draft is discarded";
    QTest::qWait(800);   // past the draft delay: the copy's draft was cancelled
    EXPECT_FALSE(fs::exists(draftOf(testsupport::editorModel(*editor).project().id)));
    EXPECT_EQ(readText(saved.info.packageURL / "project.json"), sourceFile) << "the source stays as saved";
    ASSERT_FALSE(navigation.published.empty());
    EXPECT_EQ(navigation.published.back().first, destination);

    const auto reloaded = runTask(manager.load(destination));
    ASSERT_TRUE(reloaded.value) << "the copy opens";
    EXPECT_EQ(reloaded.value->project.timeline.speed(), 1.5);
    EXPECT_EQ(manager.recentProjects().front().packageURL, destination);
}

// An edit while the copy is written survives: the editor is on the copy with unsaved changes, and
// the copy's autosave then writes it.
TEST_F(SaveAsTest, AnEditDuringTheCopyEndsUnsaved) {
    const fs::path destination = copies / "Edited.vorlane";
    ASSERT_EQ(saveAs(destination, [&] { testsupport::editorModel(*editor).setSpeed(1.5); }), std::nullopt);
    EXPECT_EQ(testsupport::editorModel(*editor).projectURL(), destination);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->hasUnsavedChanges(); }, 5000)) << "the copy's autosave";
    const auto reloaded = runTask(manager.load(destination));
    ASSERT_TRUE(reloaded.value);
    EXPECT_EQ(reloaded.value->project.timeline.speed(), 1.5);
}

TEST_F(SaveAsTest, RefusedDestinationsWriteNothingAndLeaveTheEditor) {
    fs::create_directories(copies / "Taken.vorlane");
    writeText(copies / "Taken.vorlane" / "keep.txt", "mine");
    const struct {
        const char* what;
        fs::path destination;
        const char* message;
    } cases[] = {
        {"an existing package", copies / "Taken.vorlane", "already exists"},
        {"inside the source package", saved.info.packageURL / "Inner.vorlane", "inside its own package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = saveAs(c.destination);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
        EXPECT_EQ(testsupport::editorModel(*editor).projectURL(), saved.info.packageURL);
        EXPECT_EQ(testsupport::editorModel(*editor).project().id, saved.project.id);
    }
    EXPECT_FALSE(fs::exists(saved.info.packageURL / "Inner.vorlane"));
    EXPECT_EQ(readText(copies / "Taken.vorlane" / "keep.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(copies), fs::directory_iterator()), 1) << "no temporary left";
}

// A save as does not start while a save runs, and a save started during a save as is refused.
TEST_F(SaveAsTest, SavesNeverOverlap) {
    testsupport::editorModel(*editor).setSpeed(1.5);
    editor->saveProject({});
    ASSERT_TRUE(editor->isSaving());
    EXPECT_FALSE(editor->canSaveAs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isSaving(); }, 5000));

    std::optional<std::string> saveError;
    ASSERT_EQ(saveAs(copies / "Second.vorlane",
                     [&] { editor->saveProject([&](std::optional<std::string> error) { saveError = error; }); }),
              std::nullopt);
    ASSERT_TRUE(saveError);
    EXPECT_EQ(*saveError, "Failed to save project: A save is already in progress. Please wait for it to finish.");
}

TEST(EditorCopyDestination, AddsThePackageExtensionWhenMissing) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/p/Demo", "/p/Demo.vorlane"},
        {"/p/Demo.vorlane", "/p/Demo.vorlane"},
        {"/p/Demo.VORLANE", "/p/Demo.VORLANE"},
        {"/p/a.b", "/p/a.b.vorlane"},
        {"/p/ spaced ", "/p/ spaced .vorlane"},
    };
    for (const auto& c : cases) EXPECT_EQ(EditorViewModel::copyDestination(c.chosen), fs::path(c.written)) << c.chosen;
}

// The proposed name never names something already in the folder: the project's own package there
// would make the panel open that folder instead of saving.
TEST(EditorCopyDestination, ProposesANameNothingInTheFolderHas) {
    const struct {
        std::vector<const char*> present;   // folders, except "file:" entries
        const char* proposed;
    } cases[] = {
        {{}, "Demo.vorlane"},
        {{"Demo.vorlane"}, "Copy Of Demo.vorlane"},
        {{"Demo.vorlane", "Copy Of Demo.vorlane"}, "Copy Of Demo 2.vorlane"},
        {{"Demo.vorlane", "Copy Of Demo.vorlane", "file:Copy Of Demo 2.vorlane"}, "Copy Of Demo 3.vorlane"},
        {{"Other.vorlane"}, "Demo.vorlane"},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        for (std::string entry : c.present) {
            if (entry.starts_with("file:")) std::ofstream(folder.path() / entry.substr(5)) << "x";
            else fs::create_directories(folder.path() / entry);
        }
        EXPECT_EQ(proposedCopyName(folder.path(), "Demo"), c.proposed) << c.proposed;
    }
}
