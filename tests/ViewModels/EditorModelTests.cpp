#include "EditorFakes.h"
#include "Core/L10n.h"

#include "Render/SpringSimulationCache.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

CameraSegment manualZoom(double start, double end, double zoom = 2) {
    return {Uuid::random(), start, end,
            CameraSegmentKind::manual(TransformValue{zoom, {0.3, 0.3}}, TransformValue{zoom, {0.6, 0.6}})};
}

CameraSegment continuousPath(double start, double end) {
    std::vector<TimedTransform> samples;
    for (double t = start; t <= end; t += 0.5) samples.push_back({t, TransformValue{1.5, {0.5, 0.5}}});
    return {Uuid::random(), start, end, CameraSegmentKind::continuous(samples)};
}

Timeline timelineWithCamera(std::vector<CameraSegment> segments) {
    return Timeline({AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Zoom", true, std::move(segments)})}, 10);
}

const CameraTrack& camera(EditorModel& model) { return *model.project().timeline.cameraTrack(); }

}  // namespace

// ---- creation --------------------------------------------------------------------------------------

TEST(EditorModel, DefaultTracksRaiseTheRevisionButLeaveTheProjectSaved) {
    EditorHarness editor;
    const Timeline& timeline = editor->project().timeline;
    ASSERT_EQ(timeline.trackCount(), 3u);
    EXPECT_EQ(timeline.track(0).type(), TrackType::transform);
    EXPECT_EQ(timeline.track(1).type(), TrackType::cursor);
    EXPECT_EQ(timeline.track(2).type(), TrackType::keystroke);
    EXPECT_EQ(editor->saveGuard().revision(), 3);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    editor.scheduler.advance(5);
    EXPECT_TRUE(editor.drafts.writes.empty()) << "nothing unsaved, nothing drafted";
    EXPECT_TRUE(editor.projects.saves.empty());
}

TEST(EditorModel, AudioTracksOnlyForRecordedFilesThatExist) {
    TemporaryFolder temporary;
    const auto folder = temporary.path();
    std::ofstream(folder / "mic.m4a") << "x";
    VorlaneProject project = sampleProject();
    project.media.micAudioURL = folder / "mic.m4a";
    project.media.systemAudioURL = folder / "missing.m4a";
    EditorHarness editor(project);
    EXPECT_NE(editor->project().timeline.micAudioTrack(), nullptr);
    EXPECT_EQ(editor->project().timeline.systemAudioTrack(), nullptr);
}

TEST(EditorModel, RevisionIsSeededFromDraftsAndRestoredDrafts) {
    {
        EditorHarness editor(sampleProject(), 12, 7);
        EXPECT_EQ(editor->saveGuard().revision(), 12);
        EXPECT_TRUE(editor->hasUnsavedChanges());
        editor.scheduler.advance(0.5);
        ASSERT_EQ(editor.drafts.writes.size(), 1u);
        EXPECT_EQ(editor.drafts.writes[0].second, 12);
        editor.scheduler.advance(0.5);
        EXPECT_EQ(editor.projects.saves.size(), 1u);
        EXPECT_FALSE(editor->hasUnsavedChanges());
        EXPECT_EQ(editor.drafts.discards, 1);
    }
    {
        EditorHarness editor(sampleProject(), std::nullopt, 7);
        EXPECT_EQ(editor->saveGuard().revision(), 7);
        EXPECT_FALSE(editor->hasUnsavedChanges());
    }
}

// ---- undo rules --------------------------------------------------------------------------------------

TEST(EditorModel, ABurstOfSliderChangesIsOneUndoStep) {
    EditorHarness editor;
    const double before = editor->project().renderSettings.padding;
    for (int i = 1; i <= 40; ++i) {
        RenderSettings settings = editor->project().renderSettings;
        settings.padding = before + i;
        editor->setRenderSettings(settings);
        editor.scheduler.advance(0.1);
    }
    EXPECT_EQ(editor->undoStack().undoCount(), 1u);
    EXPECT_EQ(editor->undoStack().undoSnapshots().back().renderSettings.padding, before);
    editor.scheduler.advance(0.6);
    RenderSettings settings = editor->project().renderSettings;
    settings.padding = 3;
    editor->setRenderSettings(settings);
    EXPECT_EQ(editor->undoStack().undoCount(), 2u);
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->project().renderSettings.padding, before);
}

TEST(EditorModel, ACanvasDragIsOneStepAndAStillDragNone) {
    EditorHarness editor;
    editor->addSegment(TrackType::mask, 1);
    const Uuid mask = editor->project().timeline.maskTrack()->segments.front().id;
    const std::size_t steps = editor->undoStack().undoCount();

    editor->beginCameraEdit();
    for (int i = 1; i <= 10; ++i) editor->updateRegionBoxes({Rect{{0.1 * i / 10, 0.2}, {0.3, 0.3}}}, mask, TrackType::mask);
    editor->endCameraEdit();
    EXPECT_EQ(editor->undoStack().undoCount(), steps + 1);

    editor->beginCameraEdit();
    editor->updateRegionBoxes(editor->project().timeline.maskTrack()->segments.front().boxes, mask, TrackType::mask);
    editor->endCameraEdit();
    EXPECT_EQ(editor->undoStack().undoCount(), steps + 1);
}

TEST(EditorModel, HistoryKeepsAHundredSteps) {
    EditorHarness editor;
    for (int i = 0; i < 150; ++i) editor->setSpeed(i % 2 ? 1.0 : 1.5);
    EXPECT_EQ(editor->undoStack().undoCount(), 100u);
    for (int i = 0; i < 100; ++i) editor->undo();
    EXPECT_FALSE(editor->undoStack().canUndo());
    const std::size_t redo = editor->undoStack().redoCount();
    editor->undo();
    EXPECT_EQ(editor->undoStack().redoCount(), redo) << "an empty history changes nothing";
    EXPECT_TRUE(editor->undoStack().canRedo());
}

TEST(EditorModel, UndoInsideABurstClosesIt) {
    EditorHarness editor;
    RenderSettings settings = editor->project().renderSettings;
    const double original = settings.padding;
    settings.padding = 10;
    editor->setRenderSettings(settings);
    editor->undo();   // within the burst's 0.5 s
    EXPECT_EQ(editor->project().renderSettings.padding, original);
    settings.padding = 20;
    editor->setRenderSettings(settings);
    EXPECT_FALSE(editor->undoStack().canRedo()) << "the new edit empties the redo list";
    ASSERT_TRUE(editor->undoStack().canUndo()) << "and records a step of its own";
    editor->undo();
    EXPECT_EQ(editor->project().renderSettings.padding, original);
}

TEST(EditorModel, UndoAndRedoBringBackTheSelectionAndClearAForeignBox) {
    EditorHarness editor;
    editor->addSegment(TrackType::mask, 1);
    const Uuid first = editor->selection().single()->id;
    editor->setSelectedRegionBoxIndex(0);
    editor->addSegment(TrackType::mask, 7);
    EXPECT_FALSE(editor->selectedRegionBoxIndex()) << "another single segment clears the box";
    editor->undo();
    EXPECT_EQ(editor->selection().single()->id, first);
    editor->redo();
    EXPECT_NE(editor->selection().single()->id, first);
}

// ---- debounces and saving -----------------------------------------------------------------------------

TEST(EditorModel, DraftAndAutosaveFollowTheLastEdit) {
    EditorHarness editor;
    editor->setSpeed(1.5);
    editor.scheduler.advance(0.3);
    editor->setSpeed(2.0);
    editor.scheduler.advance(2.0);
    ASSERT_EQ(editor.drafts.writes.size(), 1u);
    EXPECT_NEAR(editor.drafts.writes[0].first, 0.8, 1e-9);
    ASSERT_EQ(editor.projects.saves.size(), 1u);
    EXPECT_NEAR(editor.projects.saves[0].first, 1.3, 1e-9);
    EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST(EditorModel, AnEditDuringASaveKeepsItUnsavedAndReschedules) {
    EditorHarness editor;
    editor.projects.completeAtOnce = false;
    editor->setSpeed(1.5);
    std::optional<EditorModel::SaveOutcome> outcome;
    editor->saveProject([&](EditorModel::SaveOutcome o) { outcome = o; });
    EXPECT_TRUE(editor->isSaving());
    std::optional<EditorModel::SaveOutcome> second;
    editor->saveProject([&](EditorModel::SaveOutcome o) { second = o; });
    ASSERT_TRUE(second && second->error) << "a second save fails at once";
    editor->setSpeed(2.0);
    editor.scheduler.advance(0.2);
    editor.projects.finishHeld();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->error);
    EXPECT_FALSE(outcome->complete);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor.drafts.discards, 0);
    editor.projects.completeAtOnce = true;
    const std::size_t saves = editor.projects.saves.size();
    editor.scheduler.advance(0.99);
    EXPECT_EQ(editor.projects.saves.size(), saves);
    editor.scheduler.advance(0.02);
    EXPECT_EQ(editor.projects.saves.size(), saves + 1) << "autosave one second after the save ended";
    EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST(EditorModel, ASaveThatWroteTheFileCountsEvenWhenTheDraftStays) {
    EditorHarness editor;
    editor.drafts.failDiscard = true;
    editor->setSpeed(1.5);
    std::optional<EditorModel::SaveOutcome> outcome;
    editor->saveProject([&](EditorModel::SaveOutcome o) { outcome = o; });
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->complete);
    EXPECT_FALSE(outcome->error);
    EXPECT_TRUE(outcome->draftError);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_FALSE(editor->isSaving());
}

TEST(EditorModel, AutosaveFailureIsShownAndNothingWithoutAPackage) {
    {
        EditorHarness editor;
        editor.projects.failWith = std::make_exception_ptr(std::runtime_error("disk full"));
        editor->setSpeed(1.5);
        editor.scheduler.advance(1.0);
        ASSERT_TRUE(editor->errorMessage());
        EXPECT_EQ(*editor->errorMessage(), "Couldn't save \u201CDemo\u201D: disk full");
        EXPECT_TRUE(editor->hasUnsavedChanges());
    }
    {
        EditorHarness editor(sampleProject(), std::nullopt, 0, std::nullopt);
        editor->setSpeed(1.5);
        editor.scheduler.advance(5);
        EXPECT_TRUE(editor.projects.saves.empty());
        EXPECT_TRUE(editor.drafts.writes.empty());
    }
}

// The editor's save messages come from the installed language's table.
TEST(EditorModel, SaveMessagesAreTranslated) {
    auto catalog = std::make_shared<LanguageCatalog>();
    catalog->language = AppLanguage::german;
    catalog->strings = {{"editor.error.autosave_failed", "\u201C%@\u201D nicht gesichert: %@"},
                        {"editor.error.recovery_copy_not_removed", "Wiederherstellungskopie bleibt: %@"},
                        {"render.error.unknown", "Unbekannter Fehler"}};
    L10n::install(catalog);
    struct Restore {
        ~Restore() { L10n::install(nullptr); }
    } restore;
    {
        EditorHarness editor;
        editor.projects.failWith = std::make_exception_ptr(42);   // not an exception class: no text of its own
        editor->setSpeed(1.5);
        editor.scheduler.advance(1.0);
        ASSERT_TRUE(editor->errorMessage());
        EXPECT_EQ(*editor->errorMessage(), "\u201CDemo\u201D nicht gesichert: Unbekannter Fehler");
    }
    {
        EditorHarness editor;
        editor.drafts.failDiscard = true;
        editor->setSpeed(1.5);
        editor.scheduler.advance(1.0);
        ASSERT_TRUE(editor->errorMessage());
        EXPECT_EQ(*editor->errorMessage(), "Wiederherstellungskopie bleibt: Permission denied");
    }
}

TEST(EditorModel, Rename) {
    EditorHarness editor;
    const int64_t revision = editor->saveGuard().revision();
    editor->rename("   ");
    editor->rename("Demo");
    EXPECT_EQ(editor->saveGuard().revision(), revision);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    editor->rename("  " + std::string(130, 'a') + "  ");
    EXPECT_EQ(editor->project().name, std::string(120, 'a'));
    EXPECT_TRUE(editor->hasUnsavedChanges());
}

// "Café" typed with one code point for é and with e + combining acute is one name.
TEST(EditorModel, RenameToACanonicallyEquivalentNameChangesNothing) {
    const std::string composed = "Caf\u00E9", decomposed = "Cafe\u0301";
    for (const auto& [stored, typed] : {std::pair{composed, decomposed}, std::pair{decomposed, composed}}) {
        VorlaneProject project = sampleProject();
        project.name = stored;
        EditorHarness editor(project);
        const int64_t revision = editor->saveGuard().revision();
        editor->rename(typed);
        editor.scheduler.advance(5);
        EXPECT_EQ(editor->saveGuard().revision(), revision);
        EXPECT_FALSE(editor->hasUnsavedChanges());
        EXPECT_EQ(editor->project().name, stored);
        EXPECT_TRUE(editor.drafts.writes.empty());
    }
}

// ---- values from views are checked ---------------------------------------------------------------

TEST(EditorModel, NonFiniteValuesAreRefusedWithoutAStep) {
    EditorHarness editor(sampleProject(timelineWithCamera({manualZoom(1, 3)})));
    const Uuid zoom = camera(*editor).segments.front().id;
    const struct {
        const char* name;
        std::function<void(EditorModel&)> edit;
    } cases[] = {
        {"move to NaN", [&](EditorModel& m) { m.updateSegmentTimeRange(zoom, kNaN, 4); }},
        {"resize to infinity", [&](EditorModel& m) { m.updateSegmentTimeRange(zoom, 1, kInf); }},
        {"batch with NaN", [&](EditorModel& m) { m.batchUpdateSegmentTimeRanges({{zoom, 2, 4}, {zoom, kNaN, 1}}); }},
        {"trim start NaN", [](EditorModel& m) { m.setTrimStart(kNaN); }},
        {"trim end infinity", [](EditorModel& m) { m.setTrimEnd(kInf); }},
        {"trim range NaN", [](EditorModel& m) { m.setTrimRange(1, kNaN); }},
        {"speed NaN", [](EditorModel& m) { m.setSpeed(kNaN); }},
        {"add at NaN", [](EditorModel& m) { m.addSegment(TrackType::cursor, kNaN); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t revision = editor->saveGuard().revision();
        const std::size_t steps = editor->undoStack().undoCount();
        c.edit(*editor);
        EXPECT_EQ(editor->saveGuard().revision(), revision);
        EXPECT_EQ(editor->undoStack().undoCount(), steps);
    }
    std::optional<EditorModel::SaveOutcome> outcome;
    editor->saveProject([&](EditorModel::SaveOutcome o) { outcome = o; });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->error);
}

TEST(EditorModel, AnInvertedTrimWindowKeepsOutputTimeAndSavingWorking) {
    EditorHarness editor;
    editor->setTrimRange(5, 2);
    EXPECT_EQ(editor->project().timeline.trimStart(), 5);
    EXPECT_EQ(editor->project().timeline.trimEnd(), 2);
    const Timeline& timeline = editor->project().timeline;
    EXPECT_TRUE(std::isfinite(timeline.outputDuration()));
    EXPECT_GE(timeline.outputDuration(), 0);
    EXPECT_TRUE(std::isfinite(timeline.sourceTime(1.0)));
    std::optional<EditorModel::SaveOutcome> outcome;
    editor->saveProject([&](EditorModel::SaveOutcome o) { outcome = o; });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->error);
}

// ---- the camera path cache follows the camera track ------------------------------------------------

TEST(EditorModel, SpringCacheFollowsEveryCameraTrackChange) {
    EditorHarness editor(sampleProject(timelineWithCamera({manualZoom(1, 3)})));
    editor->setup(false);
    const Uuid zoom = camera(*editor).segments.front().id;
    auto pathStart = [&](const Uuid& id) {
        const auto path = editor->springCache()->transforms(id);
        return path && !path->empty() ? path->front().time : -1.0;
    };
    ASSERT_TRUE(editor->springCache()->isValid());
    EXPECT_DOUBLE_EQ(pathStart(zoom), 1);

    const struct {
        const char* name;
        std::function<void(EditorModel&)> edit;
        double expectedStart;
    } steps[] = {
        {"move", [&](EditorModel& m) { m.updateSegmentTimeRange(zoom, 4, 6); }, 4},
        {"undo", [](EditorModel& m) { m.undo(); }, 1},
        {"redo", [](EditorModel& m) { m.redo(); }, 4},
        {"batch move", [&](EditorModel& m) { m.batchUpdateSegmentTimeRanges({{zoom, 5, 7}}); }, 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(*editor);
        EXPECT_TRUE(editor->springCache()->isValid());
        EXPECT_DOUBLE_EQ(pathStart(zoom), step.expectedStart);
    }

    editor->addSegment(TrackType::transform, 1);
    const Uuid added = editor->selection().single()->id;
    EXPECT_DOUBLE_EQ(pathStart(added), 1);
    editor->deleteSegment(added, TrackType::transform);
    EXPECT_FALSE(editor->springCache()->transforms(added));
    editor->deleteAllSegments();
    EXPECT_FALSE(editor->springCache()->transforms(zoom));
    editor->undo();
    EXPECT_DOUBLE_EQ(pathStart(zoom), 5);
}

// ---- segment operations -----------------------------------------------------------------------------

TEST(EditorModel, CameraAddsFitBetweenZooms) {
    const struct {
        const char* name;
        std::vector<CameraSegment> segments;
        double at;
        std::vector<std::pair<double, double>> expected;   // the track's ranges after the add
        bool added;
    } cases[] = {
        {"before a manual zoom", {manualZoom(4, 6)}, 3, {{3, 4}, {4, 6}}, true},
        {"inside a manual zoom", {manualZoom(2, 5)}, 3, {{2, 5}}, false},
        {"over a continuous path", {continuousPath(0, 10)}, 4, {{0, 4}, {4, 6}, {6, 10}}, true},
        {"at the start of a path", {continuousPath(0, 10)}, 0, {{0, 2}, {2, 10}}, true},
        {"at the end of the recording", {}, 9, {{9, 10}}, true},
        {"past the end", {}, 10, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness editor(sampleProject(timelineWithCamera(c.segments)));
        const std::size_t steps = editor->undoStack().undoCount();
        editor->addSegment(TrackType::transform, c.at);
        std::vector<std::pair<double, double>> ranges;
        for (const CameraSegment& s : camera(*editor).segments) ranges.emplace_back(s.startTime, s.endTime);
        EXPECT_EQ(ranges, c.expected);
        EXPECT_EQ(editor->undoStack().undoCount(), steps + (c.added ? 1 : 0));
    }
    // Adding inside a manual zoom selects it instead.
    const CameraSegment zoom = manualZoom(2, 5);
    EditorHarness editor(sampleProject(timelineWithCamera({zoom})));
    editor->addSegment(TrackType::transform, 3);
    EXPECT_EQ(editor->selection().single()->id, zoom.id);
    // The first piece of a split path keeps its identifier.
    const CameraSegment path = continuousPath(0, 10);
    EditorHarness split(sampleProject(timelineWithCamera({path})));
    split->addSegment(TrackType::transform, 4);
    EXPECT_EQ(camera(*split).segments[0].id, path.id);
    EXPECT_NE(camera(*split).segments[2].id, path.id);
}

TEST(EditorModel, OtherKindsOfAdds) {
    EditorHarness editor;
    editor->addSegment(TrackType::cursor, 4);
    ASSERT_EQ(editor->project().timeline.cursorTrackV2()->segments.size(), 1u);
    editor->updateSegmentTimeRange(editor->selection().single()->id, 5.5, 8);
    const std::size_t steps = editor->undoStack().undoCount();
    editor->addSegment(TrackType::cursor, 5);   // would reach 6 s, into 5.5–8
    EXPECT_EQ(editor->undoStack().undoCount(), steps);
    editor->addSegment(TrackType::cursor, 4.5);   // 4.5–5.5 touches: allowed
    EXPECT_EQ(editor->project().timeline.cursorTrackV2()->segments.size(), 2u);

    editor->addSegment(TrackType::keystroke, 2);
    editor->addSegment(TrackType::keystroke, 2.5);   // overlays may overlap
    EXPECT_EQ(editor->project().timeline.keystrokeTrackV2()->segments.size(), 2u);
    EXPECT_EQ(editor->project().timeline.keystrokeTrackV2()->segments[0].displayText, "\u2318");

    editor->addSegment(TrackType::mask, 4);
    editor->addSegment(TrackType::mask, 2);   // ends where the next mask starts
    const auto& masks = editor->project().timeline.maskTrack()->segments;
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_DOUBLE_EQ(masks[0].endTime, 4);
    const auto selected = editor->selection();
    editor->addSegment(TrackType::mask, 3);   // inside a mask: refused, selection kept
    EXPECT_EQ(editor->selection(), selected);
    EXPECT_EQ(editor->project().timeline.track(editor->project().timeline.trackCount() - 1).type(), TrackType::mask);

    const std::size_t before = editor->undoStack().undoCount();
    editor->addSegment(TrackType::captions, 1);
    EXPECT_EQ(editor->undoStack().undoCount(), before);
}

TEST(EditorModel, DeletingAndMoving) {
    EditorHarness editor(sampleProject(timelineWithCamera({manualZoom(1, 3), manualZoom(4, 6)})));
    // An unknown identifier still takes a step, marks and refreshes the whole preview.
    editor.preview.calls.clear();
    editor->deleteSegment(Uuid::random(), TrackType::transform);
    EXPECT_EQ(editor->undoStack().undoCount(), 1u);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_NE(std::ranges::find(editor.preview.calls, "updateTimeline"), editor.preview.calls.end());

    // Moving onto a neighbour is refused but still leaves a step.
    const Uuid first = camera(*editor).segments[0].id;
    const Uuid second = camera(*editor).segments[1].id;
    EXPECT_FALSE(editor->updateSegmentTimeRange(first, 3.5, 5));
    EXPECT_EQ(editor->undoStack().undoCount(), 2u);
    // An end before the start gives the shortest segment at the clamped start.
    EXPECT_TRUE(editor->updateSegmentTimeRange(first, 2, 1));
    EXPECT_NEAR(camera(*editor).segments[0].endTime - camera(*editor).segments[0].startTime, 0.001, 1e-12);

    // A batch whose middle item overlaps moves the others; one undo restores all.
    EditorHarness batch(sampleProject(timelineWithCamera({manualZoom(0, 1), manualZoom(2, 3), manualZoom(5, 6)})));
    const auto ids = camera(*batch).segments;
    batch->batchUpdateSegmentTimeRanges({{ids[0].id, 0.5, 1.5}, {ids[1].id, 5.5, 6.5}, {ids[2].id, 7, 8}});
    EXPECT_DOUBLE_EQ(camera(*batch).segments[0].startTime, 0.5);
    EXPECT_DOUBLE_EQ(camera(*batch).segments[1].startTime, 2);
    EXPECT_DOUBLE_EQ(camera(*batch).segments[2].startTime, 7);
    batch->undo();
    EXPECT_EQ(camera(*batch).segments, ids);
    (void)second;
}

TEST(EditorModel, DeleteAllKeepsCutsAndCaptions) {
    EditorHarness editor(sampleProject(timelineWithCamera({manualZoom(1, 3)})));
    editor->addCutSegment(6);
    editor->addSegment(TrackType::cursor, 1);
    editor->deleteAllSegments();
    EXPECT_TRUE(camera(*editor).segments.empty());
    EXPECT_TRUE(editor->project().timeline.cursorTrackV2()->segments.empty());
    EXPECT_EQ(editor->project().timeline.cuts()->segments.size(), 1u);
    EXPECT_TRUE(editor->selection().segments.empty());
    editor->undo();
    EXPECT_EQ(camera(*editor).segments.size(), 1u);
    EXPECT_EQ(editor->project().timeline.cursorTrackV2()->segments.size(), 1u);
}

TEST(EditorModel, Speed) {
    const struct {
        std::optional<double> stored;
        double set;
        bool changes;
        std::optional<double> after;
    } cases[] = {
        {std::nullopt, 1.0, false, std::nullopt},
        {1.5, 1.5, false, 1.5},
        {1.5, 1.0, true, std::nullopt},
        {3.0, 2.0, false, 3.0},
        {3.0, 2.5, true, 2.5},
        {0.5, 1.0, false, 0.5},
    };
    for (const auto& c : cases) {
        Timeline timeline({}, 10);
        timeline.setSpeed(c.stored);
        EditorHarness editor(sampleProject(timeline));
        editor->setSpeed(c.set);
        EXPECT_EQ(editor->project().timeline.speed(), c.after);
        EXPECT_EQ(editor->undoStack().undoCount(), c.changes ? 1u : 0u);
        if (c.changes) {
            editor->undo();
            EXPECT_EQ(editor->project().timeline.speed(), c.stored);
        }
    }
}

TEST(EditorModel, RegionBoxesAndPreviewRanges) {
    EditorHarness editor;
    editor->addSegment(TrackType::mask, 2);
    const Uuid mask = editor->selection().single()->id;
    editor->updateRegionBoxes({Rect{{0.1, 0.1}, {0.2, 0.2}}, Rect{{0.5, 0.5}, {0.2, 0.2}}}, mask, TrackType::mask);
    editor->setSelectedRegionBoxIndex(1);
    editor->setCurrentTime(7);   // the segment's end: outside
    EXPECT_FALSE(editor->deleteSelectedRegionBox());
    editor->setCurrentTime(3);
    EXPECT_TRUE(editor->deleteSelectedRegionBox());
    EXPECT_EQ(editor->project().timeline.maskTrack()->segments.front().boxes.size(), 1u);
    EXPECT_FALSE(editor->selectedRegionBoxIndex());
    const std::size_t steps = editor->undoStack().undoCount();
    editor->updateRegionBoxes({}, mask, TrackType::mask);
    EXPECT_EQ(editor->undoStack().undoCount(), steps);

    editor.preview.invalidated.clear();
    editor->invalidatePreviewCache(2, 3);
    editor->invalidatePreviewCache(0.01, 1);
    ASSERT_EQ(editor.preview.invalidated.size(), 2u);
    EXPECT_NEAR(editor.preview.invalidated[0].first, 1.96, 1e-12);
    EXPECT_DOUBLE_EQ(editor.preview.invalidated[1].first, 0);
}

TEST(EditorModel, SetupGeneratesOnlyForAFreshRecordingWhenAsked) {
    for (bool autoGenerate : {false, true}) {
        SCOPED_TRACE(autoGenerate ? "asked" : "not asked");
        RecordingPreview preview;
        VirtualScheduler scheduler;
        FakeProjectStore projects;
        FakeDraftStore drafts;
        DeferredExecutor executor;
        EditorFeatures features;
        features.zoomModeForNewRecordings = [] { return ZoomMode::automatic; };
        EditorModel editor(OpenProject::withoutRecordedInput(sampleProject(), std::filesystem::path("/tmp/Demo.vorlane")),
                           std::nullopt, EditorPorts{preview, scheduler, projects, drafts, nullptr, features, &executor});
        int finished = 0;
        editor.setup(autoGenerate, [&] { ++finished; });
        executor.finishAll();
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(editor.isLoading());
        EXPECT_EQ(editor.project().timeline.zoomMode(), autoGenerate ? std::optional(ZoomMode::automatic) : std::nullopt);
        EXPECT_EQ(projects.saves.size(), autoGenerate ? 1u : 0u) << "saved at once when the zoom changed it";
        EXPECT_FALSE(editor.hasUnsavedChanges());
    }
}
