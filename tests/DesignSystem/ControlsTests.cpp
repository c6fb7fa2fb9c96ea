#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SectionHeaders.h"
#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/SliderWithField.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystemTestApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlane;

TEST(SliderWithField, FormattedValue) {
    const struct {
        double value;
        int digits;
        const char* unit;
        const char* expected;
    } cases[] = {
        {2.5, 1, "x", "2.5x"},
        {3.14, 1, "px", "3.1px"},
        {0.5, 2, "", "0.50"},
        {70.9, 0, "%", "70 %"},       // truncated, a space before the unit
        {12, 0, "", "12"},
        {2.7, 0, "", "2"},
        {-2.7, 0, "", "-2"},          // toward zero
        {-0.4, 0, "px", "0 px"},
        {1e20, 0, "", "100000000000000000000"},
        {std::nan(""), 0, "", "nan"},
        {std::numeric_limits<double>::infinity(), 0, "%", "inf %"},
        {1.25, 999999, "", "1.25000000000000000"},   // digits bounded, nothing cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderWithField::formattedValue(c.value, c.digits, QString::fromLatin1(c.unit)).toStdString(),
                  c.expected)
            << c.value << " with " << c.digits << " digits";
}

TEST(SliderWithField, LabelTruncatesWhileTheFieldRounds) {
    AppearanceScope scope(Appearance::dark);
    SliderWithField control(QStringLiteral("Strength"), 2.7, 0, 100, 1, QStringLiteral("%"), 0);
    control.setLocale(QLocale::c());
    control.setValue(2.71);
    control.setValue(2.7);
    EXPECT_EQ(control.formattedValue().toStdString(), "2 %");
    EXPECT_EQ(control.labelRow()->valueLabel()->text().toStdString(), "2 %");
    EXPECT_EQ(control.field()->text().toStdString(), "3");
    EXPECT_EQ(control.field()->width(), SliderWithField::kFieldWidth);
}

TEST(SliderWithField, TypedValuesAreStoredUnclampedInTheLocalesForm) {
    AppearanceScope scope(Appearance::light);
    int changes = 0;
    SliderWithField control(QStringLiteral("Zoom"), 2, 1, 4, 0.5, QStringLiteral("x"), 1, {}, std::nullopt,
                            [&] { ++changes; });
    control.setLocale(QLocale(QLocale::German));
    control.setValue(2.5);
    EXPECT_EQ(control.field()->text().toStdString(), "2,5");
    changes = 0;

    control.field()->setText(QStringLiteral("7,5"));
    control.commitField();
    EXPECT_DOUBLE_EQ(control.value(), 7.5);        // above the range, not snapped
    EXPECT_EQ(control.slider()->value(), control.slider()->maximum());   // the knob at the right end
    EXPECT_EQ(control.formattedValue().toStdString(), "7.5x");
    EXPECT_EQ(changes, 1);

    control.field()->setText(QStringLiteral("seven"));
    control.commitField();
    EXPECT_DOUBLE_EQ(control.value(), 7.5);
    EXPECT_EQ(control.field()->text().toStdString(), "7,5");
    EXPECT_EQ(changes, 1);
}

TEST(SliderWithField, SliderSnapsToItsStepAndCallsOnChange) {
    AppearanceScope scope(Appearance::dark);
    std::vector<double> seen;
    SliderWithField* control = nullptr;
    SliderWithField widget(QStringLiteral("Volume"), 50, 0, 100, 5, QStringLiteral("%"), 0, {}, std::nullopt,
                           [&] { seen.push_back(control->value()); });
    control = &widget;
    widget.slider()->setValue(3);   // the user drags to the fourth tick
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[0], 15);
}

TEST(DoubleSlider, AClickOnTheTrackMovesTheKnobThereAndOnWithTheDrag) {
    AppearanceScope scope(Appearance::light);
    DoubleSlider slider;
    slider.setBounds(0, 10, 1);
    slider.resize(300, 24);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    std::vector<double> moved;
    QObject::connect(&slider, &DoubleSlider::doubleValueMoved, [&](double value) { moved.push_back(value); });
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(225, 12));
    ASSERT_FALSE(moved.empty());
    EXPECT_NEAR(moved.back(), 7.5, 1) << "not one page from the knob at 0";
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_TRUE(slider.isSliderDown()) << "the press takes hold of the knob";
    QTest::mouseMove(&slider, QPoint(150, 12));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_NEAR(moved.back(), 5, 1);
}

TEST(SliderWithField, Presets) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "animated");
        AppearanceScope scope(Appearance::dark, reduce);
        int changes = 0;
        SliderWithField control(QStringLiteral("Scale"), 2, 0.5, 4, 0.1, QStringLiteral("x"), 1,
                                {{QStringLiteral("1x"), 1}, {QStringLiteral("2x"), 2}}, std::nullopt, [&] { ++changes; });
        ASSERT_EQ(control.presetButtons().size(), 2u);
        control.presetButtons()[1]->click();   // already 2: nothing happens
        EXPECT_EQ(changes, 0);
        control.presetButtons()[0]->click();
        EXPECT_EQ(changes, 1);
        EXPECT_DOUBLE_EQ(control.value(), 1);   // the value is set at once; only the knob travels
        if (reduce) {
            EXPECT_NEAR(control.knobValue(), 1, 0.01);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(control.knobValue() - 1) < 0.01; }, 2000));
        EXPECT_EQ(changes, 1);
    }
    AppearanceScope scope(Appearance::dark);
    SliderWithField none(QStringLiteral("Scale"), 2, 0.5, 4, 0.1, QStringLiteral("x"), 1, {});
    EXPECT_TRUE(none.presetButtons().empty());
}

TEST(SettingSlider, FormattedValueAndResetVisibility) {
    EXPECT_EQ(SettingSlider::formattedValue(0.35, QStringLiteral("s")).toStdString(), "0.35s");
    EXPECT_EQ(SettingSlider::formattedValue(60, QStringLiteral("Hz")).toStdString(), "60.00Hz");
    EXPECT_EQ(SettingSlider::formattedValue(0.9, QString()).toStdString(), "0.900");
    EXPECT_EQ(SettingSlider::formattedValue(1, QString()).toStdString(), "1.000");

    AppearanceScope scope(Appearance::light);
    SettingSlider row(QStringLiteral("Dead zone"), 0.35, 0, 1, 0.35, QStringLiteral("s"));
    row.setHovering(true);
    EXPECT_FALSE(row.resetButton()->isShown()) << "equal to the default";
    row.slider()->setValue(row.slider()->maximum());
    EXPECT_DOUBLE_EQ(row.value(), 1);
    EXPECT_TRUE(row.resetButton()->isShown());
    row.setHovering(false);
    EXPECT_FALSE(row.resetButton()->isShown());
    row.setHovering(true);
    QTest::mouseClick(row.resetButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(row.value(), 0.35);
    EXPECT_FALSE(row.resetButton()->isShown());
    row.setValue(std::nan(""));
    EXPECT_TRUE(row.resetButton()->isShown()) << "a value that is not a number differs";
}

TEST(RangeSettingSlider, EndsNeverCross) {
    AppearanceScope scope(Appearance::dark);
    RangeSettingSlider row(QStringLiteral("Zoom"), 1.5, 3, 1, 5, 1.2, 2.5);
    EXPECT_EQ(row.valuesText().toStdString(), "1.5 \u2013 3.0");
    EXPECT_DOUBLE_EQ(row.minimumSlider()->upper(), 3);
    EXPECT_DOUBLE_EQ(row.maximumSlider()->lower(), 1.5);

    // Dragging the minimum as far as it goes stops at the maximum, and the other way round.
    row.minimumSlider()->setValue(row.minimumSlider()->maximum());
    EXPECT_DOUBLE_EQ(row.minimum(), 3);
    EXPECT_DOUBLE_EQ(row.maximumSlider()->lower(), 3);
    row.maximumSlider()->setValue(row.maximumSlider()->minimum());
    EXPECT_DOUBLE_EQ(row.maximum(), 3);
    // Both equal: the minimum can only go down and the maximum only up.
    EXPECT_DOUBLE_EQ(row.minimumSlider()->upper(), 3);
    EXPECT_DOUBLE_EQ(row.maximumSlider()->lower(), 3);
    EXPECT_LE(row.minimum(), row.maximum());

    row.setHovering(true);
    ASSERT_TRUE(row.resetButton()->isShown());
    QTest::mouseClick(row.resetButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(row.minimum(), 1.2);
    EXPECT_DOUBLE_EQ(row.maximum(), 2.5);
    EXPECT_FALSE(row.resetButton()->isShown());

    // Values outside the outer range give no valid bounds; the row still shows.
    RangeSettingSlider odd(QStringLiteral("Odd"), 9, 0.5, 1, 5, 1, 2);
    odd.show();
    EXPECT_LE(odd.minimumSlider()->lower(), odd.minimumSlider()->upper());
    EXPECT_LE(odd.maximumSlider()->lower(), odd.maximumSlider()->upper());
}

TEST(SettingStepper, StaysInItsRangeAndResets) {
    AppearanceScope scope(Appearance::light);
    SettingStepper row(QStringLiteral("Frames"), 9, 0, 10, 10);
    row.stepUp();
    EXPECT_EQ(row.value(), 10);
    EXPECT_FALSE(row.upButton()->isEnabled());
    row.stepUp();
    EXPECT_EQ(row.value(), 10);
    EXPECT_EQ(row.valueLabel()->text().toStdString(), "10");
    row.stepDown();
    row.stepDown();
    row.setHovering(true);
    EXPECT_TRUE(row.resetButton()->isShown());
    QTest::mouseClick(row.resetButton(), Qt::LeftButton);
    EXPECT_EQ(row.value(), 10) << "the default at the end of the range";
}

TEST(SettingsSection, StartsOpenAndKeepsValuesWhenClosed) {
    AppearanceScope scope(Appearance::dark);
    auto* slider = new SettingSlider(QStringLiteral("Dead zone"), 0.5, 0, 1, 0.35, QStringLiteral("s"));
    SettingsSection section(QStringLiteral("Camera"), slider);
    section.show();
    EXPECT_TRUE(section.isExpanded());
    EXPECT_TRUE(slider->isVisible());
    section.disclosure()->click();
    EXPECT_FALSE(section.isExpanded());
    EXPECT_FALSE(slider->isVisible());
    EXPECT_DOUBLE_EQ(slider->value(), 0.5);
    section.disclosure()->click();
    EXPECT_TRUE(slider->isVisible());
}
