#pragma once

#include "DesignSystem/AnimationTokens.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;

namespace vorlane {

class DoubleSlider;
class SubSectionLabel;
class TokenLabel;

// One preset button: its title and the value it sets.
struct SliderPreset {
    QString title;
    double value = 0;
};

// A small preset button (11-px text): as wide as the style asks when there is room, and down to its
// title and padding when there is not, so that a row of four fits a narrow panel.
QPushButton* presetButton(const QString& title, QWidget* parent);

// The inspector's control for one number: a label row with the formatted value, an optional help
// line, a slider and a 50-px locale number field side by side, and optional preset buttons. The
// field writes what is typed as it is: not limited to the range, not snapped to the step (the
// slider then shows it at the nearest end). `onChange` runs after every change of the value,
// whatever made it.
class SliderWithField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double knobValue READ knobValue WRITE setKnobValue)

public:
    static constexpr int kFieldWidth = 50;

    SliderWithField(QString label, double value, double lower, double upper, double step, QString unit,
                    int fractionDigits, std::vector<SliderPreset> presets = {},
                    std::optional<QString> description = std::nullopt, std::function<void()> onChange = {},
                    QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);

    // The value as the label row shows it: "%.Nf" then the unit with no space; with no fraction
    // digits the value truncated toward zero, then a space and the unit when there is one.
    QString formattedValue() const { return formattedValue(m_value, m_fractionDigits, m_unit); }
    static QString formattedValue(double value, int fractionDigits, const QString& unit);

    DoubleSlider* slider() const { return m_slider; }
    QLineEdit* field() const { return m_field; }
    SubSectionLabel* labelRow() const { return m_labelRow; }
    const std::vector<QPushButton*>& presetButtons() const { return m_presetButtons; }

    // Where the knob is drawn (animated toward the value after a preset).
    double knobValue() const;
    void setKnobValue(double value);

    // Reads what the field holds, as when it commits (Return or leaving it).
    void commitField();

signals:
    void valueChanged(double value);

private:
    void applyPreset(double presetValue);
    void showValue();

    QString m_label;
    QString m_unit;
    int m_fractionDigits;
    double m_value;
    std::function<void()> m_onChange;

    SubSectionLabel* m_labelRow;
    DoubleSlider* m_slider;
    QLineEdit* m_field;
    std::vector<QPushButton*> m_presetButtons;
    MotionSafeAnimation m_knobAnimation;
};

}  // namespace vorlane
