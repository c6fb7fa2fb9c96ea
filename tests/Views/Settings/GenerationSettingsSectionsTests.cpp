#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "ViewModels/Settings/GenerationSettingFields.h"
#include "ViewModels/Settings/GenerationSettingsViewModel.h"
#include "Views/Settings/GenerationSettingsView.h"

#include "GenerationSettingsFixture.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vorlane;
using testsupport::GenerationSettingsFixture;

namespace {

struct SectionsHarness : GenerationSettingsFixture {
    GenerationSettingsView view{std::make_unique<GenerationSettingsViewModel>(manager, GenerationSettingsViewModel::Ports{})};

    template <class Row>
    Row* row(const QString& label) {
        for (Row* candidate : view.findChildren<Row*>()) {
            const QObject* object = candidate;
            const auto* name = object->findChild<TokenLabel*>();
            if (name && name->text() == label) return candidate;
        }
        ADD_FAILURE() << "no row " << label.toStdString();
        return nullptr;
    }
    QCheckBox* toggle(const QString& label) {
        for (QCheckBox* box : view.findChildren<QCheckBox*>())
            if (box->text() == label) return box;
        return nullptr;
    }
    // The pointer over the row, then a click on its reset button.
    static void clickReset(SettingRow* row) {
        row->setHovering(true);
        ASSERT_TRUE(row->resetButton()->isShown());
        QTest::mouseClick(row->resetButton(), Qt::LeftButton);
    }
};

}  // namespace

TEST(GenerationSettingsSections, TheTableCoversEveryFieldButTheFourAnticipationsAndResetsToTheDefaults) {
    const GenerationSettings& defaults = GenerationSettings::defaults();
    GenerationSettings touched = defaults;
    int controls = 0;
    for (const GenerationSettingSection& section : generationSettingSections()) {
        for (const GenerationSettingRow& row : section.rows) {
            SCOPED_TRACE(row.labelEnglish);
            switch (row.kind) {
            case SettingRowKind::slider:
                EXPECT_EQ(row.resetValue, row.numberIn(defaults));
                EXPECT_LE(row.lower, row.resetValue);
                EXPECT_GE(row.upper, row.resetValue);
                row.number(touched) = -1;
                break;
            case SettingRowKind::range:
                EXPECT_EQ(row.resetValue, row.numberIn(defaults));
                EXPECT_EQ(row.resetMaximum, row.maximumIn(defaults));
                row.number(touched) = -1;
                row.maximum(touched) = -1;
                break;
            case SettingRowKind::stepper:
                EXPECT_EQ(row.resetValue, static_cast<double>(row.integerIn(defaults)));
                row.integer(touched) = -1;
                break;
            case SettingRowKind::toggle: row.flag(touched) = !row.flag(touched); break;
            default: continue;
            }
            ++controls;
        }
    }
    EXPECT_EQ(controls, 22 + 17 + 11 + 9 + 7);
    // Every field but the mode and the four anticipation times was reached by exactly one row.
    EXPECT_EQ(touched.intentClassification.clickAnticipation, 0.15);
    EXPECT_EQ(touched.intentClassification.dragAnticipation, 0.25);
    EXPECT_EQ(touched.intentClassification.scrollAnticipation, 0.25);
    EXPECT_EQ(touched.intentClassification.switchAnticipation, 0.25);
    EXPECT_EQ(touched.cameraMotion.microTrackerResponse, -1);
    EXPECT_EQ(touched.timing.leadTimeLazy, -1);
    EXPECT_EQ(touched.cursorKeystroke.minInterval, -1);
}

TEST(GenerationSettingsSections, ShowTheDefaultsWithTheirUnitsAndNoResetButtons) {
    SectionsHarness h;
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {{"Boundary Stiffness", "12.000"}, {"Tick Rate", "60.00Hz"}, {"Cursor Scale", "2.00x"},
                 {"Position Response", "0.35s"},  {"Work Area Padding", "0.080"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingSlider* slider = h.row<SettingSlider>(QString::fromUtf8(c.label));
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->valueLabel()->text(), QString::fromUtf8(c.shown));
    }
    for (SettingRow* row : h.view.findChildren<SettingRow*>()) {
        row->setHovering(true);
        EXPECT_FALSE(row->resetButton()->isShown());
    }
    EXPECT_TRUE(h.toggle(QStringLiteral("Enabled"))->isChecked());
    EXPECT_TRUE(h.toggle(QStringLiteral("Shortcuts Only"))->isChecked());
    EXPECT_EQ(h.row<RangeSettingSlider>(QStringLiteral("Typing (Code)"))->valuesText(), QStringLiteral("2.0 \u2013 2.5"));
}

TEST(GenerationSettingsSections, ResettingOneRowWritesOnlyItsField) {
    SectionsHarness h;
    GenerationSettings changed = GenerationSettings::defaults();
    changed.timing.leadTimeHigh = 0.5;                       // "High" of the timing section
    changed.cameraMotion.urgencyHighMultiplier = 1.5;        // "High" of the camera motion section
    changed.zoom.clickingZoomMin = 1.2;
    changed.zoom.clickingZoomMax = 3.0;
    changed.intentClassification.navigatingMinClicks = 5;
    changed.intentClassification.dragAnticipation = 0.9;     // no control
    h.manager.setSettings(changed);

    const auto highRows = h.view.findChildren<SettingSlider*>();
    std::vector<SettingSlider*> highs;
    for (SettingSlider* slider : highRows)
        if (slider->slider()->accessibleName() == QStringLiteral("High")) highs.push_back(slider);
    ASSERT_EQ(highs.size(), 2u);
    EXPECT_EQ(highs[0]->value(), 1.5) << "camera motion's High edits the multiplier";
    EXPECT_EQ(highs[1]->value(), 0.5) << "timing's High edits the lead time";

    SectionsHarness::clickReset(highs[1]);
    GenerationSettings expected = changed;
    expected.timing.leadTimeHigh = 0.16;
    EXPECT_EQ(h.manager.settings(), expected);

    SectionsHarness::clickReset(h.row<RangeSettingSlider>(QStringLiteral("Clicking")));
    expected.zoom.clickingZoomMin = 1.5;
    expected.zoom.clickingZoomMax = 2.5;
    SectionsHarness::clickReset(h.row<SettingStepper>(QStringLiteral("Nav Min Clicks")));
    expected.intentClassification.navigatingMinClicks = 2;
    EXPECT_EQ(h.manager.settings(), expected);
    EXPECT_EQ(h.manager.settings().intentClassification.dragAnticipation, 0.9);
}

TEST(GenerationSettingsSections, RangeEndsNeverCrossAndTheStepperStopsAtItsBounds) {
    SectionsHarness h;
    RangeSettingSlider* clicking = h.row<RangeSettingSlider>(QStringLiteral("Clicking"));
    clicking->minimumSlider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(h.manager.settings().zoom.clickingZoomMin, 2.5) << "Min stops at the current maximum";
    clicking->maximumSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(h.manager.settings().zoom.clickingZoomMax, 2.5) << "Max stops at the current minimum";
    clicking->maximumSlider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(h.manager.settings().zoom.clickingZoomMax, 4.0);

    SettingStepper* clicks = h.row<SettingStepper>(QStringLiteral("Nav Min Clicks"));
    for (int press = 0; press < 12; ++press) clicks->upButton()->click();
    EXPECT_EQ(h.manager.settings().intentClassification.navigatingMinClicks, 10);
    EXPECT_FALSE(clicks->upButton()->isEnabled());
    for (int press = 0; press < 12; ++press) clicks->downButton()->click();
    EXPECT_EQ(h.manager.settings().intentClassification.navigatingMinClicks, 1);
    EXPECT_FALSE(clicks->downButton()->isEnabled());
}

TEST(GenerationSettingsSections, TurningKeystrokesOffLeavesTheirOtherControlsEnabled) {
    SectionsHarness h;
    h.toggle(QStringLiteral("Enabled"))->click();
    EXPECT_FALSE(h.manager.settings().cursorKeystroke.keystrokeEnabled);
    EXPECT_TRUE(h.manager.settings().cursorKeystroke.shortcutsOnly);
    EXPECT_TRUE(h.toggle(QStringLiteral("Shortcuts Only"))->isEnabled());
    for (const char* label : {"Display Duration", "Fade In", "Fade Out", "Min Interval"})
        EXPECT_TRUE(h.row<SettingSlider>(QString::fromUtf8(label))->slider()->isEnabled()) << label;
}

TEST(GenerationSettingsSections, StoredValuesOutsideTheRangesAreShownAsStoredAndStayUsable) {
    SectionsHarness h;
    GenerationSettings odd = GenerationSettings::defaults();
    odd.cameraMotion.boundaryStiffness = 50.0;   // above 30
    odd.zoom.readingZoomMin = 5.0;               // both above the range's 4
    odd.zoom.readingZoomMax = 6.0;
    odd.zoom.scrollingZoomMin = 0.2;             // both below the range's 1
    odd.zoom.scrollingZoomMax = 0.5;
    h.manager.setSettings(odd);

    EXPECT_EQ(h.row<SettingSlider>(QStringLiteral("Boundary Stiffness"))->valueLabel()->text(), QStringLiteral("50.000"));
    RangeSettingSlider* reading = h.row<RangeSettingSlider>(QStringLiteral("Reading"));
    RangeSettingSlider* scrolling = h.row<RangeSettingSlider>(QStringLiteral("Scrolling"));
    EXPECT_EQ(reading->valuesText(), QStringLiteral("5.0 \u2013 6.0"));
    EXPECT_EQ(scrolling->valuesText(), QStringLiteral("0.2 \u2013 0.5"));
    EXPECT_EQ(h.manager.settings(), odd) << "showing them writes nothing";

    // Moving the open ends gives values inside the range again; reset restores the defaults.
    reading->minimumSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(h.manager.settings().zoom.readingZoomMin, 1.0);
    EXPECT_LE(h.manager.settings().zoom.readingZoomMin, h.manager.settings().zoom.readingZoomMax);
    scrolling->maximumSlider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(h.manager.settings().zoom.scrollingZoomMax, 4.0);
    SectionsHarness::clickReset(scrolling);
    EXPECT_EQ(h.manager.settings().zoom.scrollingZoomMin, 1.3);
    EXPECT_EQ(h.manager.settings().zoom.scrollingZoomMax, 1.5);
}
