#include "EditorFakes.h"
#include "Render/Audio/EnergyProfile.h"
#include "Platform/Speech/SpeechDecoder.h"
#include "Render/Audio/WordRecognizer.h"
#include "support/FfmpegProgram.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace vorlane {
namespace editor_voice_tests {

using testsupport::EditorHarness;

// ---- a narration with its pieces at known places ------------------------------------------------------

struct Piece {
    std::string text;      // spoken; empty: silence
    double silence = 0;    // seconds, when `text` is empty
};

struct Span {
    std::string text;
    double start = 0;
    double end = 0;
};

double wavSeconds(const std::filesystem::path& wav) {
    const std::string command = "soxi -D " + testsupport::shellQuoted(wav);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("soxi failed");
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    ::pclose(pipe);
    if (seconds < 0) throw std::runtime_error("soxi failed");
    return seconds;
}

// The pieces joined with sox into one 22.05 kHz mono WAV; returns where each spoken piece lies.
// espeak-ng pads its phrases with a little silence, which counts inside the span.
std::vector<Span> joinSpeech(const std::filesystem::path& target, const std::vector<Piece>& pieces) {
    std::vector<std::string> files;
    std::vector<Span> spans;
    double at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::filesystem::path part = target.string() + "." + std::to_string(i) + ".wav";
        if (pieces[i].text.empty()) {
            const std::string command = "sox -n -r 22050 -c 1 -b 16 " + testsupport::shellQuoted(part) + " trim 0 " +
                                        std::to_string(pieces[i].silence);
            if (std::system(command.c_str()) != 0) throw std::runtime_error("sox failed");
        } else {
            testsupport::speakToWav(part, pieces[i].text);
        }
        const double length = wavSeconds(part);
        if (!pieces[i].text.empty()) spans.push_back({pieces[i].text, at, at + length});
        at += length;
        files.push_back(testsupport::shellQuoted(part));
    }
    std::string command = "sox";
    for (const std::string& file : files) command += " " + file;
    command += " " + testsupport::shellQuoted(target);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("sox failed");
    for (std::size_t i = 0; i < pieces.size(); ++i) std::filesystem::remove(target.string() + "." + std::to_string(i) + ".wav");
    return spans;
}

// ---- recognisers ---------------------------------------------------------------------------------------

struct FakeRecognizer : WordRecognizing {
    enum class Mode { words, unavailable, throws } mode = Mode::words;
    std::vector<RecognizedWord> given;
    std::optional<std::vector<RecognizedWord>> words(const std::filesystem::path&, std::stop_token) const override {
        if (mode == Mode::throws) throw std::runtime_error("the decoder broke");
        if (mode == Mode::unavailable) return std::nullopt;
        return given;
    }
};

// "Hello there. Good morning." with two seconds of silence between the sentences, and words that
// stand exactly on the voiced stretches: nothing there looks like an unrecognised filler.
struct PauseNarration {
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "microphone.wav";
    std::vector<Span> spans;
    std::vector<RecognizedWord> words;

    PauseNarration() {
        spans = joinSpeech(file, {{"Hello there."}, {"", 2.0}, {"Good morning."}});
        for (const TimeRange& run : EnergyProfile::measure(file, 0.02).voicedRuns())
            words.push_back({"word", run.lower, run.length()});
    }
    // The silence between the sentences, by the voiced stretches around it.
    TimeRange gap() const {
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            const double end = words[i].start + words[i].duration;
            if (words[i + 1].start - end > 1.5) return {end, words[i + 1].start};
        }
        return {};
    }
    VorlaneProject project() const {
        VorlaneProject p = testsupport::sampleProject(Timeline({}, 10));
        p.media.micAudioURL = file;
        return p;
    }
};

PauseNarration& narration() {
    static PauseNarration shared;
    return shared;
}

CutSegment cut(double start, double end, CutReason reason) { return CutSegment{Uuid::random(), start, end, reason}; }

// Runs filler removal to its end and returns its line.
std::string removeFillers(EditorHarness& editor, std::shared_ptr<const WordRecognizing> recognizer) {
    std::optional<std::string> line;
    editor->removeFillerSounds(std::move(recognizer), [&](std::string text) { line = std::move(text); });
    editor.executor.finishAll();
    EXPECT_TRUE(line.has_value());
    return line.value_or("");
}

std::shared_ptr<FakeRecognizer> recognizer(FakeRecognizer::Mode mode = FakeRecognizer::Mode::words,
                                           std::vector<RecognizedWord> words = narration().words) {
    auto fake = std::make_shared<FakeRecognizer>();
    fake->mode = mode;
    fake->given = std::move(words);
    return fake;
}

std::vector<CutSegment> cutsOf(const EditorModel& model) {
    const CutTrack* track = model.project().timeline.cuts();
    return track ? track->segments : std::vector<CutSegment>{};
}

constexpr const char* kNoRecognitionLine =
    "Speech recognition isn't available, so only long pauses were shortened. Install the English speech model "
    "(pocketsphinx-en-us) to find filler sounds.";

// ---- filler removal ------------------------------------------------------------------------------------

TEST(FillerRemoval, ShortensTheLongPauseToItsMarginsAsOneUndoStep) {
    const TimeRange gap = narration().gap();
    ASSERT_GT(gap.length(), 1.5);
    EditorHarness editor(narration().project());
    const Timeline before = editor->project().timeline;
    const std::string line = removeFillers(editor, recognizer());

    const auto cuts = cutsOf(*editor);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NEAR(cuts[0].startTime, gap.lower + 0.2, 1e-6);
    EXPECT_NEAR(cuts[0].endTime, gap.upper - 0.2, 1e-6);
    EXPECT_EQ(cuts[0].reason, CutReason::pause);
    EXPECT_EQ(editor->project().timeline.cuts()->name, "Cuts");
    char saved[16];
    std::snprintf(saved, sizeof saved, "%.1f", gap.length() - 0.4);
    EXPECT_EQ(line, std::string("Shortened 1 pause · ") + saved + " s shorter");
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor.preview.calls, (std::vector<std::string>{"followPlayback", "updateTimeline"}));

    editor->undo();
    EXPECT_EQ(editor->project().timeline, before);
    EXPECT_FALSE(editor->undoStack().canUndo());
}

TEST(FillerRemoval, KeepsManualCutsAndReplacesTheDetectedOnes) {
    const TimeRange gap = narration().gap();
    const struct {
        const char* name;
        std::vector<CutSegment> existing;
        std::vector<std::tuple<double, double, CutReason>> expected;
    } cases[] = {
        {"a manual cut elsewhere stays", {cut(0.0, 0.1, CutReason::manual)},
         {{0.0, 0.1, CutReason::manual}, {gap.lower + 0.2, gap.upper - 0.2, CutReason::pause}}},
        {"a detected cut that overlaps a manual one fuses into a manual cut",
         {cut(gap.lower + 0.1, gap.lower + 0.5, CutReason::manual)},
         {{gap.lower + 0.1, gap.upper - 0.2, CutReason::manual}}},
        {"an earlier run's detected cuts go", {cut(0.0, 0.1, CutReason::filler), cut(8, 9, CutReason::pause)},
         {{gap.lower + 0.2, gap.upper - 0.2, CutReason::pause}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = narration().project();
        project.timeline.setCutTrack(CutTrack::make(c.existing));
        EditorHarness editor(project);
        const std::string line = removeFillers(editor, recognizer());
        const auto cuts = cutsOf(*editor);
        ASSERT_EQ(cuts.size(), c.expected.size());
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_NEAR(cuts[i].startTime, std::get<0>(c.expected[i]), 1e-6);
            EXPECT_NEAR(cuts[i].endTime, std::get<1>(c.expected[i]), 1e-6);
            EXPECT_EQ(cuts[i].reason, std::get<2>(c.expected[i]));
        }
        // The plan's pause counts even where it fused into a manual cut.
        EXPECT_EQ(line.rfind("Shortened 1 pause · ", 0), 0u) << line;
    }
}

TEST(FillerRemoval, NothingFoundChangesNothingUnlessTheTrackIsNew) {
    // The trim window ends before the silence: nothing to cut.
    const double end = narration().gap().lower;
    for (const bool hasTrack : {true, false}) {
        SCOPED_TRACE(hasTrack ? "with a track of manual cuts" : "without a cut track");
        VorlaneProject project = narration().project();
        project.timeline.setTrimEnd(end);
        if (hasTrack) project.timeline.setCutTrack(CutTrack::make({cut(0.0, 0.1, CutReason::manual)}));
        EditorHarness editor(project);
        const Timeline before = editor->project().timeline;
        EXPECT_EQ(removeFillers(editor, recognizer()), "No filler sounds or long pauses found.");
        if (hasTrack) {
            EXPECT_EQ(editor->project().timeline, before);
            EXPECT_FALSE(editor->undoStack().canUndo());
            EXPECT_FALSE(editor->hasUnsavedChanges());
        } else {
            ASSERT_TRUE(editor->project().timeline.cuts());
            EXPECT_EQ(editor->project().timeline.cuts()->name, "Cuts");
            EXPECT_TRUE(cutsOf(*editor).empty());
            EXPECT_TRUE(editor->undoStack().canUndo());
        }
    }
}

TEST(FillerRemoval, ASecondRunReplacesTheFirstRunsCuts) {
    EditorHarness editor(narration().project());
    const std::string first = removeFillers(editor, recognizer());
    const auto firstCuts = cutsOf(*editor);
    const std::string second = removeFillers(editor, recognizer());
    const auto secondCuts = cutsOf(*editor);
    EXPECT_EQ(first, second);
    ASSERT_EQ(firstCuts.size(), secondCuts.size());
    for (std::size_t i = 0; i < firstCuts.size(); ++i) {
        EXPECT_EQ(firstCuts[i].startTime, secondCuts[i].startTime);
        EXPECT_NE(firstCuts[i].id, secondCuts[i].id);
    }
    editor->undo();
    EXPECT_EQ(cutsOf(*editor), firstCuts);   // each run is its own step
}

TEST(FillerRemoval, FillerWordsAreCutAndEveryCutStaysInsideTheTrimWindow) {
    // The first voiced stretch is heard as "um"; the window starts inside the silence.
    std::vector<RecognizedWord> words = narration().words;
    words.front().text = "um";
    const TimeRange gap = narration().gap();
    const struct { const char* name; double start; std::optional<double> end; } cases[] = {
        {"the whole take", 0, std::nullopt},
        {"from inside the silence", gap.lower + 0.5, std::nullopt},
        {"a trim end past the duration is the duration", 0, 50.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = narration().project();
        project.timeline.setTrimStart(c.start);
        project.timeline.setTrimEnd(c.end);
        EditorHarness editor(project);
        const std::string line = removeFillers(editor, recognizer(FakeRecognizer::Mode::words, words));
        const auto cuts = cutsOf(*editor);
        ASSERT_FALSE(cuts.empty());
        for (const CutSegment& planned : cuts) {
            EXPECT_GE(planned.startTime, c.start - 1e-9);
            EXPECT_LE(planned.endTime, 10.0 + 1e-9);
        }
        if (c.start == 0) {
            EXPECT_EQ(cuts.front().reason, CutReason::filler);
            EXPECT_NEAR(cuts.front().startTime, std::max(0.0, words.front().start - 0.03), 1e-6);
            EXPECT_EQ(line.rfind("Removed 1 filler sound and shortened 1 pause · ", 0), 0u) << line;
        } else {
            EXPECT_NEAR(cuts.front().startTime, c.start, 1e-9);
        }
    }
}

TEST(FillerRemoval, WithoutWordsOnlyPausesAreCutAndTheLineSaysWhy) {
    for (const auto mode : {FakeRecognizer::Mode::unavailable, FakeRecognizer::Mode::throws}) {
        SCOPED_TRACE(mode == FakeRecognizer::Mode::throws ? "throws" : "unavailable");
        EditorHarness editor(narration().project());
        EXPECT_EQ(removeFillers(editor, recognizer(mode)), kNoRecognitionLine);
        const auto cuts = cutsOf(*editor);
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_EQ(cuts[0].reason, CutReason::pause);
    }
}

TEST(FillerRemoval, WithoutAReadableMicrophoneNothingChanges) {
    TemporaryFolder folder;
    const auto text = folder.path() / "notes.m4a";
    { std::ofstream(text) << "not audio at all"; }
    const auto truncated = folder.path() / "truncated.wav";
    std::filesystem::copy_file(narration().file, truncated);
    std::filesystem::resize_file(truncated, 30);
    const struct { const char* name; std::optional<std::filesystem::path> microphone; const char* line; } cases[] = {
        {"no microphone", std::nullopt, "Record with a microphone to find filler sounds."},
        {"a missing file", folder.path() / "gone.m4a", "The microphone recording couldn't be read."},
        {"not audio", text, "The microphone recording couldn't be read."},
        {"a truncated file", truncated, "The microphone recording couldn't be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = narration().project();
        project.media.micAudioURL = c.microphone;
        EditorHarness editor(project);
        const Timeline before = editor->project().timeline;
        EXPECT_EQ(removeFillers(editor, recognizer()), c.line);
        EXPECT_EQ(editor->project().timeline, before);
        EXPECT_FALSE(editor->undoStack().canUndo());
    }
}

TEST(FillerRemoval, EditsMadeWhileItWorksStayAndUndoReturnsToThem) {
    EditorHarness editor(narration().project());
    std::optional<std::string> line;
    editor->removeFillerSounds(recognizer(), [&](std::string text) { line = std::move(text); });
    editor.executor.runWork();
    editor->setSpeed(1.5);   // an edit while the narration is measured
    editor.executor.drain();
    ASSERT_TRUE(line);
    EXPECT_EQ(editor->project().timeline.effectiveSpeed(), 1.5);
    ASSERT_FALSE(cutsOf(*editor).empty());
    editor->undo();
    EXPECT_TRUE(cutsOf(*editor).empty());
    EXPECT_EQ(editor->project().timeline.effectiveSpeed(), 1.5);
}

TEST(FillerRemoval, AModelGoneMeanwhileGetsAnEmptyLine) {
    auto editor = std::make_unique<EditorHarness>(narration().project());
    std::optional<std::string> line;
    (*editor)->removeFillerSounds(recognizer(), [&](std::string text) { line = std::move(text); });
    auto works = std::move(editor->executor.works);
    editor->model.reset();
    for (auto& work : works) work()();
    EXPECT_EQ(line, std::string());
}

// With PocketSphinx itself: the words of espeak-ng's speech, an "umm" and a two-second silence.
// (Sentences that PocketSphinx hears without a filler-like word in them: on synthetic speech it
// mishears many.)
TEST(FillerRemoval, WithTheRealRecogniserWordsStayAndTheSilenceIsShortened) {
    if (!installedSpeechModel("en-US")) GTEST_SKIP() << "no US English speech model installed";
    TemporaryFolder folder;
    const auto file = folder.path() / "narration.wav";
    const auto spans = joinSpeech(file, {{"Today we open the settings."},
                                         {"", 2.0},
                                         {"Umm"},
                                         {"", 0.4},
                                         {"Then we choose a new color."}});
    VorlaneProject project = testsupport::sampleProject(Timeline({}, 12));
    project.media.micAudioURL = file;
    EditorHarness editor(project);
    const std::string line = removeFillers(editor, std::make_shared<SpeechWordRecognizer>("en_US.UTF-8"));
    const auto cuts = cutsOf(*editor);
    ASSERT_FALSE(cuts.empty()) << line;

    // Where each piece is really voiced (espeak-ng pads its phrases with silence).
    const std::vector<TimeRange> runs = EnergyProfile::measure(file, 0.02).voicedRuns();
    auto voiceOf = [&](const Span& spoken) {
        TimeRange found{spoken.end, spoken.start};
        for (const TimeRange& run : runs) {
            if (run.upper <= spoken.start || run.lower >= spoken.end) continue;
            found.lower = std::min(found.lower, std::max(run.lower, spoken.start));
            found.upper = std::max(found.upper, std::min(run.upper, spoken.end));
        }
        return found;
    };
    const TimeRange first = voiceOf(spans[0]), umm = voiceOf(spans[1]), last = voiceOf(spans[2]);

    // The silence is shortened to the plan's margin after the first sentence's voice.
    const CutSegment& pause = cuts.front();
    EXPECT_EQ(pause.reason, CutReason::pause);
    EXPECT_NEAR(pause.startTime, first.upper + 0.2, 0.05);
    EXPECT_GE(pause.endTime, spans[0].end + 2.0 - 0.25);
    // The "umm" goes with the silences around it (the plan fuses its filler cut into the pause).
    EXPECT_TRUE(std::ranges::any_of(cuts, [&](const CutSegment& c) {
        return c.startTime <= umm.lower + 0.05 && c.endTime >= umm.upper - 0.05;
    })) << line;
    EXPECT_TRUE(line.ends_with(" s shorter")) << line;

    // No cut reaches into a spoken sentence.
    for (const CutSegment& c : cuts) {
        SCOPED_TRACE(testing::Message() << c.startTime << "…" << c.endTime << " reason " << static_cast<int>(c.reason));
        for (const TimeRange& voice : {first, last})
            EXPECT_FALSE(c.endTime > voice.lower + 0.05 && c.startTime < voice.upper - 0.05);
    }
}

// The recogniser's word times after a long silence: PocketSphinx drops silent frames by default and
// counts its times in the frames it kept, so every word after a pause came out early by the pause.
TEST(FillerRemoval, RecognisedWordsAfterALongSilenceKeepTheirPlace) {
    if (!installedSpeechModel("en-US")) GTEST_SKIP() << "no US English speech model installed";
    TemporaryFolder folder;
    const auto file = folder.path() / "narration.wav";
    const auto spans = joinSpeech(file, {{"open the settings window"}, {"", 3.0}, {"then press the green button"}});
    const auto words = SpeechWordRecognizer("en_US.UTF-8").words(file);
    ASSERT_TRUE(words.has_value());
    const auto later = std::ranges::find_if(*words, [&](const RecognizedWord& w) { return w.start > spans[0].end; });
    ASSERT_NE(later, words->end()) << "no word after the silence";
    // espeak-ng starts a phrase with a little silence of its own.
    EXPECT_GE(later->start, spans[1].start - 0.05);
    EXPECT_LE(later->start, spans[1].start + 0.6);
    for (const RecognizedWord& word : *words)
        EXPECT_FALSE(word.start > spans[0].end && word.start < spans[1].start - 0.05) << word.text << " at " << word.start;
}

// ---- cut operations ----------------------------------------------------------------------------------

TEST(CutOperations, AddingPlacesAManualCutOfUpToTwoSeconds) {
    const struct {
        const char* name;
        std::vector<CutSegment> existing;
        double at;
        bool placed;
        std::vector<std::tuple<double, double, CutReason>> expected;
        int selectedIndex;   // the cut selected afterwards
        bool keepsOlderId;   // the selected cut carries the existing cut's id
    } cases[] = {
        {"a first cut", {}, 10, true, {{10, 12, CutReason::manual}}, 0, false},
        {"too close to the end", {}, 59.97, false, {}, -1, false},
        {"shortened to the end", {}, 59.9, true, {{59.9, 60, CutReason::manual}}, 0, false},
        {"inside an older cut", {cut(9, 11, CutReason::pause)}, 10, true, {{9, 12, CutReason::manual}}, 0, true},
        {"before a cut it touches", {cut(12, 13, CutReason::manual)}, 10, true, {{10, 13, CutReason::manual}}, 0, false},
        {"over a detected filler", {cut(11, 11.5, CutReason::filler)}, 10, true, {{10, 12, CutReason::manual}}, 0, false},
        {"where an older cut starts", {cut(10, 10.5, CutReason::filler)}, 10, true, {{10, 12, CutReason::manual}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = testsupport::sampleProject(Timeline({}, 60));
        project.media.duration = 60;
        if (!c.existing.empty()) project.timeline.setCutTrack(CutTrack::make(c.existing));
        EditorHarness editor(project);
        const Timeline before = editor->project().timeline;
        editor->addSegment(TrackType::cuts, c.at);
        if (!c.placed) {
            EXPECT_EQ(editor->project().timeline, before);
            EXPECT_FALSE(editor->undoStack().canUndo());
            continue;
        }
        const auto cuts = cutsOf(*editor);
        ASSERT_EQ(cuts.size(), c.expected.size());
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_NEAR(cuts[i].startTime, std::get<0>(c.expected[i]), 1e-9);
            EXPECT_NEAR(cuts[i].endTime, std::get<1>(c.expected[i]), 1e-9);
            EXPECT_EQ(cuts[i].reason, std::get<2>(c.expected[i]));
        }
        EXPECT_EQ(editor->project().timeline.cuts()->name, "Cuts");
        const CutSegment& selected = cuts[static_cast<std::size_t>(c.selectedIndex)];
        EXPECT_EQ(editor->selection(), SegmentSelection::just(selected.id, TrackType::cuts));
        if (c.keepsOlderId) {
            EXPECT_EQ(selected.id, c.existing.front().id);
        } else if (!c.existing.empty()) {
            EXPECT_NE(selected.id, c.existing.front().id);
        }
        editor->undo();
        EXPECT_EQ(editor->project().timeline, before);
    }
}

TEST(CutOperations, DeletingThroughTheGenericVerbIsUndoable) {
    VorlaneProject project = testsupport::sampleProject();
    const CutSegment kept = cut(1, 2, CutReason::manual);
    project.timeline.setCutTrack(CutTrack::make({kept}));
    EditorHarness editor(project);
    editor->deleteSegment(kept.id, TrackType::cuts);
    EXPECT_TRUE(cutsOf(*editor).empty());
    ASSERT_TRUE(editor->project().timeline.cuts());   // the empty track stays
    editor->undo();
    EXPECT_EQ(cutsOf(*editor), std::vector<CutSegment>{kept});
}

TEST(CutOperations, RestoringAllRemovesEveryCutAndDeselectsThemInOneStep) {
    VorlaneProject project = testsupport::sampleProject();
    const auto cuts = std::vector<CutSegment>{cut(1, 2, CutReason::manual), cut(3, 4, CutReason::filler),
                                              cut(5, 6, CutReason::pause)};
    project.timeline.setCutTrack(CutTrack::make(cuts));
    EditorHarness editor(project);
    const CutTrack before = *editor->project().timeline.cuts();
    const Uuid camera = Uuid::random();
    SegmentSelection selection;
    selection.segments = {{cuts[0].id, TrackType::cuts}, {cuts[2].id, TrackType::cuts}, {camera, TrackType::transform}};
    editor->setSelection(selection);

    editor->restoreAllCuts();
    const CutTrack* after = editor->project().timeline.cuts();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->segments.empty());
    EXPECT_EQ(after->id, before.id);
    EXPECT_EQ(editor->selection(), SegmentSelection::just(camera, TrackType::transform));
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor.preview.calls, (std::vector<std::string>{"followPlayback", "updateTimeline"}));

    editor->restoreAllCuts();   // nothing left: no second step
    editor->undo();
    EXPECT_EQ(*editor->project().timeline.cuts(), before);
    EXPECT_FALSE(editor->undoStack().canUndo());
}

}  // namespace editor_voice_tests
}  // namespace vorlane
