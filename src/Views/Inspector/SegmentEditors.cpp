#include "Views/Inspector/SegmentEditors.h"

#include "Core/L10n.h"
#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/SliderWithField.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Inspector/InspectorValues.h"
#include "Views/Inspector/InspectorFields.h"
#include "Views/Inspector/InspectorStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vorlane {

namespace {

TokenLabel* secondaryText(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new TokenLabel(text, DesignColors::studioSecondary(), font, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A label on the left and its control filling the rest of the row.
QWidget* labelledRow(const QString& label, QWidget* content, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::sm);
    auto* name = new TokenLabel(label, DesignColors::studioText(), Typography::callout(), row);
    name->setTextFormat(Qt::PlainText);
    name->setMinimumWidth(60);
    layout->addWidget(name);
    content->setParent(row);
    layout->addWidget(content, 1);
    return row;
}

DoubleSlider* continuousSlider(double lower, double upper, const QString& accessibleName, QWidget* parent) {
    auto* slider = new DoubleSlider(parent);
    slider->setBounds(lower, upper);
    slider->setAccessibleName(accessibleName);
    return slider;
}

}  // namespace

// ---- shared shell ------------------------------------------------------------------------------------

SegmentEditorBase::SegmentEditorBase(const InspectorInputs& inputs, Uuid segmentID, const QString& missingText,
                                     int spacing, QWidget* parent)
    : InspectorSection(inputs, parent), m_segmentID(segmentID) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_missing = secondaryText(missingText, Typography::caption(), this);
    layout->addWidget(m_missing);
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    layout->addWidget(m_body);
}

bool SegmentEditorBase::showsMissing() const { return !m_missing->isHidden(); }
QLabel* SegmentEditorBase::missingLabel() const { return m_missing; }

void SegmentEditorBase::addToBody(QWidget* widget) {
    widget->setParent(m_body);
    m_body->layout()->addWidget(widget);
}

void SegmentEditorBase::showFound(bool found) {
    m_missing->setHidden(found);
    m_body->setHidden(!found);
}

// ---- cursor ------------------------------------------------------------------------------------------

CursorSegmentEditor::CursorSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent)
    : SegmentEditorBase(inputs, segmentID, UiText::string("inspector.cursor.missing", "Cursor segment not found"), 8, parent) {
    m_times = new TimeRangeFields;
    addToBody(m_times);

    m_style = new QComboBox;
    for (CursorStyle style : kAllCursorStyles)
        m_style->addItem(QString::fromStdString(displayName(style)), static_cast<int>(style));
    m_style->setAccessibleName(UiText::string("inspector.cursor.style", "Style"));
    addToBody(labelledRow(UiText::string("inspector.cursor.style", "Style"), m_style, body()));
    connect(m_style, &QComboBox::activated, this, [this](int index) {
        if (!m_binding || index < 0) return;
        CursorSegment changed = m_binding->get();
        changed.style = static_cast<CursorStyle>(m_style->itemData(index).toInt());
        writeThrough(*m_binding, changed);
    });

    m_visible = new QCheckBox(UiText::string("inspector.cursor.visible", "Visible"));
    addToBody(m_visible);
    connect(m_visible, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_binding) return;
        CursorSegment changed = m_binding->get();
        changed.visible = checked;
        writeThrough(*m_binding, changed);
    });

    m_scale = continuousSlider(0.5, 5.0, UiText::string("Selected cursor scale"), this);
    addToBody(labelledRow(UiText::string("inspector.cursor.scale", "Scale"), m_scale, body()));
    connect(m_scale, &DoubleSlider::doubleValueMoved, this, [this](double value) {
        if (!m_binding) return;
        CursorSegment changed = m_binding->get();
        changed.scale = value;
        writeThrough(*m_binding, changed);
    });
    refresh();
}

void CursorSegmentEditor::refresh() {
    m_binding = cursorSegmentBinding(inputs().bindingSource(), m_segmentID);
    showFound(m_binding.has_value());
    if (!m_binding) return;
    const CursorSegment segment = m_binding->get();
    bindTimes(m_times, *m_binding);
    m_style->setCurrentIndex(m_style->findData(static_cast<int>(segment.style)));
    m_visible->setChecked(segment.visible);
    if (!m_scale->isSliderDown()) m_scale->showValue(segment.scale);
}

// ---- keystroke ---------------------------------------------------------------------------------------

KeystrokeSegmentEditor::KeystrokeSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent)
    : SegmentEditorBase(inputs, segmentID, UiText::string("inspector.keystroke.missing", "Keystroke segment not found"), 8,
                        parent) {
    m_times = new TimeRangeFields;
    addToBody(m_times);

    m_text = new QLineEdit;
    const QString title = UiText::string("inspector.keystroke.display_text", "Display Text");
    m_text->setPlaceholderText(title);
    m_text->setAccessibleName(title);
    addToBody(labelledRow(title, m_text, body()));
    connect(m_text, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_binding) return;
        KeystrokeSegment changed = m_binding->get();
        changed.displayText = text.toStdString();
        writeThrough(*m_binding, changed);
    });

    m_fadeIn = continuousSlider(0, 1, UiText::string("Keystroke fade in"), this);
    addToBody(labelledRow(UiText::string("inspector.keystroke.fade_in", "Fade In"), m_fadeIn, body()));
    connect(m_fadeIn, &DoubleSlider::doubleValueMoved, this, [this](double value) {
        if (!m_binding) return;
        KeystrokeSegment changed = m_binding->get();
        changed.fadeInDuration = value;
        writeThrough(*m_binding, changed);
    });
    m_fadeOut = continuousSlider(0, 1.5, UiText::string("Keystroke fade out"), this);
    addToBody(labelledRow(UiText::string("inspector.keystroke.fade_out", "Fade Out"), m_fadeOut, body()));
    connect(m_fadeOut, &DoubleSlider::doubleValueMoved, this, [this](double value) {
        if (!m_binding) return;
        KeystrokeSegment changed = m_binding->get();
        changed.fadeOutDuration = value;
        writeThrough(*m_binding, changed);
    });
    refresh();
}

void KeystrokeSegmentEditor::refresh() {
    m_binding = keystrokeSegmentBinding(inputs().bindingSource(), m_segmentID);
    showFound(m_binding.has_value());
    if (!m_binding) return;
    const KeystrokeSegment segment = m_binding->get();
    bindTimes(m_times, *m_binding);
    const QString text = QString::fromStdString(segment.displayText);
    if (m_text->text() != text) m_text->setText(text);   // the same text keeps the caret
    if (!m_fadeIn->isSliderDown()) m_fadeIn->showValue(segment.fadeInDuration);
    if (!m_fadeOut->isSliderDown()) m_fadeOut->showValue(segment.fadeOutDuration);
}

// ---- audio -------------------------------------------------------------------------------------------

AudioSegmentEditor::AudioSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent)
    : SegmentEditorBase(inputs, segmentID, UiText::string("inspector.audio.missing", "Audio segment not found"), 8, parent) {
    m_times = new TimeRangeFields;
    addToBody(m_times);

    auto* volumeRow = new QWidget;
    auto* volumeLayout = new QHBoxLayout(volumeRow);
    volumeLayout->setContentsMargins(0, 0, 0, 0);
    volumeLayout->setSpacing(Spacing::sm);
    m_volume = continuousSlider(0, 1, UiText::string("Selected audio volume"), volumeRow);
    volumeLayout->addWidget(m_volume, 1);
    m_percent = secondaryText(QString(), Typography::mono(), volumeRow);
    m_percent->setFixedWidth(36);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    volumeLayout->addWidget(m_percent);
    addToBody(labelledRow(UiText::string("inspector.audio.volume", "Volume"), volumeRow, body()));
    connect(m_volume, &DoubleSlider::doubleValueMoved, this, [this](double value) {
        if (!m_binding) return;
        AudioSegment changed = m_binding->get();
        changed.volume = static_cast<float>(value);
        writeThrough(*m_binding, changed);
    });

    m_muted = new QCheckBox(UiText::string("inspector.audio.muted", "Muted"));
    addToBody(m_muted);
    connect(m_muted, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_binding) return;
        AudioSegment changed = m_binding->get();
        changed.isMuted = checked;
        writeThrough(*m_binding, changed);
    });
    refresh();
}

QLabel* AudioSegmentEditor::volumeText() const { return m_percent; }

void AudioSegmentEditor::refresh() {
    m_binding = audioSegmentBinding(inputs().bindingSource(), m_segmentID);
    showFound(m_binding.has_value());
    if (!m_binding) return;
    const AudioSegment segment = m_binding->get();
    bindTimes(m_times, *m_binding);
    if (!m_volume->isSliderDown()) m_volume->showValue(segment.volume);
    m_percent->setText(volumePercentText(segment.volume));
    m_muted->setChecked(segment.isMuted);
}

// ---- cut ---------------------------------------------------------------------------------------------

CutSegmentEditor::CutSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent)
    : InspectorSection(inputs, parent), m_segmentID(segmentID) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    layout->addWidget(m_body);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::sm);

    auto* reasonRow = new QHBoxLayout;
    reasonRow->setSpacing(Spacing::xs);
    m_icon = new QLabel(m_body);
    TokenColors::setSymbol(m_icon, QStringLiteral("scissors"), 14, DesignColors::studioText());
    reasonRow->addWidget(m_icon);
    m_reason = new TokenLabel(QString(), DesignColors::studioText(), Typography::text(TextSize::callout, QFont::Medium), m_body);
    m_reason->setTextFormat(Qt::PlainText);
    reasonRow->addWidget(m_reason, 1);
    column->addLayout(reasonRow);

    m_summary = secondaryText(QString(), Typography::callout(), m_body);
    column->addWidget(m_summary);

    m_restore = new QPushButton(UiText::string("Restore"), m_body);
    m_restore->setToolTip(UiText::string("Put this part of the recording back"));
    m_restore->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(m_restore);
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (this->inputs().onDeleteSegment) this->inputs().onDeleteSegment(m_segmentID, TrackType::cuts);
    });
    refresh();
}

QLabel* CutSegmentEditor::reasonLabel() const { return m_reason; }
QLabel* CutSegmentEditor::summaryLabel() const { return m_summary; }

void CutSegmentEditor::refresh() {
    const Timeline timeline = inputs().timeline.get();
    const CutTrack* cuts = timeline.cuts();
    const CutSegment* cut = nullptr;
    if (cuts) {
        const auto found = std::ranges::find(cuts->segments, m_segmentID, &CutSegment::id);
        if (found != cuts->segments.end()) cut = &*found;
    }
    m_body->setHidden(cut == nullptr);
    if (!cut) return;
    m_reason->setText(cutReasonText(cut->reason));
    m_summary->setText(cutSummaryText(cut->endTime - cut->startTime));
}

// ---- mask and highlight --------------------------------------------------------------------------------

RegionSegmentEditor::RegionSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, TrackType kind,
                                         QWidget* parent)
    : SegmentEditorBase(inputs, segmentID, UiText::string("inspector.region.missing", "Segment not found"), 10, parent),
      m_kind(kind), m_styles(regionStyles(kind)) {
    m_times = new TimeRangeFields;
    addToBody(m_times);

    m_style = new QComboBox;
    for (RegionStyle style : m_styles) m_style->addItem(regionStyleTitle(style), static_cast<int>(style));
    m_style->setAccessibleName(UiText::string("inspector.region.style", "Style"));
    addToBody(labelledRow(UiText::string("inspector.region.style", "Style"), m_style, body()));
    connect(m_style, &QComboBox::activated, this, [this](int index) {
        if (!m_binding || index < 0) return;
        RegionSegment changed = m_binding->get();
        changed.style = static_cast<RegionStyle>(m_style->itemData(index).toInt());
        writeThrough(*m_binding, changed);
    });

    m_strength = new SliderWithField(UiText::string("inspector.region.strength", "Strength"), 100, 0, 100, 1,
                                     QStringLiteral("%"), 0);
    addToBody(m_strength);
    connect(m_strength, &SliderWithField::valueChanged, this, [this](double percent) {
        if (m_refreshing || !m_binding) return;
        const auto strength = strengthFromPercent(percent);
        if (!strength) return;
        RegionSegment changed = m_binding->get();
        changed.strength = *strength;
        writeThrough(*m_binding, changed);
    });

    auto* boxRow = new QWidget;
    auto* boxLayout = new QHBoxLayout(boxRow);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_boxes = secondaryText(QString(), Typography::callout(), boxRow);
    boxLayout->addWidget(m_boxes);
    boxLayout->addStretch(1);
    m_removeBox = new QPushButton(UiText::string("inspector.region.remove_box", "Remove selected box"), boxRow);
    boxLayout->addWidget(m_removeBox);
    addToBody(boxRow);
    connect(m_removeBox, &QPushButton::clicked, this, [this] {
        if (this->inputs().onRemoveRegionBox) this->inputs().onRemoveRegionBox();
    });

    auto* hint = secondaryText(
        kind == TrackType::highlight
            ? UiText::string("inspector.region.highlight_hint",
                             "Drag on the preview to add a box. Everything outside the boxes is dimmed or blurred.")
            : UiText::string("inspector.region.mask_hint",
                             "Blend hides content completely. Blur and pixelate can leave hints of short text."),
        Typography::caption(), body());
    hint->setWordWrap(true);
    addToBody(hint);
    refresh();
}

QLabel* RegionSegmentEditor::boxCountLabel() const { return m_boxes; }

void RegionSegmentEditor::refresh() {
    m_binding = regionSegmentBinding(inputs().bindingSource(), m_segmentID, m_kind);
    showFound(m_binding.has_value());
    if (!m_binding) return;
    const RegionSegment segment = m_binding->get();
    bindTimes(m_times, *m_binding);
    // A stored style of the other kind matches no row: the picker then shows none.
    m_style->setCurrentIndex(m_style->findData(static_cast<int>(segment.style)));
    m_strength->setHidden(segment.style == RegionStyle::blend);
    {
        m_refreshing = true;
        if (!m_strength->slider()->isSliderDown()) m_strength->setValue(segment.strength * 100);
        m_refreshing = false;
    }
    m_boxes->setText(QString::fromStdString(
        L10n::format("inspector.region.boxes", "%d boxes", static_cast<int64_t>(segment.boxes.size()))));
    const auto selectedBox = inputs().selectedRegionBoxIndex ? inputs().selectedRegionBoxIndex() : std::nullopt;
    m_removeBox->setEnabled(canRemoveRegionBox(selectedBox, segment.boxes.size()));
}

}  // namespace vorlane
