#include "Render/Audio/FillerPlan.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

struct PlannedCut {
    double start;
    double end;
    CutReason reason;
};

void expectCuts(const std::vector<CutSegment>& actual, const std::vector<PlannedCut>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cut " << i);
        EXPECT_NEAR(actual[i].startTime, expected[i].start, 1e-9);
        EXPECT_NEAR(actual[i].endTime, expected[i].end, 1e-9);
        EXPECT_EQ(actual[i].reason, expected[i].reason);
    }
}

const TimeRange kWholeTake{0, 100};

using Words = std::optional<std::vector<RecognizedWord>>;
using Ranges = std::vector<TimeRange>;

}  // namespace

TEST(FillerPlan, RecognisesFillerWords) {
    const struct { const char* word; bool filler; } cases[] = {
        {"um", true}, {"Um,", true}, {"UMM", true}, {"uh", true}, {"uhh.", true}, {"hm", true}, {"hmm", true},
        {"mm", true}, {"mhm", true}, {"er", true}, {"erm", true}, {"ah", true}, {"Ahh!", true}, {"u-m", true},
        {"uh-huh", false}, {"m", false}, {"umbrella", false}, {"hello", false}, {"", false}, {"123", false},
        {"...", false}, {"ümm", false}, {"um2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FillerPlan::isFiller(c.word), c.filler);
    }
}

TEST(FillerPlan, CutsAFillerWordWithItsMargins) {
    const Words words = std::vector<RecognizedWord>{{"so", 4.6, 0.3}, {"um,", 5.0, 0.3}, {"then", 5.6, 0.3}};
    expectCuts(FillerPlan::cuts(words, {}, {}, kWholeTake), {{4.97, 5.33, CutReason::filler}});
    // A long gap in the speech around it becomes one pause cut that absorbs the filler.
    const Words apart = std::vector<RecognizedWord>{{"so", 1.0, 0.3}, {"um,", 5.0, 0.3}, {"then", 5.6, 0.3}};
    expectCuts(FillerPlan::cuts(apart, {}, {}, kWholeTake), {{1.5, 5.4, CutReason::pause}});
    // Overlapping fillers merge into one cut.
    const Words twoFillers = std::vector<RecognizedWord>{{"um", 1.0, 0.3}, {"uh", 1.3, 0.3}};
    expectCuts(FillerPlan::cuts(twoFillers, {}, {}, kWholeTake), {{0.97, 1.63, CutReason::filler}});
}

TEST(FillerPlan, WithoutRecognitionOnlyLongPausesAreFound) {
    // A short isolated burst and a held sound stay: only the 1.0 s gap after the burst is shortened.
    const Ranges runs = {{0, 2}, {2.5, 2.8}, {3.8, 5}};
    const Ranges held = {{6, 7}};
    expectCuts(FillerPlan::cuts(std::nullopt, runs, held, kWholeTake), {{3.0, 3.6, CutReason::pause}});
}

TEST(FillerPlan, WithAnEmptyWordListBurstsAndHeldSoundsAreFillers) {
    // The burst (cut without margin) leaves the speech, so the gap around it becomes a pause that
    // absorbs it; the held sound counts in full because there are no word cores.
    const Ranges runs = {{0, 2}, {2.5, 2.8}, {3.0, 5}};
    const Ranges held = {{6, 7}};
    expectCuts(FillerPlan::cuts(std::vector<RecognizedWord>{}, runs, held, kWholeTake),
               {{2.2, 2.8, CutReason::pause}, {5.97, 7.03, CutReason::filler}});
    // Burst lengths: 0.15 and 1.2 s both count; a burst near a speech word does not. The runs that
    // are not bursts stay speech, with long pauses between them.
    const Ranges bursts = {{10, 10.15}, {12, 13.2}, {15, 15.14}, {17, 18.21}, {20, 20.3}};
    const Words nearWord = std::vector<RecognizedWord>{{"right", 20.35, 0.3}};
    expectCuts(FillerPlan::cuts(nearWord, bursts, {}, kWholeTake),
               {{10, 10.15, CutReason::filler}, {12, 13.2, CutReason::filler}, {15.34, 16.8, CutReason::pause},
                {18.41, 19.8, CutReason::pause}});
}

TEST(FillerPlan, LongPausesAreShortenedToTheirMargins) {
    const struct { double gap; std::vector<PlannedCut> expected; } cases[] = {
        {0.8, {}},
        {0.85, {{1.2, 1.65, CutReason::pause}}},
        {1.0, {{1.2, 1.8, CutReason::pause}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        const Ranges runs = {{0, 1}, {1 + c.gap, 3}};
        expectCuts(FillerPlan::cuts(std::nullopt, runs, {}, kWholeTake), c.expected);
    }
}

TEST(FillerPlan, WordCoresLimitHeldSoundsAndProtectSpeech) {
    const struct { const char* name; Words words; Ranges held; std::vector<PlannedCut> expected; } cases[] = {
        {"a long single letter has a core of 0.15 s", std::vector<RecognizedWord>{{"a", 1.0, 1.5}}, {{1.5, 2.3}},
         {{1.47, 2.33, CutReason::filler}}},
        {"a phrase keeps its full span as core", std::vector<RecognizedWord>{{"a b", 1.0, 1.5}}, {{1.5, 2.3}}, {}},
        {"a cut mostly before a core ends at its start",
         std::vector<RecognizedWord>{{"um", 1.7, 0.4}, {"hello", 2.0, 0.4}}, {}, {{1.67, 2.0, CutReason::filler}}},
        {"a cut mostly after a core starts at its end",
         std::vector<RecognizedWord>{{"hello", 2.0, 0.4}, {"um", 2.3, 0.5}}, {}, {{2.4, 2.83, CutReason::filler}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectCuts(FillerPlan::cuts(c.words, {}, c.held, kWholeTake), c.expected);
    }
}

TEST(FillerPlan, CutsStayInsideTheTrimWindow) {
    const Words words = std::vector<RecognizedWord>{{"um", 5.0, 0.3}};
    const struct { TimeRange trim; std::vector<PlannedCut> expected; } cases[] = {
        {{0, 100}, {{4.97, 5.33, CutReason::filler}}},
        {{0, 5.1}, {{4.97, 5.1, CutReason::filler}}},
        {{0, 4}, {}},
        {{5.3, 10}, {}},   // 0.03 s left: shorter than any cut the track keeps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trim.lower << "…" << c.trim.upper);
        expectCuts(FillerPlan::cuts(words, {}, {}, c.trim), c.expected);
    }
}

TEST(FillerPlan, EveryCutHasAFreshIdentifier) {
    const Words words = std::vector<RecognizedWord>{{"um", 1.0, 0.3}, {"uh", 3.0, 0.3}};
    const auto cuts = FillerPlan::cuts(words, {}, {}, kWholeTake, sequentialUuidSource());
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_NE(cuts[0].id, cuts[1].id);
}

TEST(FillerReport, WordsTheResult) {
    const struct { int fillers, pauses; double saved; const char* text; } cases[] = {
        {0, 0, 0, "No filler sounds or long pauses found."},
        {1, 0, 0.42, "Removed 1 filler sound \u00B7 0.4 s shorter"},
        {3, 2, 12.6, "Removed 3 filler sounds and shortened 2 pauses \u00B7 13 s shorter"},
        {0, 1, 2, "Shortened 1 pause \u00B7 2.0 s shorter"},
        {0, 4, 9.96, "Shortened 4 pauses \u00B7 10.0 s shorter"},
        {2, 1, 10, "Removed 2 filler sounds and shortened 1 pause \u00B7 10 s shorter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FillerReport::text(c.fillers, c.pauses, c.saved), c.text);
    }
}
