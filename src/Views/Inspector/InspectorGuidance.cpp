#include "Views/Inspector/InspectorGuidance.h"

#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "Views/Inspector/InspectorStyle.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

TokenLabel* text(const QString& content, const AdaptiveColor& color, const QFont& font, QWidget* parent,
                 bool wraps = false) {
    auto* label = new TokenLabel(content, color, font, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A bordered button of the regular size whose label fills the width it is given.
QPushButton* wideButton(const QString& label, const char* icon, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    TokenColors::setSymbol(button, QString::fromLatin1(icon), 14, DesignColors::studioText());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(28);
    return button;
}

constexpr ZoomMode kZoomModes[] = {ZoomMode::off, ZoomMode::pressAndHold, ZoomMode::automatic};

}  // namespace

// ---- zoom mode ---------------------------------------------------------------------------------------

QString ZoomModeSection::optionText(ZoomMode mode) {
    switch (mode) {
    case ZoomMode::off: return QStringLiteral("No zoom");
    case ZoomMode::pressAndHold: return QStringLiteral("Press and hold");
    case ZoomMode::automatic: return QStringLiteral("Automatic");
    }
    return {};
}

QString ZoomModeSection::descriptionText(ZoomMode mode) {
    switch (mode) {
    case ZoomMode::off: return QStringLiteral("The whole screen, the whole time. Add a zoom yourself with Add zoom.");
    case ZoomMode::pressAndHold:
        return QStringLiteral("While recording, press and hold the click for about a second where you want to zoom in. "
                              "It zooms back out 3 seconds after you let go.");
    case ZoomMode::automatic: return QStringLiteral("Tessary zooms in on your clicks and typing by itself.");
    }
    return {};
}

ZoomModeSection::ZoomModeSection(const InspectorInputs& inputs, QWidget* parent) : InspectorSection(inputs, parent) {
    auto* layout = column(this, Spacing::sm);
    auto* options = new QWidget(this);
    options->setAccessibleName(UiText::string("Zoom"));   // the picker's label, not shown
    auto* optionsLayout = column(options, Spacing::xxs);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (ZoomMode mode : kZoomModes) {
        auto* button = new QRadioButton(optionText(mode), options);
        m_group->addButton(button, static_cast<int>(mode));
        optionsLayout->addWidget(button);
    }
    layout->addWidget(options);
    m_description = text(QString(), DesignColors::studioSecondary(), Typography::text(TextSize::subheadline), this, true);
    layout->addWidget(m_description);

    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (this->inputs().onZoomModeChange) this->inputs().onZoomModeChange(static_cast<ZoomMode>(id));
        refresh();   // the choice shows the timeline's mode, whatever the caller made of it
    });
    refresh();
}

QRadioButton* ZoomModeSection::option(ZoomMode mode) const {
    return static_cast<QRadioButton*>(m_group->button(static_cast<int>(mode)));
}

QLabel* ZoomModeSection::description() const { return m_description; }

void ZoomModeSection::refresh() {
    const ZoomMode effective = inputs().timeline.get().effectiveZoomMode();
    option(effective)->setChecked(true);
    m_description->setText(descriptionText(effective));
}

// ---- guidance ----------------------------------------------------------------------------------------

ZoomGuidance::ZoomGuidance(const InspectorInputs& inputs, QWidget* parent) : QWidget(parent) {
    auto* layout = column(this, Spacing::lg);
    layout->addWidget(text(UiText::string("Bring the important details closer."), DesignColors::studioText(),
                           Typography::text(TextSize::callout, QFont::Medium), this));
    layout->addWidget(
        text(UiText::string("Select a zoom on the timeline to adjust its scale and position, or add one at the playhead."),
             DesignColors::studioSecondary(), Typography::callout(), this, true));
    if (inputs.onAddZoom) {
        m_add = wideButton(UiText::string("Add zoom"), "plus", this);
        auto onAddZoom = inputs.onAddZoom;
        connect(m_add, &QPushButton::clicked, this, [onAddZoom] { onAddZoom(); });
        layout->addWidget(m_add);
    } else {
        auto* hint = new QWidget(this);
        auto* row = new QHBoxLayout(hint);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::xxs);
        auto* icon = new QLabel(hint);
        TokenColors::setSymbol(icon, QStringLiteral("plus"), 11, DesignColors::studioSecondary());
        row->addWidget(icon);
        row->addWidget(text(UiText::string("Choose Add zoom above the timeline."), DesignColors::studioSecondary(),
                            Typography::text(TextSize::subheadline), hint),
                       1);
        layout->addWidget(hint);
    }
}

PrivacyGuidance::PrivacyGuidance(const InspectorInputs& inputs, QWidget* parent) : QWidget(parent) {
    auto* layout = column(this, Spacing::lg);
    layout->addWidget(text(UiText::string("inspector.privacy.title", "Hide or spotlight part of the screen."),
                           DesignColors::studioText(), Typography::text(TextSize::callout, QFont::Medium), this));
    layout->addWidget(text(UiText::string("inspector.privacy.detail",
                                 "A mask covers an email, a key or a name. A highlight dims everything else. Both "
                                 "start at the playhead; drag their boxes on the preview."),
                           DesignColors::studioSecondary(), Typography::callout(), this, true));
    if (!inputs.onAddRegion) return;
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::sm);
    m_addMask = wideButton(UiText::string("inspector.privacy.add_mask", "Add mask"), "eye.slash", this);
    m_addHighlight = wideButton(UiText::string("inspector.privacy.add_highlight", "Add highlight"), "scope", this);
    auto onAddRegion = inputs.onAddRegion;
    connect(m_addMask, &QPushButton::clicked, this, [onAddRegion] { onAddRegion(TrackType::mask); });
    connect(m_addHighlight, &QPushButton::clicked, this, [onAddRegion] { onAddRegion(TrackType::highlight); });
    row->addWidget(m_addMask, 1);
    row->addWidget(m_addHighlight, 1);
    layout->addLayout(row);
}

// ---- several segments ----------------------------------------------------------------------------------

MultipleSelectionControls::MultipleSelectionControls(const InspectorInputs& inputs, QWidget* parent)
    : InspectorSection(inputs, parent) {
    auto* layout = column(this, Spacing::md);
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::xs);
    auto* icon = new QLabel(this);
    TokenColors::setSymbol(icon, QStringLiteral("rectangle.stack"), 14, DesignColors::studioText());
    header->addWidget(icon);
    m_count = text(QString(), DesignColors::studioText(), Typography::text(TextSize::callout, QFont::Medium), this);
    header->addWidget(m_count, 1);
    layout->addLayout(header);
    layout->addWidget(text(UiText::string("Select one segment to edit its settings."), DesignColors::studioSecondary(),
                           Typography::callout(), this, true));
    m_delete = new QPushButton(this);
    TokenColors::setSymbol(m_delete, QStringLiteral("trash"), 14, DesignColors::destructive());
    m_delete->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(m_delete);
    layout->addWidget(inspectorDivider(this));

    connect(m_delete, &QPushButton::clicked, this, [this] {
        const auto onDelete = this->inputs().onDeleteSegment;
        if (!onDelete || !this->inputs().selection) return;
        // A copy: deleting changes the selection while the loop runs.
        const SegmentSelection selected = this->inputs().selection();
        for (const SegmentIdentifier& segment : selected.segments) onDelete(segment.id, segment.trackType);
    });
    refresh();
}

QLabel* MultipleSelectionControls::countLabel() const { return m_count; }

void MultipleSelectionControls::refresh() {
    const auto count = static_cast<int64_t>(inputs().selection ? inputs().selection().segments.size() : 0);
    m_count->setText(UiText::format("inspector.selection.count", "%d Segments Selected", count));
    m_delete->setText(
        UiText::format("inspector.selection.delete_count", "Delete %d Segments", count));
}

}  // namespace vorlane
