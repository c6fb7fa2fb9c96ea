#include "DesignSystem/Components/SettingControls.h"

#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace vorlane {

namespace {

constexpr int kLabelWidth = 160;
constexpr int kValueWidth = 60;
constexpr int kResetSymbolSize = 10;

TokenLabel* nameLabel(const QString& text, QWidget* parent) {
    auto* label = new TokenLabel(text, DesignColors::studioText(), Typography::text(TextSize::subheadline), parent);
    label->setFixedWidth(kLabelWidth);
    return label;
}

QString fromLatin1Format(const char* format, double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

}  // namespace

// ---- ResetButton ------------------------------------------------------------------------------------

ResetButton::ResetButton(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(UiText::string("common.reset", "Reset"));
}

void ResetButton::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    update();
}

void ResetButton::paintEvent(QPaintEvent*) {
    if (!m_shown) return;
    QPainter painter(this);
    const QPixmap symbol =
        SymbolImage::pixmap(QStringLiteral("arrow.counterclockwise"), kResetSymbolSize, DesignColors::studioSecondary().current());
    painter.drawPixmap((width() - kResetSymbolSize) / 2, (height() - kResetSymbolSize) / 2, symbol);
}

void ResetButton::mouseReleaseEvent(QMouseEvent* event) {
    if (m_shown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// ---- SettingRow ---------------------------------------------------------------------------------------

SettingRow::SettingRow(QWidget* parent) : QWidget(parent), m_reset(new ResetButton(this)) {
    setAttribute(Qt::WA_Hover);
    connect(m_reset, &ResetButton::clicked, this, [this] { resetToDefault(); });
}

void SettingRow::setHovering(bool hovering) {
    m_hovering = hovering;
    refreshReset();
}

void SettingRow::refreshReset() { m_reset->setShown(m_hovering && differsFromDefault()); }

void SettingRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void SettingRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

// ---- SettingsSection ------------------------------------------------------------------------------

SettingsSection::SettingsSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 0);
    outer->setSpacing(0);

    m_disclosure = new QToolButton(this);
    m_disclosure->setText(title);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setFont(Typography::text(TextSize::body, QFont::DemiBold));
    m_disclosure->setIconSize(QSize(12, 12));
    connect(m_disclosure, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    outer->addWidget(m_disclosure, 0, Qt::AlignLeft);

    auto* body = new QWidget(this);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(8);
    content->setParent(body);
    stack->addWidget(content);
    outer->addWidget(body);
    m_content = body;

    paintChevron();
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { paintChevron(); });
}

void SettingsSection::setExpanded(bool expanded) {
    m_expanded = expanded;
    m_content->setVisible(expanded);
    paintChevron();
}

void SettingsSection::paintChevron() {
    const QString symbol = m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    TokenColors::setSymbol(m_disclosure, symbol, 12, DesignColors::studioSecondary());
}

// ---- SettingSlider ----------------------------------------------------------------------------------

QString SettingSlider::formattedValue(double value, const QString& unit) {
    if (unit.isEmpty()) return fromLatin1Format("%.3f", value);
    return fromLatin1Format("%.2f", value) + unit;
}

SettingSlider::SettingSlider(const QString& label, double value, double lower, double upper, double defaultValue,
                             const QString& unit, QWidget* parent)
    : SettingRow(parent), m_value(value), m_default(defaultValue), m_unit(unit) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(nameLabel(label, this));
    m_slider = new DoubleSlider(this);
    m_slider->setBounds(lower, upper);
    m_slider->setMinimumWidth(100);
    m_slider->setAccessibleName(label);
    row->addWidget(m_slider, 1);
    m_valueLabel = new TokenLabel(formattedValue(), DesignColors::studioText(), Typography::mono(), this);
    m_valueLabel->setFixedWidth(kValueWidth);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_valueLabel);
    row->addWidget(m_reset);
    m_slider->showValue(value);
    connect(m_slider, &DoubleSlider::doubleValueMoved, this, [this](double moved) { setValue(moved); });
}

void SettingSlider::setValue(double value) {
    if (value == m_value) return;
    m_value = value;
    m_slider->showValue(value);
    m_valueLabel->setText(formattedValue());
    refreshReset();
    emit valueChanged(value);
}

// ---- RangeSettingSlider -------------------------------------------------------------------------

RangeSettingSlider::RangeSettingSlider(const QString& label, double min, double max, double lower, double upper,
                                       double defaultMin, double defaultMax, QWidget* parent)
    : SettingRow(parent), m_min(min), m_max(max), m_lower(lower), m_upper(upper), m_defaultMin(defaultMin),
      m_defaultMax(defaultMax) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(nameLabel(label, this));
    m_values = new TokenLabel(valuesText(), DesignColors::studioSecondary(), Typography::mono(), this);
    first->addWidget(m_values);
    first->addStretch(1);
    first->addWidget(m_reset);
    column->addLayout(first);

    auto caption = [this](const QString& text, int width) {
        auto* label = new TokenLabel(text, DesignColors::studioSecondary(), Typography::caption(), this);
        label->setFixedWidth(width);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(caption(UiText::string("common.min", "Min"), 24));
    m_minSlider = new DoubleSlider(this);
    m_minSlider->setMinimumWidth(80);
    second->addWidget(m_minSlider, 1);
    second->addWidget(caption(UiText::string("common.max", "Max"), 28));
    m_maxSlider = new DoubleSlider(this);
    m_maxSlider->setMinimumWidth(80);
    second->addWidget(m_maxSlider, 1);
    column->addLayout(second);

    updateBounds();
    connect(m_minSlider, &DoubleSlider::doubleValueMoved, this, [this](double moved) { setMinimum(moved); });
    connect(m_maxSlider, &DoubleSlider::doubleValueMoved, this, [this](double moved) { setMaximum(moved); });
}

QString RangeSettingSlider::valuesText() const {
    char buffer[800];
    std::snprintf(buffer, sizeof buffer, "%.1f \u2013 %.1f", m_min, m_max);
    return QString::fromUtf8(buffer);
}

void RangeSettingSlider::updateBounds() {
    // Each slider ends at the other's value. Values outside the outer range would give bounds that
    // cross; DoubleSlider then shows a single point instead of failing.
    m_minSlider->setBounds(m_lower, std::min(m_max, m_upper));
    m_maxSlider->setBounds(std::max(m_min, m_lower), m_upper);
    m_minSlider->showValue(m_min);
    m_maxSlider->showValue(m_max);
    m_values->setText(valuesText());
    refreshReset();
}

void RangeSettingSlider::setMinimum(double min) {
    if (min == m_min) return;
    m_min = min;
    updateBounds();
    emit rangeChanged(m_min, m_max);
}

void RangeSettingSlider::setMaximum(double max) {
    if (max == m_max) return;
    m_max = max;
    updateBounds();
    emit rangeChanged(m_min, m_max);
}

void RangeSettingSlider::resetToDefault() {
    if (m_min == m_defaultMin && m_max == m_defaultMax) return;
    m_min = m_defaultMin;
    m_max = m_defaultMax;
    updateBounds();
    emit rangeChanged(m_min, m_max);
}

// ---- SettingStepper ---------------------------------------------------------------------------------

SettingStepper::SettingStepper(const QString& label, long long value, long long lower, long long upper,
                               long long defaultValue, QWidget* parent)
    : SettingRow(parent), m_value(value), m_lower(lower), m_upper(std::max(lower, upper)), m_default(defaultValue) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(nameLabel(label, this));

    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(2);
    m_valueLabel = new TokenLabel(QString(), DesignColors::studioText(), Typography::mono(), this);
    stepper->addWidget(m_valueLabel);
    auto arrow = [this](const QString& symbol, const QString& name) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        TokenColors::setSymbol(button, symbol, 10, DesignColors::studioText());
        button->setIconSize(QSize(10, 10));
        button->setAccessibleName(name);
        button->setAutoRepeat(true);
        return button;
    };
    m_down = arrow(QStringLiteral("chevron.down"), QStringLiteral("-"));
    m_up = arrow(QStringLiteral("chevron.up"), QStringLiteral("+"));
    stepper->addWidget(m_down);
    stepper->addWidget(m_up);
    row->addLayout(stepper);
    row->addStretch(1);
    row->addWidget(m_reset);

    connect(m_up, &QToolButton::clicked, this, &SettingStepper::stepUp);
    connect(m_down, &QToolButton::clicked, this, &SettingStepper::stepDown);
    showValue();
}

void SettingStepper::setValue(long long value) {
    if (value == m_value) return;
    m_value = value;
    showValue();
    emit valueChanged(value);
}

void SettingStepper::stepUp() {
    if (m_value < m_upper) setValue(m_value + 1);
}

void SettingStepper::stepDown() {
    if (m_value > m_lower) setValue(m_value - 1);
}

void SettingStepper::showValue() {
    m_valueLabel->setText(UiText::format("%lld", "%lld", static_cast<int64_t>(m_value)));
    m_up->setEnabled(m_value < m_upper);
    m_down->setEnabled(m_value > m_lower);
    refreshReset();
}

}  // namespace vorlane
