// An open project's recorded take is read once: opening the package decodes its event streams, and
// nothing the editor does with the project afterwards (edits, a generation, recovery drafts, a save,
// an export) decodes them again.

#include "Project/CoroutineTestSupport.h"
#include "Project/Managers/EventStreamLoader.h"
#include "Project/Managers/ProjectManager.h"
#include "Platform/UserDefaults.h"
#include "Render/Export/ExportEngine.h"
#include "ViewModels/EditorViewModel.h"
#include "ViewModels/EnginePreview.h"
#include "support/SamplePackage.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

TEST(OpenProjectTake, OpeningEditingGeneratingDraftingSavingAndExportingDecodeTheStreamsOnce) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    const SamplePackage sample = makeSamplePackage(temporary.path() / "Projects");
    const int streamFiles = 5;   // metadata, moves, clicks, keys, UI states
    UserDefaults defaults(temporary.path() / "defaults.conf");
    ProjectManager manager(defaults, PackageManager::shared());

    const uint64_t before = EventStreamLoader::decodedStreamCount();
    auto opened = runTask(manager.load(sample.info.packageURL));
    ASSERT_TRUE(opened.value) << "the sample package opens";
    const OpenProject open = *opened.value;
    EXPECT_EQ(EventStreamLoader::decodedStreamCount() - before, uint64_t(streamFiles))
        << "opening decodes each stream once, its validation included";
    ASSERT_TRUE(open.take && open.take->hasRecordedInput());

    PreviewEngine::Options options;
    options.tickAutomatically = false;
    EnginePreview preview(std::move(options));
    ProjectManagerSaving saving(manager);
    BackgroundDraftStore drafts(ProjectRecoveryStore(temporary.path() / "Recovery"), open);
    EditorViewModel editor(open, std::nullopt, EditorViewModel::Services{preview, saving, drafts, nullptr, {}});
    EditorModel& model = editor.model();
    EXPECT_EQ(model.recordedTake(), open.take);

    bool setUp = false;
    model.setup(false, [&] { setUp = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return setUp; }, 30000)) << "the preview loads";
    EXPECT_EQ(preview.engine().recordedTake(), open.take) << "the preview draws the open project's take";

    // Ten edits.
    for (const double speed : {1.2, 1.3, 1.5, 2.0, 1.0}) model.setSpeed(speed);
    model.addSegment(TrackType::keystroke, 0.2);
    model.addSegment(TrackType::transform, 2.6);
    model.setTrimRange(0.1, 3.9);
    model.setTrimRange(0.2, 3.8);
    model.rename("Walkthrough, edited");

    std::optional<GenerationOutcome> generated;
    model.runSmartZoomGeneration({TrackType::transform, TrackType::cursor, TrackType::keystroke},
                                 [&](GenerationOutcome outcome) { generated = outcome; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return generated.has_value(); }, 60000));
    EXPECT_EQ(*generated, GenerationOutcome::completed);
    std::optional<GenerationOutcome> zoomed;
    model.applyZoomMode(ZoomMode::pressAndHold, [&](GenerationOutcome outcome) { zoomed = outcome; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoomed.has_value(); }, 30000));
    EXPECT_EQ(*zoomed, GenerationOutcome::completed);

    for (int draft = 0; draft < 2; ++draft) {
        bool written = false;
        std::exception_ptr draftError;
        model.writeRecoveryDraft([&](std::exception_ptr error) {
            draftError = error;
            written = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
        EXPECT_FALSE(draftError) << "draft " << draft;
    }
    bool saved = false;
    model.saveProject([&](const EditorModel::SaveOutcome& outcome) {
        EXPECT_FALSE(outcome.error);
        saved = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved; }, 10000));

    ExportEngine exporter([](std::function<void()> action) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
    });
    exporter.springCache = model.springCache();
    std::optional<ExportEngine::Result> exported;
    exporter.exportVideo(model.project(), temporary.path() / "walkthrough.mp4",
                         [&](ExportEngine::Result result) { exported = std::move(result); }, model.recordedTake());
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.has_value(); }, 120000));
    EXPECT_FALSE(exported->error);
    EXPECT_TRUE(exported->destination());

    EXPECT_EQ(EventStreamLoader::decodedStreamCount() - before, uint64_t(streamFiles))
        << "nothing after the opening decoded a stream again";
}

// The program's editor gets the project without its take: the preview reads it, and the model keeps
// that one for the export and generation (an export given none drew the pointer frozen in the middle).
TEST(OpenProjectTake, AProjectOpenedWithoutItsTakeKeepsThePreviewsForTheExport) {
    ensureCoreApplication();
    TemporaryFolder temporary;
    const SamplePackage sample = makeSamplePackage(temporary.path() / "Projects");
    UserDefaults defaults(temporary.path() / "defaults.conf");
    ProjectManager manager(defaults, PackageManager::shared());
    auto opened = runTask(manager.load(sample.info.packageURL));
    ASSERT_TRUE(opened.value);

    PreviewEngine::Options options;
    options.tickAutomatically = false;
    EnginePreview preview(std::move(options));
    ProjectManagerSaving saving(manager);
    BackgroundDraftStore drafts(ProjectRecoveryStore(temporary.path() / "Recovery"), *opened.value);
    EditorViewModel editor(opened.value->project, opened.value->packageURL, std::nullopt,
                           EditorViewModel::Services{preview, saving, drafts, nullptr, {}});
    EditorModel& model = editor.model();
    EXPECT_FALSE(model.recordedTake());

    const uint64_t before = EventStreamLoader::decodedStreamCount();
    bool setUp = false;
    model.setup(false, [&] { setUp = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return setUp; }, 30000)) << "the preview loads";
    ASSERT_TRUE(model.recordedTake() && model.recordedTake()->hasRecordedInput());
    EXPECT_EQ(model.recordedTake(), preview.engine().recordedTake()) << "the export draws the preview's pointer";

    std::optional<GenerationOutcome> generated;
    model.runSmartZoomGeneration({TrackType::cursor}, [&](GenerationOutcome outcome) { generated = outcome; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return generated.has_value(); }, 60000));
    EXPECT_EQ(*generated, GenerationOutcome::completed);
    EXPECT_EQ(EventStreamLoader::decodedStreamCount() - before, uint64_t(5)) << "the preview's reading is the only one";
}
