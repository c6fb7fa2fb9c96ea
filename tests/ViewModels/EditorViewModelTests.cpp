#include "EditorFakes.h"
#include "Project/CoroutineTestSupport.h"
#include "Project/PackageFixtures.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectManager.h"
#include "Platform/UserDefaults.h"
#include "Platform/Process/ThreadPriority.h"
#include "ViewModels/EditorViewModel.h"
#include "ViewModels/QtEditorScheduler.h"
#include "support/EditorModelAccess.h"
#include "support/OpenedProject.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

// The program's editor on real stores: an edit of a saved take's package is drafted half a second
// later, saved into "project.json" a second later, and the draft removed; the view model's
// signals say so in that order.
TEST(EditorViewModel, EditsAreDraftedThenSavedIntoThePackage) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    TakeSources sources(temporary.path() / "sources");
    fs::create_directories(temporary.path() / "Projects");
    const SavedTakePackage saved = makeSavedTakePackage(temporary.path() / "Projects", sources);
    UserDefaults defaults(temporary.path() / "defaults.conf");
    ProjectManager manager(defaults, PackageManager::shared());
    ProjectManagerSaving saving(manager);
    const fs::path draftFolder = temporary.path() / "Recovery";
    BackgroundDraftStore drafts{ProjectRecoveryStore(draftFolder, PackageManager::shared())};
    vorlane::testsupport::RecordingPreview preview;

    EditorViewModel editor(openedProject(saved.project, saved.info.packageURL), std::nullopt,
                           EditorViewModel::Services{preview, saving, drafts, nullptr, {}});
    QSignalSpy unsaved(&editor, &EditorViewModel::hasUnsavedChangesChanged);
    QSignalSpy undo(&editor, &EditorViewModel::undoAvailabilityChanged);

    testsupport::editorModel(editor).setSpeed(1.5);
    EXPECT_TRUE(editor.hasUnsavedChanges());
    EXPECT_TRUE(editor.canUndo());
    EXPECT_EQ(undo.count(), 1);
    const fs::path draft = draftFolder / (saved.project.id.toString() + ".json");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(draft); }, 3000)) << "a recovery draft after 0.5 s";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.hasUnsavedChanges(); }, 5000)) << "an autosave after 1 s";
    EXPECT_FALSE(fs::exists(draft)) << "the draft goes once the project is saved";
    ASSERT_EQ(unsaved.count(), 2);
    EXPECT_TRUE(unsaved.at(0).at(0).toBool());
    EXPECT_FALSE(unsaved.at(1).at(0).toBool());

    const auto reloaded = runTask(manager.load(saved.info.packageURL));
    ASSERT_TRUE(reloaded.value) << "the saved package opens again";
    EXPECT_EQ(reloaded.value->project.timeline.speed(), 1.5);
}

// The editor's background work (recognition, measurements) runs on threads lowered below the user
// interface, leaving it one core; its result comes back on the main thread, whose own priority is
// untouched.
TEST(EditorViewModel, BackgroundWorkGivesWayToTheMainThread) {
    ensureCoreApplication();
    QtEditorExecutor executor;
    const process::ThreadScheduling mainBefore = process::currentThreadScheduling();
    std::optional<process::ThreadScheduling> worker;
    bool backOnMain = false;
    executor.run([&]() -> std::function<void()> {
        const process::ThreadScheduling seen = process::currentThreadScheduling();
        return [&, seen] {
            worker = seen;
            backOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.has_value(); }, 5000));
    EXPECT_TRUE(backOnMain);
    EXPECT_EQ(worker->nice, std::max(10, mainBefore.nice));
    EXPECT_TRUE(worker->batch);
    EXPECT_EQ(process::currentThreadScheduling().nice, mainBefore.nice);
    EXPECT_EQ(process::currentThreadScheduling().batch, mainBefore.batch);
    EXPECT_EQ(QtEditorExecutor::backgroundPool().maxThreadCount(), std::max(1, QThread::idealThreadCount() - 1));
}
