#include "Views/Inspector/InspectorFields.h"

#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Inspector/InspectorValues.h"
#include "Views/Inspector/InspectorStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vorlane {

NumberField::NumberField(int fractionDigits, QWidget* parent) : QLineEdit(parent), m_digits(fractionDigits) {
    connect(this, &QLineEdit::editingFinished, this, &NumberField::commit);
    showText();
}

void NumberField::showValue(double value) {
    m_value = value;
    if (hasFocus() && isModified()) return;   // an entry in progress stays as typed
    showText();
}

void NumberField::showText() {
    const QString text = formatFixed(locale(), m_value, m_digits);
    if (text != this->text()) setText(text);   // the same text keeps the caret where it is
}

void NumberField::commit() {
    if (!isModified()) return;   // leaving the field without typing commits nothing
    setModified(false);
    const std::optional<double> typed = parseFinite(locale(), text());
    emit committed(typed);
    showText();   // the stored value, which the receiver may have changed meanwhile
}

void NumberField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LocaleChange && !(hasFocus() && isModified())) showText();
}

namespace {
QWidget* timeColumn(const QString& label, NumberField* field, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::xxs);
    auto* caption = new TokenLabel(label, DesignColors::studioSecondary(), Typography::caption(), column);
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    layout->addWidget(field);
    return column;
}
}  // namespace

TimeRangeFields::TimeRangeFields(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    m_start = new NumberField(2, this);
    m_end = new NumberField(2, this);
    for (NumberField* field : {m_start, m_end}) field->setPlaceholderText(QStringLiteral("0.0"));
    m_start->setAccessibleName(UiText::string("Segment start time in seconds"));
    m_end->setAccessibleName(UiText::string("Segment end time in seconds"));
    row->addWidget(timeColumn(UiText::string("inspector.time.start", "Start"), m_start, this), 1);
    row->addWidget(timeColumn(UiText::string("inspector.time.end", "End"), m_end, this), 1);
    connect(m_start, &NumberField::committed, this, [this](std::optional<double> typed) { commitEdge(true, typed); });
    connect(m_end, &NumberField::committed, this, [this](std::optional<double> typed) { commitEdge(false, typed); });
}

void TimeRangeFields::bind(ValueBinding<double> start, ValueBinding<double> end, std::function<double()> duration) {
    m_startBinding = std::move(start);
    m_endBinding = std::move(end);
    m_duration = std::move(duration);
    refresh();
}

void TimeRangeFields::refresh() {
    if (!m_startBinding.get) return;
    m_start->showValue(m_startBinding.get());
    m_end->showValue(m_endBinding.get());
}

void TimeRangeFields::commitEdge(bool isStart, std::optional<double> typed) {
    if (typed && m_startBinding.get) {
        const double duration = m_duration ? m_duration() : 0;
        const auto accepted = isStart ? acceptedSegmentTime(TimeEdge::start, *typed, m_endBinding.get(), duration)
                                      : acceptedSegmentTime(TimeEdge::end, *typed, m_startBinding.get(), duration);
        if (accepted) writeThrough(isStart ? m_startBinding : m_endBinding, *accepted);
    }
    refresh();
}

}  // namespace vorlane
