#include "EditorFakes.h"
#include "Generators/SegmentCamera/SegmentSpringSimulator.h"
#include "Project/PackageFixtures.h"
#include "support/OpenedProject.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorlane;
using namespace vorlane::testsupport;
using vorlane::testsupport::DeferredExecutor;
using vorlane::testsupport::EditorHarness;

namespace {

// A saved package of a synthetic 3 s take whose screen video is a real one made by the ffmpeg
// program, so that the frames can be analysed.
struct GenerationFixture {
    TemporaryFolder temporary;
    TakeSources sources{temporary.path() / "sources"};
    SavedTakePackage saved;

    explicit GenerationFixture(bool realVideo = true) {
        if (realVideo) {
            const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x180:rate=10:duration=3 "
                                        "-pix_fmt yuv420p '" + sources.video.string() + "'";
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        fs::create_directories(temporary.path() / "Projects");
        saved = makeSavedTakePackage(temporary.path() / "Projects", sources, "Demo", 3);
    }
};

std::vector<double> progressOf(EditorHarness& editor, std::vector<std::optional<double>>& seen) {
    editor->onChange = [&](EditorChange change) {
        if (change == EditorChange::generationProgress) seen.push_back(editor->autoZoomProgress());
    };
    return {};
}

}  // namespace

TEST(EditorGeneration, ProgressUndoStepAndTracksFromARealTake) {
    GenerationFixture fixture;
    EditorHarness editor(openedProject(fixture.saved.project, fixture.saved.info.packageURL), std::nullopt);
    std::vector<std::optional<double>> progress;
    progressOf(editor, progress);
    const Uuid oldCamera = editor->project().timeline.cameraTrack()->id;
    std::optional<GenerationOutcome> outcome;
    editor->runSmartZoomGeneration({TrackType::transform, TrackType::cursor, TrackType::keystroke},
                                   [&](GenerationOutcome o) { outcome = o; });
    EXPECT_TRUE(editor->isLoading());
    EXPECT_TRUE(editor->isGenerating());

    // Edits wait for the result: it would overwrite them, and undoing it would revert them too.
    const int64_t revision = editor->saveGuard().revision();
    editor->addSegment(TrackType::cursor, 1);
    editor->setSpeed(1.5);
    EXPECT_EQ(editor->saveGuard().revision(), revision);
    std::optional<GenerationOutcome> second;
    editor->runSmartZoomGeneration({TrackType::cursor}, [&](GenerationOutcome o) { second = o; });
    EXPECT_EQ(second, GenerationOutcome::refused);

    editor.executor.finishAll();
    ASSERT_EQ(outcome, GenerationOutcome::completed);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_NEAR(*progress[progress.size() - 2], 0.9, 1e-9);
    for (std::size_t i = 1; i + 1 < progress.size(); ++i) EXPECT_GE(*progress[i], *progress[i - 1]);
    EXPECT_EQ(progress.back(), std::nullopt);
    EXPECT_FALSE(editor->isLoading());

    EXPECT_EQ(editor->undoStack().undoCount(), 1u);
    const CameraTrack& camera = *editor->project().timeline.cameraTrack();
    EXPECT_NE(camera.id, oldCamera);
    EXPECT_EQ(camera.name, "Zoom");
    EXPECT_FALSE(camera.segments.empty()) << "the synthetic take clicks and types";
    EXPECT_FALSE(editor->project().timeline.cursorTrackV2()->segments.empty());
    EXPECT_EQ(editor->project().timeline.zoomMode(), ZoomMode::automatic);
    ASSERT_TRUE(editor->project().frameAnalysisCache);
    EXPECT_EQ(editor->project().frameAnalysisCache->size(), 3u);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_TRUE(editor->springCache()->isValid());
    EXPECT_EQ(editor->springConfig(), editorDefaultSpringConfig()) << "continuous mode keeps the editor's springs";

    editor->undo();
    EXPECT_EQ(editor->project().timeline.cameraTrack()->id, oldCamera);
}

TEST(EditorGeneration, SegmentModeFillsTheCacheWithItsOwnCameraMotion) {
    GenerationFixture fixture;
    VorlaneProject project = fixture.saved.project;
    GenerationSettings settings = GenerationSettings::defaults();
    settings.mode = GenerationMode::segmentBased;
    settings.cameraMotion.positionResponse = 0.8;
    project.generationSettings = settings;
    EditorHarness editor(openedProject(project, fixture.saved.info.packageURL), std::nullopt);
    editor->runSmartZoomGeneration({TrackType::transform});
    editor.executor.finishAll();
    EXPECT_DOUBLE_EQ(editor->springConfig().positionResponse, 0.8);
    const CameraTrack& camera = *editor->project().timeline.cameraTrack();
    ASSERT_FALSE(camera.segments.empty());
    const auto expected = SegmentSpringSimulator::simulate(camera.segments, editor->springConfig(), {});
    const auto cached = editor->springCache()->transforms(camera.segments[0].id);
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, expected[0].kind.asContinuous()->transforms);

    // Only the cursor: camera, zoom mode and cache stay.
    const Uuid cameraId = camera.id;
    editor->runSmartZoomGeneration({TrackType::cursor});
    editor.executor.finishAll();
    EXPECT_EQ(editor->project().timeline.cameraTrack()->id, cameraId);
}

TEST(EditorGeneration, SkippedWithoutEventDataAndFailureText) {
    {
        EditorHarness editor;   // no package, no event streams
        std::optional<GenerationOutcome> outcome;
        editor->runSmartZoomGeneration({TrackType::transform}, [&](GenerationOutcome o) { outcome = o; });
        editor.executor.finishAll();
        EXPECT_EQ(outcome, GenerationOutcome::skipped);
        EXPECT_FALSE(editor->errorMessage());
        EXPECT_EQ(editor->undoStack().undoCount(), 1u);
        EXPECT_FALSE(editor->isGenerating());
    }
    {
        GenerationFixture fixture(false);   // the package's video is not a video
        EditorHarness editor(openedProject(fixture.saved.project, fixture.saved.info.packageURL), std::nullopt);
        std::optional<GenerationOutcome> outcome;
        editor->runSmartZoomGeneration({TrackType::transform}, [&](GenerationOutcome o) { outcome = o; });
        editor.executor.finishAll();
        EXPECT_EQ(outcome, GenerationOutcome::failed);
        ASSERT_TRUE(editor->errorMessage());
        EXPECT_EQ(editor->errorMessage()->rfind("Failed to generate segments: ", 0), 0u) << *editor->errorMessage();
        EXPECT_FALSE(editor->isLoading());
    }
}

TEST(EditorGeneration, ACancelledGenerationChangesNothing) {
    GenerationFixture fixture;
    EditorHarness editor(openedProject(fixture.saved.project, fixture.saved.info.packageURL), std::nullopt);
    const Timeline before = editor->project().timeline;
    std::optional<GenerationOutcome> outcome;
    editor->runSmartZoomGeneration({TrackType::transform}, [&](GenerationOutcome o) { outcome = o; });
    editor->cancelGeneration();
    editor.executor.finishAll();
    EXPECT_EQ(outcome, GenerationOutcome::cancelled);
    EXPECT_EQ(editor->project().timeline, before);
    EXPECT_FALSE(editor->isGenerating());
}

TEST(EditorGeneration, ZoomModes) {
    GenerationFixture fixture;
    EditorHarness editor(openedProject(fixture.saved.project, fixture.saved.info.packageURL), std::nullopt);
    const CameraTrack original = *editor->project().timeline.cameraTrack();
    for (ZoomMode mode : {ZoomMode::automatic, ZoomMode::pressAndHold, ZoomMode::off}) {
        SCOPED_TRACE(static_cast<int>(mode));
        editor->applyZoomMode(mode);
        editor.executor.finishAll();
        const CameraTrack& camera = *editor->project().timeline.cameraTrack();
        EXPECT_EQ(camera.id, original.id) << "the track keeps its identity";
        EXPECT_EQ(camera.name, original.name);
        EXPECT_EQ(editor->project().timeline.zoomMode(), mode);
        EXPECT_TRUE(editor->selection().segments.empty());
        if (mode == ZoomMode::off) {
            EXPECT_TRUE(camera.segments.empty());
        } else if (mode == ZoomMode::automatic) {
            EXPECT_FALSE(camera.segments.empty());
            EXPECT_TRUE(editor->springCache()->isValid());
        }
    }
    EXPECT_EQ(editor->undoStack().undoCount(), 3u);
}
