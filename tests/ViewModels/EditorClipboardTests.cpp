#include "EditorFakes.h"

#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

CameraSegment zoomAt(double start, double end) {
    return {Uuid::random(), start, end, CameraSegmentKind::manual({2, {0.3, 0.3}}, {2, {0.6, 0.6}})};
}

VorlaneProject projectOf(double duration, std::vector<CameraSegment> zooms) {
    Timeline timeline({AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Zoom", true, std::move(zooms)})}, duration);
    VorlaneProject project = sampleProject(std::move(timeline));
    project.media.duration = duration;
    return project;
}

std::vector<std::pair<double, double>> rangesOf(const EditorModel& model) {
    std::vector<std::pair<double, double>> out;
    for (const CameraSegment& s : model.project().timeline.cameraTrack()->segments) out.emplace_back(s.startTime, s.endTime);
    return out;
}

SegmentSelection selectionOf(const EditorModel& model, std::initializer_list<std::size_t> indices) {
    SegmentSelection selection;
    for (std::size_t i : indices)
        selection.segments.insert({model.project().timeline.cameraTrack()->segments[i].id, TrackType::transform});
    return selection;
}

}  // namespace

TEST(EditorClipboard, PasteAtThePlayhead) {
    const struct {
        const char* name;
        double duration;
        double playhead;
        std::vector<std::pair<double, double>> added;
    } cases[] = {
        {"both fit", 14, 10, {{10, 11}, {13, 14}}},
        {"the second starts past the end", 12, 10, {{10, 11}}},
        {"the first is shortened", 12, 11.5, {{11.5, 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness editor(projectOf(c.duration, {zoomAt(2, 3), zoomAt(5, 6)}));
        editor->setSelection(selectionOf(*editor, {0, 1}));
        editor->copySelectedSegments();
        editor->setCurrentTime(c.playhead);
        editor->pasteSegments();
        std::vector<std::pair<double, double>> expected{{2, 3}, {5, 6}};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(rangesOf(*editor), expected);
        EXPECT_EQ(editor->selection().segments.size(), c.added.size());
        EXPECT_EQ(editor->undoStack().undoCount(), 1u);
        editor->undo();
        EXPECT_EQ(editor->selection(), selectionOf(*editor, {0, 1})) << "undo restores the selection before the paste";
        EXPECT_EQ(editor->clipboard().size(), 2u) << "and leaves the clipboard";
    }
}

TEST(EditorClipboard, ASecondPasteAtTheSamePlaceInsertsOnlyOverlays) {
    EditorHarness editor(projectOf(14, {zoomAt(2, 3)}));
    editor->addSegment(TrackType::keystroke, 2);
    SegmentSelection both = selectionOf(*editor, {0});
    both.segments.insert({editor->project().timeline.keystrokeTrackV2()->segments[0].id, TrackType::keystroke});
    editor->setSelection(both);
    editor->copySelectedSegments();
    editor->setCurrentTime(8);
    editor->pasteSegments();
    ASSERT_EQ(editor->selection().segments.size(), 2u);
    const std::size_t steps = editor->undoStack().undoCount();
    editor->pasteSegments();
    EXPECT_EQ(editor->undoStack().undoCount(), steps + 1);
    EXPECT_EQ(editor->project().timeline.cameraTrack()->segments.size(), 2u) << "the zoom copy overlaps the first paste";
    EXPECT_EQ(editor->project().timeline.keystrokeTrackV2()->segments.size(), 3u) << "overlays go on top";
    ASSERT_EQ(editor->selection().segments.size(), 1u);
    EXPECT_EQ(editor->selection().segments.begin()->trackType, TrackType::keystroke);
}

TEST(EditorClipboard, EmptyClipboardsAndSelectionsDoNothing) {
    EditorHarness editor(projectOf(14, {zoomAt(2, 3)}));
    editor->pasteSegments();
    editor->duplicateSelectedSegments();
    EXPECT_EQ(editor->undoStack().undoCount(), 0u);
    editor->setSelection(selectionOf(*editor, {0}));
    editor->copySelectedSegments();
    editor->setSelection({});
    editor->copySelectedSegments();
    EXPECT_EQ(editor->clipboard().size(), 1u) << "copying nothing keeps the clipboard";
    editor->addCutSegment(6);
    editor->copySelectedSegments();   // the cut is selected now
    EXPECT_TRUE(editor->clipboard().empty()) << "cuts are never copied";
}

TEST(EditorClipboard, DuplicatePlacesTheCopyRightAfterItsSource) {
    const struct {
        const char* name;
        double duration;
        std::vector<CameraSegment> zooms;
        std::vector<std::size_t> selected;
        std::vector<std::pair<double, double>> expected;
    } cases[] = {
        {"free room", 20, {zoomAt(2, 5)}, {0}, {{2, 5}, {5, 8}}},
        {"the room is taken", 20, {zoomAt(2, 5), zoomAt(6, 7)}, {0}, {{2, 5}, {6, 7}}},
        {"the next starts exactly after", 20, {zoomAt(2, 5), zoomAt(8, 9)}, {0}, {{2, 5}, {5, 8}, {8, 9}}},
        {"cut at the end of the recording", 11, {zoomAt(8, 10)}, {0}, {{8, 10}, {10, 11}}},
        {"nothing after the end", 11, {zoomAt(9, 11)}, {0}, {{9, 11}}},
        {"adjacent: only the later gets one", 20, {zoomAt(0, 2), zoomAt(2, 4)}, {0, 1}, {{0, 2}, {2, 4}, {4, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness editor(projectOf(c.duration, c.zooms));
        SegmentSelection selection;
        for (std::size_t i : c.selected) selection.segments.insert({c.zooms[i].id, TrackType::transform});
        editor->setSelection(selection);
        editor->duplicateSelectedSegments();
        EXPECT_EQ(rangesOf(*editor), c.expected);
        EXPECT_EQ(editor->undoStack().undoCount(), 1u) << "one step whether or not anything was inserted";
    }
}

TEST(EditorClipboard, AudioAndRegionCopiesFindTheirTracks) {
    EditorHarness editor;
    // A highlight pasted into a project without a highlight track gets one, appended last.
    editor->addSegment(TrackType::highlight, 1);
    editor->copySelectedSegments();
    editor->undo();
    ASSERT_EQ(editor->project().timeline.highlightTrack(), nullptr);
    editor->setCurrentTime(6);
    editor->pasteSegments();
    const Timeline& timeline = editor->project().timeline;
    ASSERT_NE(timeline.highlightTrack(), nullptr);
    EXPECT_EQ(timeline.track(timeline.trackCount() - 1).type(), TrackType::highlight);
    EXPECT_EQ(timeline.highlightTrack()->name, "Highlights");
    EXPECT_DOUBLE_EQ(timeline.highlightTrack()->segments[0].startTime, 6);

    // An audio copy lands in the track of its source, or in the first audio track once that is gone.
    Timeline withAudio({AnySegmentTrack::audio(AudioTrack::make(Uuid::random(), "Mic", true, AudioSource::microphone, {})),
                        AnySegmentTrack::audio(AudioTrack::make(Uuid::random(), "System", true, AudioSource::system,
                                                                {{Uuid::random(), 1, 2, 1.0f, false}}))},
                       10);
    EditorHarness audio(sampleProject(withAudio));
    const Uuid source = audio->project().timeline.systemAudioTrack()->segments[0].id;
    audio->setSelection(SegmentSelection::just(source, TrackType::audio));
    audio->copySelectedSegments();
    audio->setCurrentTime(4);
    audio->pasteSegments();
    EXPECT_EQ(audio->project().timeline.systemAudioTrack()->segments.size(), 2u);
    audio->deleteSegment(source, TrackType::audio);
    audio->setCurrentTime(7);
    audio->pasteSegments();
    EXPECT_EQ(audio->project().timeline.micAudioTrack()->segments.size(), 1u);
}
