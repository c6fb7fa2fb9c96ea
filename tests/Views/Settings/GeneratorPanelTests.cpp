#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "Timeline/Timeline.h"
#include "ViewModels/Settings/GeneratorPanelModel.h"
#include "Views/Settings/GeneratorPanelView.h"
#include "Views/Settings/SegmentedPicker.h"

#include "GenerationSettingsFixture.h"
#include "support/TimelineSamples.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <gtest/gtest.h>

using namespace vorlane;
using testsupport::GenerationSettingsFixture;

namespace {

// An editor that records each run and finishes it when the test says so.
struct FakeEditor {
    Timeline timeline;
    std::optional<std::string> error;
    std::vector<std::set<TrackType>> runs;
    std::function<void(GenerationOutcome)> pending;

    GeneratorPanelModel::Editor ports() {
        return {[this](const std::set<TrackType>& types, std::function<void(GenerationOutcome)> done) {
                    runs.push_back(types);
                    pending = std::move(done);
                },
                [this]() -> const Timeline& { return timeline; }, [this] { return error; }};
    }
    void finish(GenerationOutcome outcome) { std::exchange(pending, nullptr)(outcome); }
};

struct PanelHarness : GenerationSettingsFixture {
    FakeEditor editor;
    GeneratorPanelView panel{std::make_unique<GeneratorPanelModel>(editor.ports(), manager)};

    QString buttonText() const { return panel.generateButton()->text(); }
    void tick(TrackType type, bool on) {
        for (size_t index = 0; index < panel.model().options().size(); ++index)
            if (panel.model().options()[index].type == type && panel.optionRows()[index]->isChecked() != on)
                panel.optionRows()[index]->click();
    }
    bool resultShownInRed() const {
        return panel.resultLine()->palette().color(QPalette::WindowText) == DesignColors::destructive().current();
    }
};

// Camera 3 segments, cursor 2, no keystroke track.
Timeline timelineWithoutKeystrokes() {
    const Timeline sample = testsupport::smallSampleTimeline();
    std::vector<AnySegmentTrack> tracks;
    for (const AnySegmentTrack& track : sample.tracks())
        if (track.type() == TrackType::transform || track.type() == TrackType::cursor) tracks.push_back(track);
    return Timeline(std::move(tracks), 20);
}

}  // namespace

TEST(GeneratorPanel, TheButtonFollowsTheTickedTypes) {
    PanelHarness h;
    EXPECT_EQ(h.panel.width(), 320);
    const struct {
        std::vector<std::pair<TrackType, bool>> ticks;
        const char* label;
        bool enabled;
    } cases[] = {
        {{}, "Generate All Segments", true},
        {{{TrackType::cursor, false}}, "Generate Selected (2)", true},
        {{{TrackType::transform, false}, {TrackType::keystroke, false}}, "Generate Selected (0)", false},
        {{{TrackType::keystroke, true}}, "Generate Selected (1)", true},
        {{{TrackType::transform, true}, {TrackType::cursor, true}}, "Generate All Segments", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [type, on] : c.ticks) h.tick(type, on);
        EXPECT_EQ(h.buttonText(), QString::fromUtf8(c.label));
        EXPECT_EQ(h.panel.generateButton()->isEnabled(), c.enabled);
    }
}

TEST(GeneratorPanel, ARunPassesExactlyTheTickedTypesAndCountsThemInListOrder) {
    PanelHarness h;
    h.editor.timeline = timelineWithoutKeystrokes();
    h.tick(TrackType::transform, false);
    h.tick(TrackType::transform, true);   // ticked last, still reported first
    h.tick(TrackType::cursor, false);
    h.panel.generateButton()->click();
    ASSERT_EQ(h.editor.runs.size(), 1u);
    EXPECT_EQ(h.editor.runs[0], (std::set<TrackType>{TrackType::transform, TrackType::keystroke}));

    // While it runs: the rows and the button are disabled, the mode picker is not.
    EXPECT_EQ(h.buttonText(), QStringLiteral("Generating..."));
    EXPECT_FALSE(h.panel.generateButton()->isEnabled());
    for (QCheckBox* row : h.panel.optionRows()) EXPECT_FALSE(row->isEnabled());
    EXPECT_TRUE(h.panel.modePicker()->isEnabled());
    h.panel.generateButton()->click();
    EXPECT_EQ(h.editor.runs.size(), 1u) << "no second run from the same panel";
    testsupport::saveScreenshot(h.panel, "generator-panel-running");

    h.editor.finish(GenerationOutcome::completed);
    EXPECT_EQ(h.panel.resultLine()->text(), QStringLiteral("3 smart zoom, 0 keystroke"));
    EXPECT_TRUE(h.panel.resultLine()->isVisibleTo(&h.panel));
    EXPECT_FALSE(h.resultShownInRed());
    EXPECT_EQ(h.buttonText(), QStringLiteral("Generate Selected (2)"));
    for (QCheckBox* row : h.panel.optionRows()) EXPECT_TRUE(row->isEnabled());
}

TEST(GeneratorPanel, EveryRunThatMadeNothingSaysSoInTheFailureColour) {
    const struct {
        GenerationOutcome outcome;
        std::optional<std::string> error;
        const char* line;
    } cases[] = {
        {GenerationOutcome::failed, "Failed to generate segments: disk full", "Failed: Failed to generate segments: disk full"},
        {GenerationOutcome::skipped, std::nullopt, "Failed: nothing generated: the recording has no pointer data"},
        {GenerationOutcome::refused, std::nullopt, "Failed: nothing generated: another generation is already running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PanelHarness h;
        h.editor.timeline = testsupport::smallSampleTimeline();
        h.editor.error = c.error;
        h.panel.generateButton()->click();
        h.editor.finish(c.outcome);
        EXPECT_EQ(h.panel.resultLine()->text(), QString::fromUtf8(c.line));
        EXPECT_TRUE(h.resultShownInRed());
        if (c.outcome == GenerationOutcome::skipped) testsupport::saveScreenshot(h.panel, "generator-panel-failed");
    }
}

TEST(GeneratorPanel, ACancelledRunLeavesNoLine) {
    PanelHarness h;
    h.editor.timeline = testsupport::smallSampleTimeline();
    h.panel.show();
    h.panel.generateButton()->click();
    h.editor.finish(GenerationOutcome::cancelled);
    EXPECT_FALSE(h.panel.resultLine()->isVisibleTo(&h.panel));
    EXPECT_FALSE(h.resultShownInRed());
    EXPECT_EQ(h.buttonText(), QStringLiteral("Generate All Segments"));
}

TEST(GeneratorPanel, AResultOutlivesNoPresentationAndTheChosenModeIsSavedAtOnce) {
    PanelHarness h;
    h.editor.timeline = testsupport::smallSampleTimeline();
    h.panel.show();
    testsupport::saveScreenshot(h.panel, "generator-panel-idle");
    h.tick(TrackType::keystroke, false);
    h.panel.generateButton()->click();
    h.editor.finish(GenerationOutcome::completed);
    EXPECT_EQ(h.panel.resultLine()->text(), QStringLiteral("3 smart zoom, 3 cursor style"));
    h.panel.hide();
    h.panel.show();
    EXPECT_FALSE(h.panel.resultLine()->isVisibleTo(&h.panel));
    EXPECT_EQ(h.buttonText(), QStringLiteral("Generate All Segments"));

    h.panel.modePicker()->segment(1)->click();
    EXPECT_EQ(h.manager.settings().mode, GenerationMode::segmentBased);
    EXPECT_NE(h.settingsFileText().find("\"mode\": \"segmentBased\""), std::string::npos);
}
