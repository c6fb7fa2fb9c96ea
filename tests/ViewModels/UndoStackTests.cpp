#include "ViewModels/UndoStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

using namespace vorlane;

namespace {

// A small project timeline: every kind of track the editor changes, a few segments each.
Timeline baseTimeline() {
    CameraTrack camera{Uuid::random(), "Zoom", true, {}};
    for (int i = 0; i < 4; ++i)
        camera.segments.push_back({Uuid::random(), i * 2.0, i * 2.0 + 1,
                                   CameraSegmentKind::manual({2, {0.3, 0.4}}, {1.5, {0.6, 0.5}})});
    CursorTrackV2 cursor = CursorTrackV2::makeDefault();
    KeystrokeTrackV2 keys{Uuid::random(), "Keystroke", true, {}};
    RegionTrack masks = RegionTrack::make(Uuid::random(), TrackType::mask);
    std::vector<CutSegment> cuts;
    for (int i = 0; i < 6; ++i) {
        cursor.segments.push_back({Uuid::random(), i * 1.5, i * 1.5 + 1});
        keys.segments.push_back({Uuid::random(), i * 1.5, i * 1.5 + 0.5, "\u2318" + std::to_string(i), {0.5, 0.9}, 0.1, 0.2});
        masks.segments.push_back({Uuid::random(), i * 1.5, i * 1.5 + 1, {{{0.1, 0.1}, {0.2, 0.2}}}, RegionStyle::blur, 0.5});
        cuts.push_back({Uuid::random(), i * 1.5 + 1.1, i * 1.5 + 1.3, CutReason::pause});
    }
    return Timeline({AnySegmentTrack::camera(std::move(camera)), AnySegmentTrack::cursor(std::move(cursor)),
                     AnySegmentTrack::keystroke(std::move(keys)), AnySegmentTrack::mask(std::move(masks)),
                     AnySegmentTrack::cuts(CutTrack::make(std::move(cuts))),
                     AnySegmentTrack::audio(AudioTrack::fullLength(AudioSource::microphone, 10))},
                    10);
}

std::size_t indexOf(const Timeline& timeline, TrackType type) { return *timeline.indexOfFirstTrack(type); }

// Calls `change` with the record of the first track of that type.
template <class Change> void editTrack(EditorSnapshot& s, TrackType type, Change change) {
    s.timeline.editTrack(indexOf(s.timeline, type), [&](AnySegmentTrack& track) {
        track.visit([&](auto& record) {
            if constexpr (std::is_invocable_v<Change&, decltype(record)>) change(record);
        });
    });
}

struct Edit {
    const char* name;
    std::function<void(EditorSnapshot&)> apply;
};

// Edits in the order they are made; each reaches the history the way an editor edit does.
const std::vector<Edit>& edits() {
    static const std::vector<Edit> table = {
        {"one cursor segment moved", [](EditorSnapshot& s) {
             editTrack(s, TrackType::cursor, [](CursorTrackV2& t) { t.segments[2].startTime += 0.2; });
         }},
        {"first and last keystroke changed", [](EditorSnapshot& s) {
             editTrack(s, TrackType::keystroke, [](KeystrokeTrackV2& t) {
                 t.segments.front().displayText = "A";
                 t.segments.back().displayText = "B";
             });
         }},
        {"mask segment appended", [](EditorSnapshot& s) {
             editTrack(s, TrackType::mask, [](RegionTrack& t) {
                 auto added = t.segments.back();
                 added.id = Uuid::random();
                 added.startTime = 9.2;
                 added.endTime = 9.8;
                 t.segments.push_back(added);
             });
         }},
        {"a cut removed", [](EditorSnapshot& s) {
             editTrack(s, TrackType::cuts, [](CutTrack& t) { t.segments.erase(t.segments.begin() + 3); });
         }},
        {"every camera segment shifted", [](EditorSnapshot& s) {
             editTrack(s, TrackType::transform, [](CameraTrack& t) {
                 for (auto& segment : t.segments) segment.startTime += 0.25;
             });
         }},
        {"cursor track settings only", [](EditorSnapshot& s) {
             editTrack(s, TrackType::cursor, [](CursorTrackV2& t) {
                 t.name = "Pointer";
                 t.scale = 1.5;
             });
         }},
        {"caption track added", [](EditorSnapshot& s) {
             s.timeline.setCaptionTrack(CaptionTrack::make(Uuid::random(), "Captions", true, CaptionLanguage::english,
                                                           {{Uuid::random(), 1, 2, "namaste", "hello"}}));
         }},
        {"mask track removed", [](EditorSnapshot& s) { s.timeline.removeTrack(indexOf(s.timeline, TrackType::mask)); }},
        {"every track replaced by an equal copy", [](EditorSnapshot& s) {
             const auto tracks = s.timeline.tracks();
             std::vector<AnySegmentTrack> copies(tracks.begin(), tracks.end());
             s.timeline.setTracks(std::move(copies));
         }},
        {"trim, speed and zoom mode", [](EditorSnapshot& s) {
             s.timeline.setTrimStart(0.5);
             s.timeline.setTrimEnd(9.0);
             s.timeline.setSpeed(1.5);
             s.timeline.setZoomMode(ZoomMode::pressAndHold);
         }},
        {"settings, voice-over and selection", [](EditorSnapshot& s) {
             s.renderSettings.padding = 12;
             s.voiceOver = VoiceOver{VoiceMode::polishEnglish, "Ava", {{Uuid::random(), 0, 1, "uh hi", "Hi"}}, "voice/a.m4a"};
             s.selection = SegmentSelection::just(s.timeline.cursorTrackV2()->segments[0].id, TrackType::cursor);
         }},
        {"keystroke track emptied", [](EditorSnapshot& s) {
             editTrack(s, TrackType::keystroke, [](KeystrokeTrackV2& t) { t.segments.clear(); });
         }},
        {"cursor track replaced by a new one", [](EditorSnapshot& s) {
             CursorTrackV2 fresh = CursorTrackV2::makeDefault();
             fresh.segments.push_back({Uuid::random(), 0, 10});
             s.timeline.setCursorTrackV2(std::move(fresh));
         }},
        {"microphone muted in the middle and voice-over off", [](EditorSnapshot& s) {
             s.timeline.applyRecordingSpans({{RecordingToggle::microphone, {{3, 4}}}});
             s.voiceOver->isActive = false;
         }},
    };
    return table;
}

void expectSame(const std::optional<EditorSnapshot>& got, const EditorSnapshot& want) {
    ASSERT_TRUE(got);
    EXPECT_EQ(got->timeline, want.timeline);
    // The derived time tables follow the restored cuts and trim window.
    EXPECT_EQ(got->timeline.keptRanges(), want.timeline.keptRanges());
    EXPECT_EQ(got->timeline.outputDuration(), want.timeline.outputDuration());
    EXPECT_EQ(got->renderSettings, want.renderSettings);
    EXPECT_EQ(got->selection, want.selection);
    EXPECT_EQ(got->voiceOver, want.voiceOver);
}

// Pushes the state before each edit, as the editor does; the states, oldest first, end with the current one.
std::vector<EditorSnapshot> makeEdits(UndoStack& stack) {
    std::vector<EditorSnapshot> states{{baseTimeline(), RenderSettings{}, {}, std::nullopt}};
    for (const Edit& edit : edits()) {
        stack.push(states.back());
        EditorSnapshot next = states.back();
        edit.apply(next);
        states.push_back(std::move(next));
    }
    return states;
}

}  // namespace

TEST(UndoStack, UndoAndRedoGiveBackEveryStateExactly) {
    UndoStack stack;
    const std::vector<EditorSnapshot> states = makeEdits(stack);
    const std::size_t last = states.size() - 1;
    ASSERT_EQ(stack.undoCount(), last);

    const std::vector<EditorSnapshot> history = stack.undoSnapshots();
    ASSERT_EQ(history.size(), last);
    for (std::size_t i = 0; i < last; ++i) {
        SCOPED_TRACE(i);
        expectSame(history[i], states[i]);
    }

    for (std::size_t i = last; i > 0; --i) {
        SCOPED_TRACE(std::string("undo of ") + edits()[i - 1].name);
        expectSame(stack.undo(states[i]), states[i - 1]);
    }
    EXPECT_FALSE(stack.undo(states[0])) << "nothing before the oldest";
    EXPECT_EQ(stack.redoCount(), last) << "an undo beyond the oldest changes nothing";

    for (std::size_t i = 0; i < last; ++i) {
        SCOPED_TRACE(std::string("redo of ") + edits()[i].name);
        expectSame(stack.redo(states[i]), states[i + 1]);
    }
    EXPECT_FALSE(stack.redo(states[last]));
    EXPECT_EQ(stack.undoCount(), last);
}

TEST(UndoStack, AnEditAfterUndoEmptiesTheRedoListAndKeepsTheEarlierSteps) {
    UndoStack stack;
    const std::vector<EditorSnapshot> states = makeEdits(stack);
    const std::size_t middle = states.size() / 2;
    for (std::size_t i = states.size() - 1; i > middle; --i) ASSERT_TRUE(stack.undo(states[i]));
    ASSERT_TRUE(stack.canRedo());

    stack.push(states[middle]);
    EditorSnapshot branched = states[middle];
    branched.timeline.setDuration(20);
    EXPECT_FALSE(stack.canRedo());
    EXPECT_TRUE(stack.redoSnapshots().empty());
    EXPECT_FALSE(stack.redo(branched));

    expectSame(stack.undo(branched), states[middle]);
    for (std::size_t i = middle; i > 0; --i) {
        SCOPED_TRACE(std::string("undo of ") + edits()[i - 1].name);
        expectSame(stack.undo(states[i]), states[i - 1]);
    }
}

TEST(UndoStack, KeepsTheNewestHundredAndSharesWhatAnEditLeftAlone) {
    UndoStack stack;
    std::vector<EditorSnapshot> states{{baseTimeline(), RenderSettings{}, {}, std::nullopt}};
    for (int i = 0; i < 130; ++i) {
        stack.push(states.back());
        EditorSnapshot next = states.back();
        editTrack(next, i % 3 ? TrackType::cursor : TrackType::mask,
                  [i](auto& t) { t.segments[static_cast<std::size_t>(i) % t.segments.size()].endTime += 0.01; });
        states.push_back(std::move(next));
    }
    EXPECT_EQ(stack.undoCount(), UndoStack::kMaxHistory);

    for (std::size_t i = states.size() - 1; i > states.size() - 1 - UndoStack::kMaxHistory; --i) {
        SCOPED_TRACE(i);
        const std::optional<EditorSnapshot> back = stack.undo(states[i]);
        expectSame(back, states[i - 1]);
        // The camera track no edit touched is the very track the current state holds, not a copy.
        EXPECT_EQ(&back->timeline.track(0), &states[i].timeline.track(0));
    }
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.undo(states[30]));

    for (std::size_t i = 30; i < states.size() - 1; ++i) expectSame(stack.redo(states[i]), states[i + 1]);
    EXPECT_FALSE(stack.canRedo());
}
