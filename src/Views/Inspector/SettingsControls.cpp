#include "Views/Inspector/SettingsControls.h"

#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignTheme.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "ViewModels/Inspector/SettingsRules.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

TokenLabel* sectionTitle(const QString& title, QWidget* parent) {
    auto* label = new TokenLabel(title, DesignColors::studioText(), Typography::text(TextSize::callout, QFont::DemiBold), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(title);
    label->setAccessibleDescription(QStringLiteral("heading"));
    return label;
}

QWidget* availabilityNote(const QString& title, const QString& detail, const QString& icon, QWidget* parent) {
    auto* note = new QWidget(parent);
    note->setObjectName(QStringLiteral("availabilityNote"));
    auto* column = new QVBoxLayout(note);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::md);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::xs);
    auto* symbol = new QLabel(note);
    TokenColors::setSymbol(symbol, icon, 14, DesignColors::studioText());
    row->addWidget(symbol);
    auto* heading = new TokenLabel(title, DesignColors::studioText(), Typography::text(TextSize::callout, QFont::Medium), note);
    heading->setTextFormat(Qt::PlainText);
    row->addWidget(heading, 1);
    column->addLayout(row);
    auto* body = new TokenLabel(detail, DesignColors::studioSecondary(), Typography::callout(), note);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    column->addWidget(body);
    return note;
}

TokenLabel* secondaryNote(const QString& text, QWidget* parent) {
    auto* label = new TokenLabel(text, DesignColors::studioSecondary(), Typography::text(TextSize::subheadline), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

SettingsSection* disclosureGroup(const QString& title, QWidget* content, QWidget* parent) {
    QString shown = title;
    auto* group = new SettingsSection(shown.replace(u'&', QStringLiteral("&&")), content, parent);   // no mnemonic
    group->disclosure()->setAccessibleName(title);
    group->setExpanded(false);
    return group;
}

// From the box's left edge to its title's text: the check box's indicator and its gap.
constexpr int kToggleTitleIndent = 22;

QCheckBox* describedToggle(const QString& title, const QString& description, QWidget* parent) {
    // The box carries the title; the description sits under it, indented to the title's text.
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xxxs);
    auto* toggle = new QCheckBox(title, holder);
    toggle->setFont(Typography::text(TextSize::callout, QFont::Medium));
    toggle->setAccessibleDescription(description);
    column->addWidget(toggle);
    auto* detail = secondaryNote(description, holder);
    detail->setContentsMargins(kToggleTitleIndent, 0, 0, 0);
    column->addWidget(detail);
    return toggle;
}

// ---- SegmentedChoice -----------------------------------------------------------------------------------

SegmentedChoice::SegmentedChoice(const QString& title, QWidget* parent) : QWidget(parent) {
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    DesignTheme::segmented(this);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedChoice::chosen);
}

QAbstractButton* SegmentedChoice::addSegment(const QString& label, int id, const QString& icon) {
    auto* button = new QToolButton(this);
    button->setText(label);
    button->setCheckable(true);
    button->setFont(Typography::text(TextSize::subheadline));
    button->setToolButtonStyle(icon.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    if (!icon.isEmpty()) TokenColors::setSymbol(button, icon, 12, DesignColors::studioText());
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_group->addButton(button, id);
    layout()->addWidget(button);
    return button;
}

void SegmentedChoice::setCurrent(std::optional<int> id) {
    const QSignalBlocker blocker(m_group);
    if (id && m_group->button(*id)) {
        m_group->button(*id)->setChecked(true);
        return;
    }
    m_group->setExclusive(false);
    for (QAbstractButton* button : m_group->buttons()) button->setChecked(false);
    m_group->setExclusive(true);
}

std::optional<int> SegmentedChoice::current() const {
    const int id = m_group->checkedId();
    if (id == -1) return std::nullopt;
    return id;
}

QAbstractButton* SegmentedChoice::segment(int id) const { return m_group->button(id); }

// ---- BoundSlider ----------------------------------------------------------------------------------------------

BoundSlider::BoundSlider(Spec spec, std::function<double()> read, std::function<void(double)> write,
                         std::function<void()> onChange, QWidget* parent)
    : QObject(parent), m_lower(spec.lower), m_upper(spec.upper), m_read(std::move(read)), m_write(std::move(write)),
      m_onChange(std::move(onChange)) {
    m_control = new SliderWithField(spec.label, m_read(), spec.lower, spec.upper, spec.step, spec.unit,
                                    spec.fractionDigits, std::move(spec.presets), std::move(spec.description), {},
                                    parent);
    connect(m_control, &SliderWithField::valueChanged, this, &BoundSlider::report);
}

void BoundSlider::report(double value) {
    const double before = m_read();
    if (const auto stored = clampedToControl(value, m_lower, m_upper)) m_write(*stored);
    const double after = m_read();
    refresh();   // a clamped or refused value shows what was stored
    if (after != before && m_onChange) m_onChange();
}

void BoundSlider::refresh() {
    const QSignalBlocker blocker(m_control);
    m_control->setValue(m_read());
}

}  // namespace vorlane
