#include "Views/Inspector/InspectorView.h"

#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Editor/CaptionsController.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Inspector/CaptionSection.h"
#include "Views/Inspector/CaptionTextEditor.h"
#include "Views/Inspector/AudioVoiceRows.h"
#include "Views/Inspector/CaptionsControls.h"
#include "Views/Inspector/InspectorCategoryButton.h"
#include "Views/Inspector/InspectorGuidance.h"
#include "Views/Inspector/SegmentEditors.h"
#include "Views/Inspector/SettingsInspector.h"
#include "Views/Inspector/ZoomSegmentEditor.h"
#include "Views/Inspector/InspectorStyle.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vorlane {

namespace {

// Between the buttons of the category rail.
constexpr int kCategoryRailSpacing = 3;

// The captions category's controls, handed the caption track again at every refresh.
class CaptionsTab : public InspectorSection {
public:
    CaptionsTab(const InspectorInputs& inputs, QWidget* parent) : InspectorSection(inputs, parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_controls = new CaptionsControls(*inputs.captions, track(), this);
        layout->addWidget(m_controls);
    }
    void refresh() override { m_controls->setTrack(track()); }

private:
    std::optional<CaptionTrack> track() const {
        const Timeline timeline = inputs().timeline.get();
        if (const CaptionTrack* found = timeline.captionTrack()) return *found;
        return std::nullopt;
    }
    CaptionsControls* m_controls;
};

// The text editor of the selected caption: made again when the stored texts change while the user
// is not typing in it, so an edit in progress is never replaced.
class CaptionSegmentSection : public InspectorSection {
public:
    CaptionSegmentSection(const InspectorInputs& inputs, Uuid segmentID, QWidget* parent)
        : InspectorSection(inputs, parent), m_segmentID(segmentID) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        refresh();
    }
    void refresh() override {
        const Timeline timeline = inputs().timeline.get();
        const CaptionTrack* track = timeline.captionTrack();
        const CaptionSegment* caption = nullptr;
        if (track) {
            const auto found = std::ranges::find(track->segments, m_segmentID, &CaptionSegment::id);
            if (found != track->segments.end()) caption = &*found;
        }
        if (m_editor && caption && m_editor->caption() == *caption) return;
        if (m_editor && m_editor->isFocused() && caption) return;
        if (m_editor) {
            m_editor->hide();   // hands its texts over first
            m_editor->deleteLater();
            m_editor = nullptr;
        }
        m_editor = makeCaptionSection(timeline, m_segmentID, inputs().captions, this);
        if (m_editor) layout()->addWidget(m_editor);
        setHidden(m_editor == nullptr);
    }

private:
    Uuid m_segmentID;
    QPointer<CaptionTextEditor> m_editor;
};

}  // namespace

InspectorView::InspectorView(InspectorInputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("inspector"));
    setFixedWidth(kWidth);
    setFont(Typography::callout());
    setAutoFillBackground(true);
    TokenColors::setColor(this, QPalette::Window, DesignColors::studioPanel());
    TokenColors::setColor(this, QPalette::Highlight, DesignColors::studioAccent());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildRail();
    layout->addWidget(m_rail);
    layout->addWidget(inspectorDivider(this));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    if (m_inputs.selection) m_follower.emplace(m_inputs.selection());
    else m_follower.emplace(SegmentSelection{});
    refresh();
}

InspectorView::InspectorView(EditorViewModel& editor, QWidget* parent) : InspectorView(editor.inspectorInputs(), parent) {
    setProjectSettingsFactory(&makeSettingsInspector);
    // The take's plain values can change with the project (a new voice); the bindings read live.
    auto follow = [this, &editor] {
        InspectorInputs next = editor.inspectorInputs();
        m_inputs.voiceOver = next.voiceOver;
        m_inputs.hasSystemAudio = next.hasSystemAudio;
        m_inputs.hasMicrophoneAudio = next.hasMicrophoneAudio;
        m_inputs.hasWebcam = next.hasWebcam;
        m_inputs.sourceSize = next.sourceSize;
        refresh();
    };
    m_editorConnections = {
        connect(&editor, &EditorViewModel::projectChanged, this, follow),
        connect(&editor, &EditorViewModel::selectionChanged, this, &InspectorView::refresh),
        connect(&editor, &EditorViewModel::selectedRegionBoxChanged, this, &InspectorView::refresh),
    };
}

InspectorView::~InspectorView() {
    for (const auto& connection : m_editorConnections) disconnect(connection);
}

void InspectorView::setInputs(InspectorInputs inputs) {
    m_inputs = std::move(inputs);
    m_pageKey.reset();   // controls and callbacks may have come or gone: build the page again
    refresh();
}

void InspectorView::setProjectSettingsFactory(ProjectSettingsFactory factory) {
    m_projectSettings = std::move(factory);
    m_pageKey.reset();
    refresh();
}

InspectorTab InspectorView::selectedTab() const {
    return m_inputs.selectedTab ? m_inputs.selectedTab->get() : m_ownTab;
}

void InspectorView::setSelectedTab(InspectorTab tab) {
    writeTab(tab);
    refresh();
}

void InspectorView::writeTab(InspectorTab tab) {
    const InspectorTab before = selectedTab();
    if (m_inputs.selectedTab) m_inputs.selectedTab->set(tab);
    else m_ownTab = tab;
    if (selectedTab() != before) emit selectedTabChanged(selectedTab());
}

InspectorCategoryButton* InspectorView::categoryButton(InspectorTab tab) const {
    const auto found = m_buttons.find(tab);
    return found == m_buttons.end() ? nullptr : found->second;
}

void InspectorView::buildRail() {
    m_rail = new QWidget(this);
    m_rail->setAccessibleName(UiText::string("Inspector categories"));
    auto* row = new QHBoxLayout(m_rail);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(kCategoryRailSpacing);
    for (InspectorTab tab : kAllInspectorTabs) {
        auto* button = new InspectorCategoryButton(tab, false, m_rail);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { setSelectedTab(tab); });
        row->addWidget(button, 1);
        m_buttons[tab] = button;
    }
}

void InspectorView::refresh() {
    if (m_refreshing) {   // a write made while refreshing asks again: run once more afterwards
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        const SegmentSelection selection = m_inputs.selection ? m_inputs.selection() : SegmentSelection{};
        if (const auto tab = m_follower->selectionChanged(selection)) writeTab(*tab);
        const InspectorTab tab = selectedTab();
        for (const auto& [buttonTab, button] : m_buttons) button->setSelected(buttonTab == tab);

        PageKey key{tab,
                    inspectorPage({tab, &selection, bool(m_inputs.onZoomModeChange), m_inputs.captions != nullptr}),
                    std::nullopt};
        if (std::ranges::find(key.elements, InspectorPageElement::selectedSegment) != key.elements.end())
            key.editedSegment = selection.single();
        if (m_pageKey && *m_pageKey == key) {
            refreshInPlace();
        } else {
            const bool newTab = !m_pageKey || m_pageKey->tab != tab;
            m_elements = key.elements;
            m_pageKey = std::move(key);
            rebuildPage(tab, selection, newTab);
        }
    } while (m_refreshAgain);
    m_refreshing = false;
}

void InspectorView::refreshInPlace() {
    for (const QPointer<QWidget>& widget : m_refreshable)
        if (auto* section = qobject_cast<InspectorSection*>(widget.data())) section->refresh();
}

void InspectorView::rebuildPage(InspectorTab tab, const SegmentSelection& selection, bool scrollToTop) {
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();   // the control that asked for this change may be on it
    }
    m_elementWidgets.clear();
    m_refreshable.clear();
    m_deleteSelected = nullptr;
    m_segmentEditor = nullptr;

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("inspectorPage-%1").arg(QString::fromLatin1(rawValue(tab))));
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    column->setSpacing(Spacing::xxl);
    for (InspectorPageElement element : m_elements) {
        QWidget* widget = makeElement(element, tab, selection);
        if (!widget) continue;
        widget->setParent(m_page);
        column->addWidget(widget);
        m_elementWidgets.emplace_back(element, widget);
        if (qobject_cast<InspectorSection*>(widget)) m_refreshable.emplace_back(widget);
    }
    column->addStretch(1);
    m_scroll->setWidget(m_page);
    m_scroll->verticalScrollBar()->setValue(scrollToTop ? 0 : scrolled);
}

QWidget* InspectorView::makeElement(InspectorPageElement element, InspectorTab tab, const SegmentSelection& selection) {
    using E = InspectorPageElement;
    switch (element) {
    case E::header: {
        auto* header = new TokenLabel(QString::fromLatin1(title(tab)), DesignColors::studioText(),
                                      Typography::text(TextSize::title3, QFont::DemiBold));
        header->setTextFormat(Qt::PlainText);
        header->setAccessibleName(QString::fromLatin1(title(tab)));
        return header;
    }
    case E::zoomMode: return new ZoomModeSection(m_inputs);
    case E::selectedSegment: return makeSelectedSegmentControls(*selection.single());
    case E::multipleSelection: return new MultipleSelectionControls(m_inputs);
    case E::divider: return inspectorDivider(nullptr);
    case E::projectSettings:
        if (m_projectSettings) return m_projectSettings(tab, m_inputs);
        return tab == InspectorTab::audio ? new AudioVoiceRows(m_inputs) : nullptr;
    case E::zoomGuidance: return new ZoomGuidance(m_inputs);
    case E::captionsControls: return m_inputs.captions ? new CaptionsTab(m_inputs, nullptr) : nullptr;
    case E::privacyGuidance: return new PrivacyGuidance(m_inputs);
    }
    return nullptr;
}

namespace {
// The header, delete button and editor of the single selected segment; refreshing it refreshes
// the editor.
class SelectedSegmentControls : public InspectorSection {
public:
    SelectedSegmentControls(const InspectorInputs& inputs, QWidget* editor, QToolButton*& deleteButton,
                            const SegmentIdentifier& segment)
        : InspectorSection(inputs, nullptr), m_editor(editor) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::lg);
        auto* header = new QHBoxLayout;
        const QString name = QString::fromStdString(trackName(segment.trackType)).toLower();
        auto* title = new TokenLabel(UiText::format("Selected %@", "Selected %@", name.toStdString()),
                                     DesignColors::studioText(), Typography::text(TextSize::callout, QFont::DemiBold), this);
        title->setTextFormat(Qt::PlainText);
        header->addWidget(title, 1, Qt::AlignVCenter);
        deleteButton = new QToolButton(this);
        deleteButton->setAutoRaise(true);
        deleteButton->setFixedSize(26, 26);
        TokenColors::setSymbol(deleteButton, QStringLiteral("trash"), 14, DesignColors::destructive());
        deleteButton->setToolTip(UiText::string("Delete selected segment"));
        deleteButton->setAccessibleName(UiText::string("Delete selected segment"));
        connect(deleteButton, &QToolButton::clicked, this, [this, segment] {
            if (this->inputs().onDeleteSegment) this->inputs().onDeleteSegment(segment.id, segment.trackType);
        });
        header->addWidget(deleteButton, 0, Qt::AlignVCenter);
        column->addLayout(header);
        if (m_editor) {
            m_editor->setParent(this);
            column->addWidget(m_editor);
        }
    }
    void refresh() override {
        if (auto* section = qobject_cast<InspectorSection*>(m_editor.data())) section->refresh();
    }

private:
    QPointer<QWidget> m_editor;
};
}  // namespace

QWidget* InspectorView::makeSelectedSegmentControls(const SegmentIdentifier& segment) {
    m_segmentEditor = makeSegmentEditor(segment, nullptr);
    return new SelectedSegmentControls(m_inputs, m_segmentEditor, m_deleteSelected, segment);
}

QWidget* InspectorView::makeSegmentEditor(const SegmentIdentifier& segment, QWidget* parent) {
    switch (segment.trackType) {
    case TrackType::transform: return new ZoomSegmentEditor(m_inputs, segment.id, parent);
    case TrackType::cursor: return new CursorSegmentEditor(m_inputs, segment.id, parent);
    case TrackType::keystroke: return new KeystrokeSegmentEditor(m_inputs, segment.id, parent);
    case TrackType::audio: return new AudioSegmentEditor(m_inputs, segment.id, parent);
    case TrackType::mask:
    case TrackType::highlight: return new RegionSegmentEditor(m_inputs, segment.id, segment.trackType, parent);
    case TrackType::cuts: return new CutSegmentEditor(m_inputs, segment.id, parent);
    case TrackType::captions: return new CaptionSegmentSection(m_inputs, segment.id, parent);
    }
    return nullptr;
}

QWidget* InspectorView::pageWidget(InspectorPageElement element) const {
    for (const auto& [kind, widget] : m_elementWidgets)
        if (kind == element) return widget;
    return nullptr;
}

QLabel* InspectorView::headerLabel() const {
    return qobject_cast<QLabel*>(pageWidget(InspectorPageElement::header));
}

}  // namespace vorlane
