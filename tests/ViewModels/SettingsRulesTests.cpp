#include "ViewModels/Inspector/PresetPickerModel.h"
#include "ViewModels/Inspector/SettingsRules.h"

#include "Core/Json.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace vorlane {
namespace settings_inspector_tests {

using testing::ElementsAre;

TEST(SettingsRules, NamesTheBackgroundAfterItsSwatchWhateverTheOpacity) {
    const GradientStyle sameAsOcean{{*RgbaColor::fromHex("#667eea"), *RgbaColor::fromHex("#00d2d3")}, {0, 0}, {1, 1}};
    const GradientStyle otherPoints{sameAsOcean.colors, {0, 0}, {1, 0}};
    const struct {
        BackgroundStyle style;
        const char* name;
    } cases[] = {
        {BackgroundStyle::solid({0, 0, 0, 0.5}), "Black"},
        {BackgroundStyle::solid({0x1a / 255.0, 0x1a / 255.0, 0x2e / 255.0, 1}), "Deep navy"},
        {BackgroundStyle::solid({0.2, 0.4, 0.6, 1}), "Custom color"},
        {BackgroundStyle::gradient(sameAsOcean), "Ocean gradient"},
        {BackgroundStyle::gradient(GradientStyle::defaultGradient()), "Violet gradient"},
        {BackgroundStyle::gradient(otherPoints), "Custom gradient"},
        {BackgroundStyle::image("https://example.com/backdrop.png"), "Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backgroundName(c.style), c.name);
    }
    // The half-transparent black selects the Black swatch and no other; an image selects none.
    EXPECT_TRUE(isSolidSwatchSelected(BackgroundStyle::solid({0, 0, 0, 0.5}), 0));
    EXPECT_FALSE(isSolidSwatchSelected(BackgroundStyle::solid({0, 0, 0, 0.5}), 1));
    EXPECT_TRUE(isGradientSwatchSelected(BackgroundStyle::gradient(sameAsOcean), 2));
    EXPECT_FALSE(isGradientSwatchSelected(BackgroundStyle::gradient(sameAsOcean), 0));
    EXPECT_EQ(gradientName(5), "Gradient 6");
}

TEST(SettingsRules, WarnsOnlyWhenTheRecordingIsDrawnWiderThanRecorded) {
    const Size source{1280, 720};
    RenderSettings settings;
    settings.canvasAspect = CanvasAspect::landscape;
    settings.padding = 0;
    settings.canvasContentMode = CanvasContentMode::fit;
    settings.outputResolution = OutputResolution::fhd1080();
    EXPECT_TRUE(enlargesRecording(settings, source));
    EXPECT_EQ(outputSizeText(settings, source), "1920 × 1080 pixels");
    settings.outputResolution = OutputResolution::hd720();
    EXPECT_FALSE(enlargesRecording(settings, source));   // equal widths

    // Vertical 1080 × 1920: fitted into the whole frame it is smaller than recorded; in the screen's
    // half of a split with Fill it is drawn larger.
    settings.setCanvasFormat(CanvasAspect::portrait);
    settings.webcam.isEnabled = true;
    settings.webcam.screenContentMode = CanvasContentMode::fill;
    EXPECT_FALSE(enlargesRecording(settings, source));
    settings.webcam.layout = WebcamLayout::splitTopBottom;
    EXPECT_TRUE(enlargesRecording(settings, source));

    EXPECT_EQ(outputSizeText(settings, {0, 720}), std::nullopt);
    EXPECT_FALSE(enlargesRecording(settings, {0, 720}));
}

TEST(SettingsRules, PercentBindingsAndTheSplitSetter) {
    EXPECT_EQ(shadowOpacityPercent(0.125f), 13);
    EXPECT_FLOAT_EQ(shadowOpacityFromPercent(35), 0.35f);
    EXPECT_EQ(volumePercent(0.85f), static_cast<double>(0.85f * 100.0f));
    EXPECT_EQ(std::lround(volumePercent(0.85f)), 85);
    EXPECT_FLOAT_EQ(volumeFromPercent(35), 0.35f);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double in, out;
    } splits[] = {{0.51, 0.5}, {0.49, 0.5}, {0.53, 0.53}, {nan, 0.5}, {0.1, 0.3}, {0.9, 0.7},
                  {std::numeric_limits<double>::infinity(), 0.5}};
    for (const auto& c : splits) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(splitRatioFromSlider(c.in), c.out);
    }
    EXPECT_EQ(splitPercentText(0.3), "30%");
    EXPECT_EQ(splitPercentText(0.705), "71%");

    EXPECT_EQ(clampedToControl(500, 0, 100), 100);
    EXPECT_EQ(clampedToControl(-20, 0, 100), 0);
    EXPECT_EQ(clampedToControl(nan, 0, 100), std::nullopt);
}

TEST(SettingsRules, CanvasPickersListSourceAndCustomOnlyWhileCurrent) {
    EXPECT_THAT(canvasAspectItems(CanvasAspect::square),
                ElementsAre(CanvasAspect::landscape, CanvasAspect::square, CanvasAspect::portrait));
    EXPECT_EQ(canvasAspectItems(CanvasAspect::source).front(), CanvasAspect::source);
    EXPECT_EQ(canvasAspectTitle(CanvasAspect::portrait), "Portrait");
    EXPECT_EQ(outputResolutionItems(OutputResolution::hd720()).size(), 5u);
    const auto custom = outputResolutionItems(OutputResolution::custom(1000, 800));
    ASSERT_EQ(custom.size(), 6u);
    EXPECT_EQ(custom.back(), OutputResolution::custom(1000, 800));
}

TEST(SettingsRules, CursorWritesTouchOnlyTheFirstCursorTrack) {
    SpringCursorConfig spring{0.7, 0.06, false, 3.0, 0.5};
    Timeline held({AnySegmentTrack::cursor(CursorTrackV2::make(Uuid::random(), "A", true, true, spring, 2.5, {})),
                   AnySegmentTrack::cursor(CursorTrackV2::make(Uuid::random(), "B", true, true, spring, 2.5, {}))},
                  10);
    int writes = 0;
    TimelineBinding binding{[&] { return held; }, [&](Timeline t) {
                                ++writes;
                                held = std::move(t);
                            }};
    ASSERT_TRUE(writeFirstCursorTrack(binding, [](CursorTrackV2& track) { track.springConfig.response = 0.18; }));
    EXPECT_EQ(writes, 1);
    const SpringCursorConfig first = held.track(0).cursor()->springConfig;
    EXPECT_EQ(first, (SpringCursorConfig{0.7, 0.18, false, 3.0, 0.5}));
    EXPECT_EQ(held.track(1).cursor()->springConfig, spring);
    EXPECT_EQ(smoothingIntensityLabel(0.18), "180ms");
    EXPECT_EQ(smoothingIntensityLabel(0.125), "125ms");

    Timeline none({}, 10);
    TimelineBinding empty{[&] { return none; }, [&](Timeline) { ++writes; }};
    EXPECT_FALSE(writeFirstCursorTrack(empty, [](CursorTrackV2& track) { track.scale = 1; }));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(cursorSettingsValues(none), CursorSettingsValues{});
}

TEST(SettingsRules, AudioRowsFollowTheRecordedMedia) {
    using R = AudioSectionRows;
    EXPECT_EQ(audioSectionRows(false, false, true), (R{false, false, false, false, false, true}));
    EXPECT_EQ(audioSectionRows(true, false, false), (R{true, true, false, false, false, false}));
    EXPECT_EQ(audioSectionRows(true, false, true), (R{true, true, false, false, true, false}));
    EXPECT_EQ(audioSectionRows(false, true, true), (R{true, false, false, true, false, false}));
    EXPECT_EQ(audioSectionRows(true, true, false), (R{true, true, true, true, false, false}));
}

// ---- the presets picker's model on a real store ------------------------------------------------------

struct PresetPickerModelTest : testing::Test {
    TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "Vorlane" / "render_presets.json";
    PresetManager store{file};
    RenderSettings current;
    int changes = 0;

    PresetPickerModel picker(bool hasWebcam) {
        return PresetPickerModel(store, {[this] { return current; }, [this](const RenderSettings& s) { current = s; }},
                                 hasWebcam, [this] { ++changes; });
    }
    std::vector<int64_t> storedOrders() const {
        const Json stored = Json::parse(std::ifstream(file));
        std::vector<int64_t> orders;
        for (const Json& preset : stored) orders.push_back(preset.at("sortOrder").get<int64_t>());
        return orders;
    }
};

TEST_F(PresetPickerModelTest, ASplitPresetWithoutACameraIsAppliedAsTheOverlayAndIsNotModified) {
    RenderSettings split;
    split.webcam.layout = WebcamLayout::splitTopBottom;
    split.padding = 12;
    store.savePreset("Reel", split);
    const Uuid id = store.userPresets().front().id;

    PresetPickerModel noCamera = picker(false);
    noCamera.apply(id);
    EXPECT_EQ(current.webcam.layout, WebcamLayout::overlay);
    EXPECT_EQ(current.padding, 12);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(noCamera.isModified());
    // Updating stores the settings as they are; without a camera they still differ from a split.
    store.updatePreset(id, split);
    current.webcam.layout = WebcamLayout::splitTopBottom;
    noCamera.update(id);
    EXPECT_TRUE(noCamera.isModified());

    PresetPickerModel withCamera = picker(true);
    withCamera.apply(id);
    EXPECT_EQ(current.webcam.layout, WebcamLayout::splitTopBottom);
    EXPECT_FALSE(withCamera.isModified());
    current.padding = 30;
    EXPECT_TRUE(withCamera.isModified());
    withCamera.remove(id);
    EXPECT_FALSE(withCamera.isModified());   // no active preset any more
    EXPECT_EQ(current.padding, 30);
}

TEST_F(PresetPickerModelTest, SavesTrimmedNamesAndMovesOnePlaceAtATime) {
    PresetPickerModel model = picker(true);
    EXPECT_FALSE(model.save(" \t "));
    EXPECT_TRUE(store.userPresets().empty());
    ASSERT_TRUE(model.save("  Demo\t"));
    ASSERT_TRUE(model.save("Second"));
    ASSERT_TRUE(model.save("Third"));
    EXPECT_EQ(store.userPresets().front().name, "Demo");
    EXPECT_TRUE(model.isActive(store.userPresets().back().id));

    const Uuid first = store.userPresets()[0].id;
    EXPECT_FALSE(model.canMove(first, PresetPickerModel::MoveDirection::up));
    model.move(first, PresetPickerModel::MoveDirection::down);
    std::vector<std::string> names;
    std::vector<int64_t> orders;
    for (const auto& preset : store.userPresets()) {
        names.push_back(preset.name);
        orders.push_back(preset.sortOrder);
    }
    EXPECT_THAT(names, ElementsAre("Second", "Demo", "Third"));
    EXPECT_THAT(orders, ElementsAre(0, 1, 2));
    EXPECT_THAT(storedOrders(), ElementsAre(0, 1, 2));
    EXPECT_FALSE(model.canMove(store.userPresets()[2].id, PresetPickerModel::MoveDirection::down));

    model.rename(first, "   ");
    EXPECT_EQ(store.userPresets()[1].name, "Demo");
    model.rename(first, " Renamed ");
    EXPECT_EQ(store.userPresets()[1].name, "Renamed");
    EXPECT_EQ(changes, 0);   // only applying calls back
}

}  // namespace settings_inspector_tests
}  // namespace vorlane
