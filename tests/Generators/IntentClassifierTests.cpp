#include "Generators/SmartGeneration/Analysis/IntentClassifier.h"

#include "GeneratorFixtures.h"
#include "Models/VirtualKeyCode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
using Kind = UserIntent::Kind;
using Flags = KeyboardEventData::ModifierFlags;

// A take to classify: recorded input plus UI-state samples.
struct Take {
    RecordedInput input;
    std::vector<UIStateSample> samples;
    std::vector<UnifiedEvent> extraEvents;   // kinds the recorder never produces (scrolls)
    IntentClassificationSettings settings;

    explicit Take(double duration) { input.durationSeconds = duration; }

    Take& key(double t, Flags modifiers = {}) {
        input.keyEvents.push_back(keyDown(t, VirtualKeyCode::a, "a", modifiers));
        return *this;
    }
    Take& press(double t, double x, double y, ClickEventData::ClickType type = ClickEventData::ClickType::leftDown) {
        input.clickEvents.push_back(click(t, x, y, type));
        return *this;
    }
    Take& drag(double start, double end, NormalizedPoint from, DragEventData::DragType type) {
        input.drags.push_back(DragEventData{start, end, from, {0.9, 0.9}, type});
        return *this;
    }
    Take& scroll(double t, NormalizedPoint at) {
        extraEvents.push_back(UnifiedEvent{t, EventKinds::Scroll{ScrollDirection::down, 3}, at, {}});
        return *this;
    }

    std::vector<IntentSpan> classify() const {
        const EventTimeline built = EventTimeline::build(input, samples);
        std::vector<UnifiedEvent> events = built.events();
        events.insert(events.end(), extraEvents.begin(), extraEvents.end());
        return IntentClassifier::classify(EventTimeline(std::move(events), input.durationSeconds), samples, settings);
    }
};

const char* kindName(Kind kind) {
    static const char* const names[] = {"typing",    "dragging",  "clicking",  "navigating",
                                        "reading",   "scrolling", "switching", "idle"};
    return names[static_cast<int>(kind)];
}

struct Expected {
    Kind kind;
    double start;
    double end;
};

void expectSpans(const std::vector<IntentSpan>& spans, const std::vector<Expected>& expected) {
    ASSERT_EQ(spans.size(), expected.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(kindName(spans[i].intent.kind), kindName(expected[i].kind));
        EXPECT_NEAR(spans[i].startTime, expected[i].start, 1e-9);
        EXPECT_NEAR(spans[i].endTime, expected[i].end, 1e-9);
    }
}

// The promises every classified list keeps for a positive duration.
void expectCoverage(const std::vector<IntentSpan>& spans, double duration) {
    ASSERT_FALSE(spans.empty());
    EXPECT_LE(spans.front().startTime, 0.01);
    for (std::size_t i = 1; i < spans.size(); ++i) {
        EXPECT_GE(spans[i].startTime, spans[i - 1].endTime) << i;
        EXPECT_LE(spans[i].startTime - spans[i - 1].endTime, 0.01 + 1e-12) << i;
    }
    EXPECT_GE(spans.back().endTime, duration - 0.01);
}

TEST(IntentClassifier, NoDurationGivesNoSpans) {
    for (const double duration : {0.0, -2.0}) {
        Take take(duration);
        take.key(1).press(2, 0.5, 0.5);
        EXPECT_TRUE(take.classify().empty());
    }
}

TEST(IntentClassifier, PointerMovesAndUIStatesAloneAreIdle) {
    Take take(12);
    take.input.pointerSamples = glide(0, 12, {0.1, 0.2}, {0.8, 0.9});
    take.samples = {uiSample(1, element("AXButton", "Kate")), uiSample(2, element("AXButton", "Konsole"))};
    const auto spans = take.classify();
    expectSpans(spans, {{Kind::idle, 0, 12}});
    EXPECT_EQ(spans[0].focusPosition, (NormalizedPoint{0.5, 0.5}));
    EXPECT_FLOAT_EQ(spans[0].confidence, 0.8f);
}

TEST(IntentClassifier, OneKeyIsABriefTypingSpanBetweenIdleOnes) {
    Take take(10);
    take.input.pointerSamples = {pointer(0.5, 0.3, 0.7)};
    take.key(2.0);
    const auto spans = take.classify();
    expectSpans(spans, {{Kind::idle, 0, 1.6}, {Kind::typing, 1.6, 2.0}, {Kind::idle, 2.0, 10}});
    EXPECT_EQ(spans[0].focusPosition, (NormalizedPoint{0.5, 0.5}));
    EXPECT_FLOAT_EQ(spans[1].confidence, 0.5f);
    EXPECT_EQ(spans[1].focusPosition, (NormalizedPoint{0.3, 0.7}));   // the pointer, without UI states
    EXPECT_EQ(spans[2].focusPosition, spans[1].focusPosition);
}

TEST(IntentClassifier, TypingSessionsAndTheirConfidence) {
    const struct {
        const char* name;
        std::vector<double> keys;
        std::vector<float> confidences;
    } cases[] = {
        {"one key", {2}, {0.5f}},
        {"two keys", {2, 3}, {0.7f}},
        {"three keys", {2, 3, 4}, {0.7f}},
        {"four keys a second apart", {2, 3, 4, 5}, {0.9f}},
        {"a gap of 1.6 s splits the session", {2, 3, 4.6, 5.6}, {0.7f, 0.7f}},
        {"a gap of exactly 1.5 s does not", {2, 3.5}, {0.7f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Take take(10);
        for (double t : c.keys) take.key(t);
        std::vector<float> confidences;
        for (const IntentSpan& span : take.classify())
            if (span.intent.kind == Kind::typing) confidences.push_back(span.confidence);
        EXPECT_EQ(confidences, c.confidences);
    }
}

TEST(IntentClassifier, ShortcutsAreNotTyping) {
    Take take(10);
    take.key(2, {Flags::command}).key(2.2, {Flags::control}).key(2.4, {Flags::option, Flags::shift});
    take.press(2.3, 0.5, 0.5);   // not excluded: no typing span surrounds it
    expectSpans(take.classify(), {{Kind::idle, 0, 2.15}, {Kind::clicking, 2.15, 2.65}, {Kind::idle, 2.65, 10}});

    Take shifted(10);
    shifted.key(2, {Flags::shift});
    expectSpans(shifted.classify(), {{Kind::idle, 0, 1.6}, {Kind::typing, 1.6, 2}, {Kind::idle, 2, 10}});
}

TEST(IntentClassifier, ClickGroups) {
    const struct {
        const char* name;
        double secondX;
        int64_t minClicks;
        std::vector<Expected> expected;
    } cases[] = {
        {"near clicks navigate", 0.5, 2, {{Kind::idle, 0, 1.85}, {Kind::navigating, 1.85, 3.5}, {Kind::idle, 3.5, 10}}},
        {"far clicks are single", 0.8,  2,
         {{Kind::idle, 0, 1.85}, {Kind::clicking, 1.85, 2.35}, {Kind::idle, 2.35, 2.85}, {Kind::clicking, 2.85, 3.35},
          {Kind::idle, 3.35, 10}}},
        {"three needed", 0.5, 3,
         {{Kind::idle, 0, 1.85}, {Kind::clicking, 1.85, 2.35}, {Kind::idle, 2.35, 2.85}, {Kind::clicking, 2.85, 3.35},
          {Kind::idle, 3.35, 10}}},
        {"a minimum of 1 acts as 2", 0.5, 1, {{Kind::idle, 0, 1.85}, {Kind::navigating, 1.85, 3.5}, {Kind::idle, 3.5, 10}}},
        {"a minimum of 0 acts as 2", 0.5, 0, {{Kind::idle, 0, 1.85}, {Kind::navigating, 1.85, 3.5}, {Kind::idle, 3.5, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Take take(10);
        take.settings.navigatingMinClicks = c.minClicks;
        take.press(2, 0.2, 0.2).press(3, c.secondX, 0.2);   // 0.3 or 0.6 apart
        const auto spans = take.classify();
        expectSpans(spans, c.expected);
        if (spans[1].intent.kind == Kind::navigating) {
            EXPECT_NEAR(spans[1].focusPosition.x, (0.2 + 2 * c.secondX) / 3, 1e-12);   // later clicks weigh more
            EXPECT_FLOAT_EQ(spans[1].confidence, 0.9f);
        }
    }
}

TEST(IntentClassifier, ClicksInsideTypingOrDragsAndOtherButtonsGiveNoSpan) {
    Take take(20);
    take.key(2).key(3);   // typing 1.6 … 3
    take.press(2.5, 0.5, 0.5);
    take.drag(6, 7, {0.3, 0.3}, DragEventData::DragType::move);   // dragging 5.75 … 7
    take.press(6, 0.3, 0.3);                                      // the press that began the drag
    take.press(10, 0.5, 0.5, ClickEventData::ClickType::rightDown);
    take.press(11, 0.5, 0.5, ClickEventData::ClickType::doubleClick);
    take.press(12, 0.5, 0.5, ClickEventData::ClickType::leftUp);
    const auto spans = take.classify();
    expectSpans(spans, {{Kind::idle, 0, 1.6}, {Kind::typing, 1.6, 3}, {Kind::idle, 3, 5.75}, {Kind::dragging, 5.75, 7},
                        {Kind::idle, 7, 20}});
    EXPECT_EQ(spans[3].intent, UserIntent::dragging(DragContext::move));
    EXPECT_EQ(spans[3].focusPosition, (NormalizedPoint{0.3, 0.3}));
    EXPECT_FLOAT_EQ(spans[3].confidence, 0.95f);
}

TEST(IntentClassifier, SpansRunPastTheEndUnclamped) {
    Take take(10);
    take.press(9.9, 0.5, 0.5);
    const auto spans = take.classify();
    expectSpans(spans, {{Kind::idle, 0, 9.75}, {Kind::clicking, 9.75, 10.25}});
}

TEST(IntentClassifier, ScrollRuns) {
    Take take(10);
    take.scroll(2, {0.2, 0.3}).scroll(2.5, {0.9, 0.9}).scroll(3.4, {0.9, 0.9});   // one run: gaps ≤ 1 s
    take.scroll(6, {0.7, 0.7});                                                   // a run of one
    take.scroll(0.1, {0.5, 0.5});   // ends before its anticipation: a point at 0
    const auto spans = take.classify();
    expectSpans(spans, {{Kind::scrolling, 0, 0}, {Kind::idle, 0, 1.75}, {Kind::scrolling, 1.75, 3.15},
                        {Kind::idle, 3.15, 5.75}, {Kind::scrolling, 5.75, 5.75}, {Kind::idle, 5.75, 10}});
    EXPECT_EQ(spans[2].focusPosition, (NormalizedPoint{0.2, 0.3}));
}

TEST(IntentClassifier, ApplicationSwitches) {
    Take take(10);
    auto sampleIn = [](double t, const char* app) {
        MousePositionData p = pointer(t, 0.4, 0.4);
        p.appBundleID = app;
        return p;
    };
    // Same application under two names, then two changes 0.2 s apart, then back to the second one.
    take.input.pointerSamples = {sampleIn(0.5, "org.kde.kate"), sampleIn(1.0, "Kate"), sampleIn(3.0, "org.kde.konsole"),
                                 sampleIn(3.2, "org.mozilla.firefox"), sampleIn(3.4, "firefox"), sampleIn(3.6, "")};
    take.press(8, 0.5, 0.5);   // a take without any action is idle throughout
    const auto spans = take.classify();
    expectSpans(spans, {{Kind::idle, 0, 2.25}, {Kind::switching, 2.25, 3.25}, {Kind::idle, 3.25, 7.85},
                        {Kind::clicking, 7.85, 8.35}, {Kind::idle, 8.35, 10}});
    EXPECT_FLOAT_EQ(spans[1].confidence, 0.85f);
    EXPECT_EQ(spans[1].focusPosition, (NormalizedPoint{0.4, 0.4}));
}

TEST(IntentClassifier, OverlapsAreTrimmedByStartTime) {
    const auto span = [](double start, double end, Kind kind) {
        return IntentSpan{start, end, UserIntent::of(kind), 0.9f, {0.5, 0.5}, std::nullopt, std::nullopt};
    };
    expectSpans(IntentClassifier::resolveOverlaps({span(0, 5, Kind::clicking), span(3, 8, Kind::scrolling)}),
                {{Kind::clicking, 0, 5}, {Kind::scrolling, 5, 8}});
    expectSpans(IntentClassifier::resolveOverlaps({span(0, 5, Kind::clicking), span(1, 4, Kind::scrolling)}),
                {{Kind::clicking, 0, 5}});

    // Typing and a click starting together: the typing span stays whole.
    Take take(10);
    take.key(2.25).key(2.5);   // typing 1.85 … 2.5
    take.press(2.0, 0.5, 0.5);  // clicking 1.85 … 2.35 is inside the typing span's reach: excluded anyway
    expectSpans(take.classify(), {{Kind::idle, 0, 1.85}, {Kind::typing, 1.85, 2.5}, {Kind::idle, 2.5, 10}});
    expectSpans(IntentClassifier::resolveOverlaps({span(1.85, 2.5, Kind::typing), span(1.85, 2.35, Kind::clicking),
                                                   span(1.85, 3.0, Kind::clicking)}),
                {{Kind::typing, 1.85, 2.5}, {Kind::clicking, 2.5, 3.0}});
}

TEST(IntentClassifier, GapsBetweenRelatedSpansAreClosedByStretching) {
    const struct {
        const char* name;
        double secondFocusX;
        std::vector<Expected> expected;
    } cases[] = {
        {"focus 0.1 apart: stretched", 0.4, {{Kind::idle, 0, 1.6}, {Kind::typing, 1.6, 3.4}, {Kind::typing, 3.4, 3.8},
                                             {Kind::idle, 3.8, 10}}},
        {"focus 0.3 apart: idle between", 0.6, {{Kind::idle, 0, 1.6}, {Kind::typing, 1.6, 2}, {Kind::idle, 2, 3.4},
                                                {Kind::typing, 3.4, 3.8}, {Kind::idle, 3.8, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Take take(10);
        take.input.pointerSamples = {pointer(0, 0.3, 0.5), pointer(3.0, c.secondFocusX, 0.5)};
        take.key(2.0).key(3.8);   // sessions 1.8 s apart: their spans leave a gap of 1.4 s
        const auto spans = take.classify();
        expectSpans(spans, c.expected);
        if (c.expected.size() == 5) {
            EXPECT_EQ(spans[2].focusPosition, (NormalizedPoint{0.3, 0.5}));
        }
    }

    const auto span = [](double start, double end, UserIntent intent) {
        return IntentSpan{start, end, intent, 0.9f, {0.5, 0.5}, std::nullopt, std::nullopt};
    };
    const IntentClassificationSettings settings;
    const UserIntent typing = UserIntent::typing(TypingContext::codeEditor);
    const struct {
        const char* name;
        std::vector<IntentSpan> spans;
        std::vector<Expected> expected;
    } families[] = {
        {"typing never joins clicking",
         {span(0, 1, typing), span(2, 3, UserIntent::of(Kind::clicking))},
         {{Kind::typing, 0, 1}, {Kind::idle, 1, 2}, {Kind::clicking, 2, 3}}},
        {"clicking joins navigating",
         {span(0, 1, UserIntent::of(Kind::clicking)), span(2, 3, UserIntent::of(Kind::navigating))},
         {{Kind::clicking, 0, 2}, {Kind::navigating, 2, 3}}},
        {"drags of any kind join",
         {span(0, 1, UserIntent::dragging(DragContext::move)), span(2, 3, UserIntent::dragging(DragContext::resize))},
         {{Kind::dragging, 0, 2}, {Kind::dragging, 2, 3}}},
        {"typing in another context does not",
         {span(0, 1, typing), span(2, 3, UserIntent::typing(TypingContext::terminal))},
         {{Kind::typing, 0, 1}, {Kind::idle, 1, 2}, {Kind::typing, 2, 3}}},
        {"a switch is always followed by idle",
         {span(0, 1, UserIntent::of(Kind::switching)), span(2, 3, UserIntent::of(Kind::switching))},
         {{Kind::switching, 0, 1}, {Kind::idle, 1, 2}, {Kind::switching, 2, 3}}},
        {"gaps up to 0.01 s stay open",   // binary fractions, so the gaps are exact
         {span(0.0078125, 1, typing), span(1.0078125, 2.9921875, typing)},
         {{Kind::typing, 0.0078125, 1}, {Kind::typing, 1.0078125, 2.9921875}}},
        {"a gap over the threshold gets idle",
         {span(0, 1, typing), span(2.6, 3, typing)},
         {{Kind::typing, 0, 1}, {Kind::idle, 1, 2.6}, {Kind::typing, 2.6, 3}}},
    };
    for (const auto& c : families) {
        SCOPED_TRACE(c.name);
        expectSpans(IntentClassifier::fillGaps(c.spans, 3, settings), c.expected);
    }
}

TEST(IntentClassifier, TypingContextFromRoleAndApplication) {
    const struct {
        const char* role;
        std::optional<std::string> appName;     // the element's application name
        std::optional<std::string> bundle;      // identifier of a pointer sample near the typing
        std::optional<std::string> subrole;
        TypingContext expected;
    } cases[] = {
        {"AXTextField", "Terminal", std::nullopt, std::nullopt, TypingContext::textField},   // role first
        {"AXSearchField", "Code", std::nullopt, std::nullopt, TypingContext::textField},
        {"AXTextArea", "gnome-terminal-server", std::nullopt, std::nullopt, TypingContext::terminal},
        {"AXTextArea", std::nullopt, "org.kde.konsole", std::nullopt, TypingContext::terminal},
        {"AXTerminal", std::nullopt, "kitty", std::nullopt, TypingContext::terminal},
        {"AXTextArea", "Alacritty", std::nullopt, std::nullopt, TypingContext::terminal},
        {"AXTextArea", std::nullopt, "code-oss", std::nullopt, TypingContext::codeEditor},
        {"AXGroup", std::nullopt, "com.visualstudio.code", std::nullopt, TypingContext::codeEditor},
        {"AXTextArea", "gedit", std::nullopt, std::nullopt, TypingContext::codeEditor},
        {"AXTextArea", std::nullopt, "org.gnome.texteditor", std::nullopt, TypingContext::codeEditor},
        {"AXTextArea", std::nullopt, "org.kde.kate", std::nullopt, TypingContext::codeEditor},
        {"AXTextArea", std::nullopt, "libreoffice-writer", std::nullopt, TypingContext::richTextEditor},
        {"AXTextArea", "Pages", std::nullopt, std::nullopt, TypingContext::richTextEditor},
        {"AXTextArea", "Mystery", std::nullopt, "AXRichTextView", TypingContext::richTextEditor},
        {"AXTextArea", "Mystery", std::nullopt, std::nullopt, TypingContext::codeEditor},
        {"AXGroup", "Mystery", std::nullopt, std::nullopt, TypingContext::textField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.appName.value_or("-") + " " + c.bundle.value_or("-"));
        Take take(10);
        MousePositionData near = pointer(1.8, 0.5, 0.5);
        near.appBundleID = c.bundle;
        take.input.pointerSamples = {near};
        UIElementInfo info = element(c.role, c.appName);
        info.subrole = c.subrole;
        take.samples = {uiSample(2.0, info)};
        take.key(2.0).key(2.2);
        const auto spans = take.classify();
        const auto typing = std::find_if(spans.begin(), spans.end(), [](const IntentSpan& s) { return s.intent.kind == Kind::typing; });
        ASSERT_NE(typing, spans.end());
        EXPECT_EQ(typing->intent, UserIntent::typing(c.expected));
        EXPECT_EQ(typing->focusElement, info);
    }
}

TEST(IntentClassifier, TypingFocus) {
    const Rect caretInside{{0.2, 0.3}, {0.02, 0.04}};
    const Rect caretOutside{{1.09, 0.3}, {0.02, 0.04}};
    const struct {
        const char* name;
        std::vector<UIStateSample> samples;
        NormalizedPoint expected;
    } cases[] = {
        {"the caret's centre", {uiSample(2.0, element("AXTextArea"), {0.7, 0.7}, caretInside)}, {0.21, 0.32}},
        {"a caret beyond 1.1: the sample's cursor", {uiSample(2.0, element("AXTextArea"), {0.7, 0.7}, caretOutside)},
         {0.7, 0.7}},
        {"the nearest sample wins, the earlier on a tie",
         {uiSample(1.0, std::nullopt, {0.1, 0.1}), uiSample(3.0, std::nullopt, {0.9, 0.9})}, {0.1, 0.1}},
        {"a cursor outside the frame: the last pointer move", {uiSample(2.0, std::nullopt, {1.5, 0.5})}, {0.6, 0.4}},
        {"no samples: the last pointer move", {}, {0.6, 0.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Take take(10);
        take.input.pointerSamples = {pointer(0.5, 0.6, 0.4), pointer(2.5, 0.9, 0.1)};
        take.samples = c.samples;
        take.key(2.0);
        const auto spans = take.classify();
        ASSERT_EQ(spans.size(), 3u);
        EXPECT_NEAR(spans[1].focusPosition.x, c.expected.x, 1e-12);
        EXPECT_NEAR(spans[1].focusPosition.y, c.expected.y, 1e-12);
    }
    Take noPointer(10);
    noPointer.key(2.0);
    EXPECT_EQ(noPointer.classify()[1].focusPosition, (NormalizedPoint{0.5, 0.5}));
}

TEST(IntentClassifier, AChangeOfTheInterfaceAfterAClick) {
    using Change = UIStateSample::ContextChange;
    const Rect small{{0, 0}, {10, 10}};
    const Rect large{{0, 0}, {40, 40}};
    // Samples after the click come at 2.7 s, so that a switch of application there starts its span after
    // the click's.
    const struct {
        const char* name;
        std::vector<UIStateSample> samples;
        std::optional<Change::Kind> expected;
    } cases[] = {
        {"the element grew", {uiSample(1.5, element("AXButton", "Kate", small)), uiSample(2.7, element("AXGroup", "Kate", large))},
         Change::Kind::expansion},
        {"it shrank", {uiSample(1.5, element("AXGroup", "Kate", large)), uiSample(2.7, element("AXButton", "Kate", small))},
         Change::Kind::contraction},
        {"a dialog opened", {uiSample(1.5, element("AXButton", "Kate", small)), uiSample(2.7, element("AXDialog", "Kate", small))},
         Change::Kind::modalOpened},
        {"another application", {uiSample(1.5, element("AXButton", "Kate", small)), uiSample(2.7, element("AXGroup", "Konsole", large))},
         std::nullopt},
        {"after the window", {uiSample(1.5, element("AXButton", "Kate", small)), uiSample(2.9, element("AXGroup", "Kate", large))},
         std::nullopt},
        {"nothing before", {uiSample(2.7, element("AXGroup", "Kate", large))}, std::nullopt},
        {"no change", {uiSample(1.5, element("AXButton", "Kate", small)), uiSample(2.7, element("AXButton", "Kate", small))},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Take take(10);
        take.samples = c.samples;
        take.press(2.0, 0.5, 0.5);
        const auto spans = take.classify();
        const auto clicking = std::find_if(spans.begin(), spans.end(), [](const IntentSpan& s) { return s.intent.kind == Kind::clicking; });
        ASSERT_NE(clicking, spans.end());
        ASSERT_EQ(clicking->contextChange.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(clicking->contextChange->kind, *c.expected);
        }
        for (const IntentSpan& span : spans) {
            if (span.intent.kind != Kind::clicking) {
                EXPECT_FALSE(span.contextChange.has_value());
            }
        }
    }
}

TEST(IntentClassifier, ABusyTakeIsCoveredWithoutOverlaps) {
    Take take(60);
    take.input.pointerSamples = glide(0, 60, {0.1, 0.1}, {0.9, 0.9}, 0.05);
    for (int i = 0; i < 40; ++i) take.key(1 + i * 0.7 + (i % 5) * 0.9);
    for (int i = 0; i < 30; ++i) take.press(0.3 + i * 1.9, (i % 7) / 7.0, (i % 3) / 3.0);
    take.drag(20, 21.5, {0.4, 0.4}, DragEventData::DragType::selection);
    take.scroll(40, {0.2, 0.2}).scroll(40.5, {0.2, 0.2});
    expectCoverage(take.classify(), 60);
}

}  // namespace
}  // namespace vorlane
