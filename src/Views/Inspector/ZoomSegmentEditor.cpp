#include "Views/Inspector/ZoomSegmentEditor.h"

#include "DesignSystem/Components/DoubleSlider.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Inspector/InspectorValues.h"
#include "Views/Inspector/CenterPointPicker.h"
#include "Views/Inspector/InspectorFields.h"
#include "Views/Inspector/InspectorStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

TokenLabel* rowLabel(const QString& text, QWidget* parent) {
    auto* label = new TokenLabel(text, DesignColors::studioSecondary(), Typography::subheading(), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

TransformValue& endOf(CameraSegmentKind::Manual& manual, bool isStart) {
    return isStart ? manual.startTransform : manual.endTransform;
}

QPushButton* copyButton(const QString& text, const char* icon, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(Typography::caption());
    TokenColors::setSymbol(button, QString::fromLatin1(icon), 14, DesignColors::studioAccent());
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

}  // namespace

ZoomSegmentEditor::ZoomSegmentEditor(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent)
    : SegmentEditorBase(inputs, segmentID, UiText::string("inspector.zoom.missing", "Zoom segment not found"), 8, parent) {
    m_times = new TimeRangeFields;
    addToBody(m_times);

    // Manual controls: two zoom rows, a divider, and the closed "Position & motion" group.
    m_manual = new QWidget;
    auto* manual = new QVBoxLayout(m_manual);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(Spacing::sm);
    manual->addWidget(zoomRow(UiText::string("inspector.camera.zoom.start", "Start Zoom"), true, m_start));
    manual->addWidget(zoomRow(UiText::string("inspector.camera.zoom.end", "End Zoom"), false, m_end));
    manual->addWidget(inspectorDivider(m_manual));

    m_disclosure = new QToolButton(m_manual);
    // "&&": a single ampersand would mark the next letter as the button's mnemonic.
    m_disclosure->setText(UiText::string("Position & motion").replace(u'&', QStringLiteral("&&")));
    m_disclosure->setAccessibleName(UiText::string("Position & motion"));
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setCheckable(true);
    m_disclosure->setChecked(false);
    m_disclosure->setFont(Typography::text(TextSize::callout, QFont::Medium));
    manual->addWidget(m_disclosure);

    m_positionGroup = new QWidget(m_manual);
    auto* group = new QVBoxLayout(m_positionGroup);
    group->setContentsMargins(0, Spacing::md, 0, 0);
    group->setSpacing(Spacing::lg);
    group->addWidget(positionRow(UiText::string("inspector.camera.position.start", "Start Position"), true, m_start));
    m_copyPrevious = copyButton(UiText::string("inspector.camera.copy_previous", "Copy from Previous"), "arrow.left", m_positionGroup);
    group->addWidget(m_copyPrevious);
    group->addWidget(positionRow(UiText::string("inspector.camera.position.end", "End Position"), false, m_end));
    m_copyNext = copyButton(UiText::string("inspector.camera.copy_next", "Copy from Next"), "arrow.right", m_positionGroup);
    group->addWidget(m_copyNext);
    manual->addWidget(m_positionGroup);
    m_positionGroup->setHidden(true);

    auto showChevron = [this](bool open) {
        TokenColors::setSymbol(m_disclosure, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 12,
                               DesignColors::studioSecondary());
        m_positionGroup->setHidden(!open);
    };
    showChevron(false);
    connect(m_disclosure, &QToolButton::toggled, this, showChevron);

    // The value to copy is worked out on the click from the track as it is then; the buttons'
    // enabled state follows it at every refresh.
    connect(m_copyPrevious, &QPushButton::clicked, this, [this] {
        const auto value = transformFromPrevious(this->inputs().timeline.get().cameraTrack(), m_segmentID);
        if (value) writeTransform(true, [&](TransformValue& transform) { transform = *value; });
    });
    connect(m_copyNext, &QPushButton::clicked, this, [this] {
        const auto value = transformFromNext(this->inputs().timeline.get().cameraTrack(), m_segmentID);
        if (value) writeTransform(false, [&](TransformValue& transform) { transform = *value; });
    });
    addToBody(m_manual);

    // The note of a continuous segment.
    m_note = new QWidget;
    auto* note = new QHBoxLayout(m_note);
    note->setContentsMargins(0, Spacing::xxs, 0, 0);
    note->setSpacing(Spacing::xs);
    auto* info = new QLabel(m_note);
    TokenColors::setSymbol(info, QStringLiteral("info.circle"), 12, DesignColors::studioSecondary());
    note->addWidget(info, 0, Qt::AlignTop);
    auto* noteText = new TokenLabel(
        UiText::string("inspector.camera.continuous_info", "Continuous segment has no configurable options."),
        DesignColors::studioSecondary(), Typography::caption(), m_note);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);
    addToBody(m_note);
    refresh();
}

QWidget* ZoomSegmentEditor::zoomRow(const QString& label, bool isStart, EndControls& controls) {
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xxs);
    auto* header = new QHBoxLayout;
    header->addWidget(rowLabel(label, row));
    header->addStretch(1);
    controls.zoomPercent = new TokenLabel(QString(), DesignColors::studioSecondary(), Typography::mono(), row);
    header->addWidget(controls.zoomPercent);
    column->addLayout(header);

    auto* line = new QHBoxLayout;
    line->setSpacing(Spacing::sm);
    controls.zoomSlider = new DoubleSlider(row);
    controls.zoomSlider->setBounds(kMinimumZoom, kMaximumZoom, 0.1);
    controls.zoomSlider->setAccessibleName(label);
    line->addWidget(controls.zoomSlider, 1);
    controls.zoomField = new NumberField(1, row);
    controls.zoomField->setFixedWidth(50);
    controls.zoomField->setAccessibleName(label);
    line->addWidget(controls.zoomField);
    column->addLayout(line);

    connect(controls.zoomSlider, &DoubleSlider::doubleValueMoved, this, [this, isStart](double zoom) {
        writeTransform(isStart, [zoom](TransformValue& transform) { transform.zoom = zoom; });
    });
    connect(controls.zoomField, &NumberField::committed, this, [this, isStart](std::optional<double> typed) {
        if (!typed) return;
        const double zoom = clampedZoom(*typed);
        writeTransform(isStart, [zoom](TransformValue& transform) { transform.zoom = zoom; });
    });
    return row;
}

QWidget* ZoomSegmentEditor::positionRow(const QString& label, bool isStart, EndControls& controls) {
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xxs);
    column->addWidget(rowLabel(label, row));

    ValueBinding<double> x{[this, isStart] { return readCenter(isStart, true); },
                           [this, isStart](const double& value) {
                               writeTransform(isStart, [value](TransformValue& transform) { transform.center.x = value; });
                           }};
    ValueBinding<double> y{[this, isStart] { return readCenter(isStart, false); },
                           [this, isStart](const double& value) {
                               writeTransform(isStart, [value](TransformValue& transform) { transform.center.y = value; });
                           }};
    controls.picker = new CenterPointPicker(x, y, [this] {
        if (this->inputs().onSegmentChange) this->inputs().onSegmentChange();
    }, row);
    controls.picker->setFixedHeight(100);
    controls.picker->setAccessibleName(label);
    controls.picker->setAccessibleDescription(UiText::string("Use the X and Y fields below to set the exact position."));
    column->addWidget(controls.picker);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(Spacing::sm);
    auto axis = [&](const QString& caption, NumberField*& field, bool isX) {
        auto* name = new TokenLabel(caption, DesignColors::studioSecondary(), Typography::caption(), row);
        name->setFixedWidth(12);
        fields->addWidget(name);
        field = new NumberField(2, row);
        field->setAccessibleName(label + (isX ? QStringLiteral(" X") : QStringLiteral(" Y")));
        fields->addWidget(field, 1);
        connect(field, &NumberField::committed, this, [this, isStart, isX](std::optional<double> typed) {
            if (!typed) return;
            const double value = clampedUnit(*typed);
            writeTransform(isStart, [value, isX](TransformValue& transform) {
                (isX ? transform.center.x : transform.center.y) = value;
            });
            if (this->inputs().onSegmentChange) this->inputs().onSegmentChange();
        });
    };
    axis(UiText::string("inspector.camera.axis.x", "X"), controls.xField, true);
    axis(UiText::string("inspector.camera.axis.y", "Y"), controls.yField, false);
    column->addLayout(fields);
    return row;
}

double ZoomSegmentEditor::readZoom(bool isStart) const {
    if (!m_binding) return 1;
    const CameraSegment segment = m_binding->get();
    const auto* manual = segment.kind.asManual();
    return manual ? (isStart ? manual->startTransform : manual->endTransform).zoom : 1;
}

double ZoomSegmentEditor::readCenter(bool isStart, bool isX) const {
    if (!m_binding) return 0.5;
    const CameraSegment segment = m_binding->get();
    const auto* manual = segment.kind.asManual();
    if (!manual) return 0.5;
    const NormalizedPoint& center = (isStart ? manual->startTransform : manual->endTransform).center;
    return isX ? center.x : center.y;
}

void ZoomSegmentEditor::writeTransform(bool isStart, const std::function<void(TransformValue&)>& change) {
    if (!m_binding) return;
    CameraSegment segment = m_binding->get();
    if (auto* manual = std::get_if<CameraSegmentKind::Manual>(&segment.kind.value)) change(endOf(*manual, isStart));
    writeThrough(*m_binding, segment);
}

void ZoomSegmentEditor::refreshEnd(const CameraSegment& segment, bool isStart, EndControls& controls) {
    const auto* manual = segment.kind.asManual();
    const TransformValue transform = manual ? (isStart ? manual->startTransform : manual->endTransform) : TransformValue{};
    controls.zoomPercent->setText(zoomPercentText(transform.zoom));
    if (!controls.zoomSlider->isSliderDown()) controls.zoomSlider->showValue(transform.zoom);
    controls.zoomField->showValue(transform.zoom);
    controls.xField->showValue(transform.center.x);
    controls.yField->showValue(transform.center.y);
    controls.picker->update();
}

void ZoomSegmentEditor::refresh() {
    m_binding = cameraSegmentBinding(inputs().bindingSource(), m_segmentID);
    showFound(m_binding.has_value());
    if (!m_binding) return;
    const CameraSegment segment = m_binding->get();
    bindTimes(m_times, *m_binding);
    const bool isManual = segment.kind.isManual();
    m_manual->setHidden(!isManual);
    m_note->setHidden(isManual);
    if (!isManual) return;
    refreshEnd(segment, true, m_start);
    refreshEnd(segment, false, m_end);
    const CameraTrack* track = inputs().timeline.get().cameraTrack();
    m_copyPrevious->setEnabled(transformFromPrevious(track, m_segmentID).has_value());
    m_copyNext->setEnabled(transformFromNext(track, m_segmentID).has_value());
}

}  // namespace vorlane
