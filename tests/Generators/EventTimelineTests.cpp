#include "Generators/SmartGeneration/Types/EventTimeline.h"

#include "GeneratorFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;

// A short name per event kind, in the order the timeline lists kinds.
std::string kindName(const UnifiedEvent& event) {
    static const char* const names[] = {"click", "keyDown", "keyUp", "dragStart", "dragEnd", "scroll", "uiState", "move"};
    return names[event.kind.index()];
}

std::vector<std::string> kinds(std::span<const UnifiedEvent> events) {
    std::vector<std::string> out;
    for (const UnifiedEvent& event : events) out.push_back(kindName(event));
    return out;
}

TEST(EventTimeline, AnEmptySourceKeepsItsDuration) {
    RecordedInput input;
    input.durationSeconds = 42;
    const EventTimeline timeline = EventTimeline::build(input, {});
    EXPECT_TRUE(timeline.events().empty());
    EXPECT_EQ(timeline.duration(), 42);
    EXPECT_TRUE(timeline.events(0, 100).empty());
    EXPECT_FALSE(timeline.lastMousePosition(10).has_value());
}

TEST(EventTimeline, PointerSamplesAreThinnedToOnePerTenthOfASecond) {
    RecordedInput input;
    input.pointerSamples = {pointer(0, 0.1, 0.1), pointer(0.06, 0.2, 0.2), pointer(0.12, 0.3, 0.3),
                            pointer(0.18, 0.4, 0.4)};
    input.pointerSamples[2].appBundleID = "org.kde.kate";
    const EventTimeline timeline = EventTimeline::build(input, {});
    ASSERT_EQ(timeline.events().size(), 2u);
    EXPECT_EQ(timeline.events()[0].time, 0);
    EXPECT_EQ(timeline.events()[1].time, 0.12);
    EXPECT_EQ(timeline.events()[1].position, (NormalizedPoint{0.3, 0.3}));
    EXPECT_EQ(timeline.events()[1].metadata.appBundleID, "org.kde.kate");
}

TEST(EventTimeline, KeysAndUIStatesTakeTheLatestPointerSampleAtOrBeforeThem) {
    RecordedInput input;
    input.pointerSamples = {pointer(1.0, 0.1, 0.1), pointer(1.05, 0.2, 0.2), pointer(2.0, 0.3, 0.3)};
    input.keyEvents = {keyDown(0.5, 0), keyDown(1.05, 1), keyUp(1.5, 1), keyDown(9, 2)};
    const UIStateSample early = uiSample(0.2, std::nullopt, {0.9, 0.9});
    const UIStateSample late = uiSample(1.9, std::nullopt, {0.9, 0.9});
    const EventTimeline timeline = EventTimeline::build(input, {early, late});

    const struct {
        double time;
        const char* kind;
        NormalizedPoint expected;
    } cases[] = {
        {0.2, "uiState", {0.5, 0.5}},   // older than every pointer sample; its own cursor is not used
        {0.5, "keyDown", {0.5, 0.5}},   // before the first pointer sample
        {1.05, "keyDown", {0.2, 0.2}},  // at a sample that thinning dropped: the full list is searched
        {1.5, "keyUp", {0.2, 0.2}},
        {1.9, "uiState", {0.2, 0.2}},
        {9, "keyDown", {0.3, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const auto hits = timeline.events(c.time, c.time);
        const auto it = std::find_if(hits.begin(), hits.end(), [&](const UnifiedEvent& e) { return kindName(e) == c.kind; });
        ASSERT_NE(it, hits.end());
        EXPECT_EQ(it->position, c.expected);
    }
}

TEST(EventTimeline, EventsOfEqualTimeKeepTheOrderOfTheirKinds) {
    RecordedInput input;
    input.pointerSamples = {pointer(1, 0.5, 0.5)};
    input.clickEvents = {click(1, 0.5, 0.5, ClickEventData::ClickType::rightDown),
                         click(1, 0.5, 0.5, ClickEventData::ClickType::doubleClick)};
    input.keyEvents = {keyDown(1, 3)};
    input.drags = {DragEventData{1, 1, {0.1, 0.1}, {0.2, 0.2}, DragEventData::DragType::move}};
    const EventTimeline timeline = EventTimeline::build(input, {uiSample(1)});
    EXPECT_THAT(kinds(timeline.events()),
                ::testing::ElementsAre("move", "click", "click", "keyDown", "dragStart", "dragEnd", "uiState"));
    EXPECT_EQ(timeline.events()[4].position, (NormalizedPoint{0.1, 0.1}));
    EXPECT_EQ(timeline.events()[5].position, (NormalizedPoint{0.2, 0.2}));
}

TEST(EventTimeline, RangeQueriesAreClosedAndAcceptEitherOrder) {
    RecordedInput input;
    for (double t : {1.0, 2.0, 3.0, 5.0, 6.0}) input.clickEvents.push_back(click(t, 0.5, 0.5));
    const EventTimeline timeline = EventTimeline::build(input, {});
    const auto forwards = timeline.events(2, 5);
    const auto backwards = timeline.events(5, 2);
    ASSERT_EQ(forwards.size(), 3u);
    EXPECT_EQ(forwards.front().time, 2.0);
    EXPECT_EQ(forwards.back().time, 5.0);
    EXPECT_TRUE(std::equal(forwards.begin(), forwards.end(), backwards.begin(), backwards.end()));
    EXPECT_TRUE(timeline.events(3.5, 4.5).empty());
}

TEST(EventTimeline, LastMousePositionLooksOnlyAtPointerMoves) {
    RecordedInput input;
    input.pointerSamples = {pointer(1, 0.1, 0.1), pointer(2, 0.2, 0.2)};
    input.clickEvents = {click(2.5, 0.9, 0.9)};
    const EventTimeline timeline = EventTimeline::build(input, {});
    EXPECT_FALSE(timeline.lastMousePosition(0.99).has_value());
    EXPECT_EQ(timeline.lastMousePosition(1), (NormalizedPoint{0.1, 0.1}));
    EXPECT_EQ(timeline.lastMousePosition(1.99), (NormalizedPoint{0.1, 0.1}));
    EXPECT_EQ(timeline.lastMousePosition(3), (NormalizedPoint{0.2, 0.2}));
}

TEST(EventTimeline, UIStatesCarryTheirApplicationNameNormalised) {
    const struct {
        std::optional<std::string> name;
        std::optional<std::string> expected;
    } cases[] = {
        {"  Text Pad\n", "text pad"},
        {" \t\n", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        const Rect caret{{0.4, 0.4}, {0.01, 0.02}};
        const EventTimeline timeline =
            EventTimeline::build(RecordedInput{}, {uiSample(1, element("AXTextArea", c.name), {0.5, 0.5}, caret)});
        ASSERT_EQ(timeline.events().size(), 1u);
        const EventMetadata& metadata = timeline.events()[0].metadata;
        EXPECT_EQ(metadata.appBundleID, c.expected);
        EXPECT_EQ(metadata.caretBounds, caret);
        ASSERT_TRUE(metadata.elementInfo.has_value());
        EXPECT_EQ(metadata.elementInfo->applicationName, c.name);
    }
    EXPECT_FALSE(EventTimeline::build(RecordedInput{}, {uiSample(1)}).events()[0].metadata.appBundleID.has_value());
}

// Key events and UI states are placed by halving the sorted pointer samples; this must give the sample
// a search from the end of the list finds, equal times included.
TEST(EventTimeline, HalvingPlacesEventsLikeASearchFromTheEnd) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> tick(0, 400);
    std::uniform_real_distribution<double> coordinate(0, 1);
    for (int round = 0; round < 200; ++round) {
        RecordedInput input;
        const int sampleCount = round % 7 == 0 ? 0 : tick(random) % 60 + 1;
        std::vector<double> times;
        for (int i = 0; i < sampleCount; ++i) times.push_back(tick(random) * 0.01);   // many equal times
        std::sort(times.begin(), times.end());
        for (double t : times) input.pointerSamples.push_back(pointer(t, coordinate(random), coordinate(random)));
        // A list out of order (which no source should deliver) must still give the answer of the scan.
        if (round % 5 == 1 && input.pointerSamples.size() > 2)
            std::swap(input.pointerSamples.front(), input.pointerSamples.back());
        std::vector<UIStateSample> samples;
        for (int i = 0; i < 20; ++i) {
            const double t = (tick(random) - 20) * 0.01;   // some before every pointer sample
            input.keyEvents.push_back(keyDown(t, 0));
            samples.push_back(uiSample(t + 0.005));
        }

        const auto backwardScan = [&](double time) {
            for (auto it = input.pointerSamples.rbegin(); it != input.pointerSamples.rend(); ++it)
                if (it->time <= time) return it->position;
            return NormalizedPoint{0.5, 0.5};
        };
        const EventTimeline timeline = EventTimeline::build(input, samples);
        for (const UnifiedEvent& event : timeline.events()) {
            if (event.isMouseMove()) continue;
            ASSERT_EQ(event.position, backwardScan(event.time)) << "round " << round << " at " << event.time;
        }
    }
}

}  // namespace
}  // namespace vorlane
