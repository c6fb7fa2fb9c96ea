#include "ViewModels/Inspector/InspectorPage.h"
#include "ViewModels/Inspector/InspectorValues.h"
#include "ViewModels/InspectorFixtures.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <map>

namespace vorlane {
namespace {

using E = InspectorPageElement;
using testsupport::inspectorId;

SegmentSelection inspectorSelection(std::initializer_list<TrackType> types) {
    SegmentSelection selection;
    uint8_t n = 1;
    for (TrackType type : types) selection.segments.insert({inspectorId(n++), type});
    return selection;
}

std::string pageText(const std::vector<E>& page) {
    static const std::map<E, std::string> names{
        {E::header, "header"},           {E::zoomMode, "mode"},          {E::selectedSegment, "editor"},
        {E::multipleSelection, "several"}, {E::divider, "divider"},     {E::projectSettings, "settings"},
        {E::zoomGuidance, "zoomGuide"},  {E::captionsControls, "captions"}, {E::privacyGuidance, "privacyGuide"}};
    std::string text;
    for (E element : page) text += (text.empty() ? "" : " ") + names.at(element);
    return text;
}

TEST(InspectorPage, ComposesEachTabForNoneOneAndSeveralSelected) {
    using T = InspectorTab;
    const SegmentSelection none, several = inspectorSelection({TrackType::cursor, TrackType::mask});
    const struct {
        T tab;
        SegmentSelection selection;
        const char* page;
    } cases[] = {
        {T::appearance, none, "header settings"},
        {T::appearance, inspectorSelection({TrackType::transform}), "header settings"},
        {T::appearance, several, "header several settings"},
        {T::zoom, none, "header mode divider zoomGuide"},
        {T::zoom, inspectorSelection({TrackType::transform}), "header mode divider editor"},
        {T::zoom, inspectorSelection({TrackType::cursor}), "header mode divider zoomGuide"},
        {T::zoom, several, "header mode divider several zoomGuide"},
        {T::cursor, none, "header settings"},
        {T::cursor, inspectorSelection({TrackType::cursor}), "header editor divider settings"},
        {T::cursor, inspectorSelection({TrackType::keystroke}), "header editor divider settings"},
        {T::cursor, several, "header several settings"},
        {T::camera, inspectorSelection({TrackType::audio}), "header settings"},
        {T::camera, several, "header several settings"},
        {T::audio, inspectorSelection({TrackType::audio}), "header editor divider settings"},
        {T::audio, inspectorSelection({TrackType::cuts}), "header editor divider settings"},
        {T::audio, several, "header several settings"},
        {T::captions, none, "header captions"},
        {T::captions, inspectorSelection({TrackType::captions}), "header editor divider captions"},
        {T::captions, several, "header several captions"},
        {T::privacy, none, "header privacyGuide"},
        {T::privacy, inspectorSelection({TrackType::mask}), "header editor divider"},
        {T::privacy, inspectorSelection({TrackType::highlight}), "header editor divider"},
        {T::privacy, inspectorSelection({TrackType::transform}), "header privacyGuide"},
        {T::privacy, several, "header several privacyGuide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.tab)) + " with " + std::to_string(c.selection.segments.size()));
        EXPECT_EQ(pageText(inspectorPage({c.tab, &c.selection, true, true})), c.page);
    }
}

TEST(InspectorPage, LeavesOutWhatHasNoCallbackOrController) {
    const SegmentSelection none;
    EXPECT_EQ(pageText(inspectorPage({InspectorTab::zoom, &none, false, true})), "header zoomGuide");
    EXPECT_EQ(pageText(inspectorPage({InspectorTab::captions, &none, true, false})), "header");
}

TEST(InspectorTabFollowerTest, SwitchesOnlyWhenTheSelectionChangesToExactlyOneSegment) {
    const SegmentSelection cut = SegmentSelection::just(inspectorId(1), TrackType::cuts);
    const SegmentSelection keystroke = SegmentSelection::just(inspectorId(2), TrackType::keystroke);
    const SegmentSelection two = inspectorSelection({TrackType::cursor, TrackType::mask});
    const SegmentSelection mask = SegmentSelection::just(inspectorId(2), TrackType::mask);

    InspectorTabFollower follower(cut);   // the selection the panel starts with does not switch
    EXPECT_EQ(follower.selectionChanged(cut), std::nullopt);
    EXPECT_EQ(follower.selectionChanged(keystroke), InspectorTab::cursor);
    EXPECT_EQ(follower.selectionChanged(keystroke), std::nullopt) << "an equal selection is no change";
    EXPECT_EQ(follower.selectionChanged(cut), InspectorTab::audio);
    EXPECT_EQ(follower.selectionChanged(two), std::nullopt) << "two segments keep the tab";
    EXPECT_EQ(follower.selectionChanged(mask), InspectorTab::privacy) << "two to one switches";
    EXPECT_EQ(follower.selectionChanged(SegmentSelection{}), std::nullopt) << "clearing keeps the tab";
}

TEST(InspectorTabTexts, RawValuesRoundTripAndOtherStringsGiveNothing) {
    for (InspectorTab tab : kAllInspectorTabs) EXPECT_EQ(inspectorTabFromRawValue(rawValue(tab)), tab);
    EXPECT_EQ(inspectorTabFromRawValue("Zoom"), std::nullopt);
    EXPECT_STREQ(shortTitle(InspectorTab::captions), "Text");
    EXPECT_STREQ(shortTitle(InspectorTab::privacy), "Mask");
}

// ---- values -----------------------------------------------------------------------------------------

TEST(InspectorValuesTest, TypedTimesAreClampedToTheVideoAndKeepTheEndAfterTheStart) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        TimeEdge edge;
        double typed, other, duration;
        std::optional<double> stored;
    } cases[] = {
        {TimeEdge::start, 1.5, 4, 20, 1.5},
        {TimeEdge::start, -0.2, 4, 20, 0.0},        // a negative start is stored as 0
        {TimeEdge::start, 4, 4, 20, std::nullopt},  // start at the end
        {TimeEdge::start, 5, 4, 20, std::nullopt},
        {TimeEdge::end, 3, 4, 20, std::nullopt},    // end before the start
        {TimeEdge::end, 25, 4, 20, 20.0},           // past the video
        {TimeEdge::end, 25, 20, 20, std::nullopt},  // clamped onto the start
        {TimeEdge::end, nan, 4, 20, std::nullopt},
        {TimeEdge::end, 25, 4, 0, 25.0},            // no known duration: no upper limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.typed) + " against " + std::to_string(c.other));
        EXPECT_EQ(acceptedSegmentTime(c.edge, c.typed, c.other, c.duration), c.stored);
    }
}

TEST(InspectorValuesTest, NumbersFollowTheLocaleAndRefuseWhatIsNotAFiniteNumber) {
    const QLocale english(QLocale::English, QLocale::UnitedStates), german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(formatFixed(english, 12.5, 2), "12.50");
    EXPECT_EQ(formatFixed(german, 12.5, 2), "12,50");
    EXPECT_EQ(parseFinite(german, " 12,5 "), 12.5);
    EXPECT_EQ(parseFinite(english, "abc"), std::nullopt);
    EXPECT_EQ(parseFinite(english, "nan"), std::nullopt);
    EXPECT_EQ(parseFinite(english, "inf"), std::nullopt);
    EXPECT_EQ(parseFinite(english, "1e999"), std::nullopt);
}

TEST(InspectorValuesTest, PercentagesTruncateAndOddVolumesShowClamped) {
    EXPECT_EQ(zoomPercentText(1.999), "199%");
    EXPECT_EQ(zoomPercentText(1), "100%");
    EXPECT_EQ(zoomPercentText(5), "500%");
    EXPECT_EQ(volumePercentText(0.755f), "75%");
    EXPECT_EQ(volumePercentText(1.0f), "100%");
    EXPECT_EQ(volumePercentText(std::numeric_limits<float>::infinity()), "100%");
    EXPECT_EQ(volumePercentText(-std::numeric_limits<float>::infinity()), "0%");
    EXPECT_EQ(volumePercentText(std::numeric_limits<float>::quiet_NaN()), "0%");
    EXPECT_EQ(volumePercentText(1e30f), "100%");
}

TEST(InspectorValuesTest, CutSummaryStrengthAndBoxRules) {
    EXPECT_EQ(cutSummaryText(12.34 - 10.0), "2.3 s removed from the video");
    EXPECT_EQ(cutReasonText(CutReason::pause), "Long pause");
    EXPECT_EQ(cutReasonText(CutReason::manual), "Your cut");
    EXPECT_EQ(strengthFromPercent(150), 1.0);
    EXPECT_EQ(strengthFromPercent(-5), 0.0);
    EXPECT_EQ(strengthFromPercent(70), 0.7);
    EXPECT_EQ(strengthFromPercent(std::nan("")), std::nullopt);
    EXPECT_FALSE(canRemoveRegionBox(0, 1));
    EXPECT_FALSE(canRemoveRegionBox(std::nullopt, 3));
    EXPECT_TRUE(canRemoveRegionBox(1, 3));
    EXPECT_EQ(regionStyles(TrackType::highlight), (std::vector{RegionStyle::dim, RegionStyle::blurOutside}));
    EXPECT_EQ(regionStyles(TrackType::mask), (std::vector{RegionStyle::blend, RegionStyle::blur, RegionStyle::pixelate}));
}

TEST(InspectorValuesTest, CopyValuesSkipContinuousSegmentsAndStopAtTheEnds) {
    using namespace testsupport::inspector;
    const Timeline timeline = testsupport::inspectorTimeline();
    const CameraTrack* track = timeline.cameraTrack();
    EXPECT_EQ(transformFromPrevious(track, zoomB), (TransformValue{2.0, {0.25, 0.35}})) << "A's end";
    EXPECT_EQ(transformFromNext(track, zoomB), (TransformValue{2.5, {0.7, 0.8}})) << "C's start";
    EXPECT_EQ(transformFromPrevious(track, zoomA), std::nullopt);
    EXPECT_EQ(transformFromNext(track, zoomC), std::nullopt);
    EXPECT_EQ(transformFromNext(nullptr, zoomA), std::nullopt);
}

}  // namespace
}  // namespace vorlane
