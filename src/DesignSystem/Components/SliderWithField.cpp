#include "DesignSystem/Components/SliderWithField.h"

#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SectionHeaders.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Typography.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorlane {

namespace {
// More digits than a double holds would only print noise (and "%.999f" asks for a lot of text).
constexpr int kMaxFractionDigits = 17;
}  // namespace

QString SliderWithField::formattedValue(double value, int fractionDigits, const QString& unit) {
    char buffer[400];
    if (fractionDigits != 0) {
        const int digits = std::clamp(fractionDigits, 0, kMaxFractionDigits);
        std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
        return QString::fromLatin1(buffer) + unit;
    }
    double whole = std::isfinite(value) ? std::trunc(value) : value;
    if (whole == 0) whole = 0;   // -0.4 reads 0, not -0
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    QString text = QString::fromLatin1(buffer);
    if (!unit.isEmpty()) text += u' ' + unit;
    return text;
}

QPushButton* presetButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(Typography::text(TextSize::subheadline));
    // The style's minimum (80 px for any titled button) gives way to the title's own width.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(title) + 16);
    return button;
}

SliderWithField::SliderWithField(QString label, double value, double lower, double upper, double step,
                                 QString unit, int fractionDigits, std::vector<SliderPreset> presets,
                                 std::optional<QString> description, std::function<void()> onChange,
                                 QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_unit(std::move(unit)), m_fractionDigits(fractionDigits),
      m_value(value), m_onChange(std::move(onChange)), m_knobAnimation(this, "knobValue") {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_labelRow = new SubSectionLabel(m_label, formattedValue(), SubSectionLabel::LabelStyle::standard, this);
    column->addWidget(m_labelRow);
    if (description) {
        auto* help = new TokenLabel(*description, DesignColors::studioSecondary(), Typography::monoSmall(), this);
        help->setWordWrap(true);
        column->addWidget(help);
    }

    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    m_slider = new DoubleSlider(this);
    m_slider->setBounds(lower, upper, step);
    m_slider->setAccessibleName(m_label);
    controls->addWidget(m_slider, 1);
    m_field = new QLineEdit(this);
    m_field->setFixedWidth(kFieldWidth);
    m_field->setFont(Typography::monoSmall());
    controls->addWidget(m_field);
    column->addLayout(controls);

    if (!presets.empty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const SliderPreset& preset : presets) {
            auto* button = presetButton(preset.title, this);
            const double presetValue = preset.value;
            connect(button, &QPushButton::clicked, this, [this, presetValue] { applyPreset(presetValue); });
            m_presetButtons.push_back(button);
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    }

    connect(m_slider, &DoubleSlider::doubleValueMoved, this, [this](double moved) { setValue(moved); });
    connect(m_field, &QLineEdit::editingFinished, this, &SliderWithField::commitField);
    showValue();
}

void SliderWithField::setValue(double value) {
    const bool same = value == m_value || (std::isnan(value) && std::isnan(m_value));
    if (same) return;
    m_value = value;
    showValue();
    emit valueChanged(value);
    if (m_onChange) m_onChange();
}

void SliderWithField::showValue() {
    m_labelRow->setValue(formattedValue());
    m_slider->setAccessibleDescription(formattedValue());
    if (!m_knobAnimation.isRunning()) m_slider->showValue(m_value);
    if (!m_field->hasFocus() || !m_field->isModified())
        m_field->setText(locale().toString(m_value, 'f', std::clamp(m_fractionDigits, 0, kMaxFractionDigits)));
}

double SliderWithField::knobValue() const { return m_slider->shownValue(); }

void SliderWithField::setKnobValue(double value) { m_slider->showValue(value); }

void SliderWithField::applyPreset(double presetValue) {
    if (presetValue == m_value) return;
    const double from = m_slider->shownValue();
    setValue(presetValue);
    // The value is set at once; only the knob travels to it.
    m_slider->showValue(from);
    m_knobAnimation.animateTo(presetValue, &AnimationTokens::standard());
}

void SliderWithField::commitField() {
    bool ok = false;
    const double typed = locale().toDouble(m_field->text().trimmed(), &ok);
    m_field->setModified(false);
    if (ok) {
        setValue(typed);
    }
    showValue();   // a text that is not a number reverts to the value
}

}  // namespace vorlane
