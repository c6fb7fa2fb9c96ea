#include "Views/Editor/EditorMainView.h"

#include "App/State/AppNotifications.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/EditorViewModel.h"
#include "Views/Editor/EditorHostedViews.h"
#include "Views/ProjectTitleField.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

// Between the undo and redo buttons.
constexpr int kHistoryButtonSpacing = 3;

// In the text colour of the appearance shown.
QIcon symbol(const char* name) { return SymbolImage::icon(QString::fromLatin1(name), DesignColors::studioText()); }

StudioButton* iconButton(const char* symbolName, QWidget* parent, int iconSize = 14) {
    auto* button = new StudioButton(QString(), false, true, parent);
    button->setIcon(symbol(symbolName));
    button->setIconSize(QSize(iconSize, iconSize));
    return button;
}

void describe(QWidget* widget, const QString& tooltip, const QString& accessibleName) {
    widget->setToolTip(tooltip);
    widget->setAccessibleName(accessibleName);
}

// A borderless button that opens its menu at a press.
QToolButton* menuButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

}  // namespace

QWidget* EditorMainView::buildToolbar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("EditorToolbar"));
    bar->setFixedHeight(kToolbarHeight);
    TokenColors::setColor(bar, QPalette::Window, DesignColors::studioPanel());
    bar->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Spacing::xl, 0, Spacing::xl, 0);
    row->setSpacing(Spacing::md);

    // 1. The sidebar toggle.
    m_sidebarButton = iconButton("sidebar.left", bar, 15);
    m_sidebarButton->setObjectName(QStringLiteral("SidebarToggle"));
    connect(m_sidebarButton, &QAbstractButton::clicked, this, [this] {
        // The main window follows the preference as it is written.
        m_viewModel->setShowSidebar(!m_viewModel->showSidebar());
        refreshSidebarButton();
    });
    row->addWidget(m_sidebarButton);

    // 2. The title block: the name, and whether it is saved.
    auto* title = new QWidget(bar);
    title->setMinimumWidth(110);
    title->setMaximumWidth(240);
    auto* titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(Spacing::xxxs);
    EditorViewModel* model = m_viewModel.get();
    m_titleField = new ProjectTitleField(QString::fromStdString(model->projectName()), m_autoGenerateKeyframes,
                                         [model](const QString& name) { model->rename(name.toStdString()); },
                                         title);
    titleColumn->addWidget(m_titleField);
    m_saveStatus = new QLabel(title);
    m_saveStatus->setObjectName(QStringLiteral("SaveStatus"));
    m_saveStatus->setFont(Typography::caption());
    TokenColors::setColor(m_saveStatus, QPalette::WindowText, DesignColors::studioSecondary());
    titleColumn->addWidget(m_saveStatus);
    row->addWidget(title, 0, Qt::AlignVCenter);

    // 3. Flexible space, at least 16 px.
    row->addSpacerItem(new QSpacerItem(16, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // 4. Undo and redo.
    auto* history = new QHBoxLayout();
    history->setSpacing(kHistoryButtonSpacing);
    m_undoButton = iconButton("arrow.uturn.backward", bar);
    m_undoButton->setObjectName(QStringLiteral("Undo"));
    describe(m_undoButton, UiText::string("Undo \u00B7 Ctrl+Z"), UiText::string("Undo"));
    connect(m_undoButton, &QAbstractButton::clicked, this, &EditorMainView::undo);
    m_redoButton = iconButton("arrow.uturn.forward", bar);
    m_redoButton->setObjectName(QStringLiteral("Redo"));
    describe(m_redoButton, UiText::string("Redo \u00B7 Ctrl+Shift+Z"), UiText::string("Redo"));
    connect(m_redoButton, &QAbstractButton::clicked, this, &EditorMainView::redo);
    history->addWidget(m_undoButton);
    history->addWidget(m_redoButton);
    row->addLayout(history);

    // 5. A divider 20 px high with 4 px on each side.
    auto* padded = new QWidget(bar);
    auto* paddedRow = new QHBoxLayout(padded);
    paddedRow->setContentsMargins(Spacing::xxs, 0, Spacing::xxs, 0);
    auto* line = new QFrame(padded);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedSize(1, 20);
    TokenColors::setColor(line, QPalette::WindowText, DesignColors::studioStroke());
    paddedRow->addWidget(line);
    row->addWidget(padded, 0, Qt::AlignVCenter);

    // 6. The add-segment menu.
    m_addSegmentButton = menuButton(bar);
    m_addSegmentButton->setObjectName(QStringLiteral("AddSegment"));
    m_addSegmentButton->setText(UiText::string("editor.segment.add", "Add Segment"));
    m_addSegmentButton->setIcon(symbol("plus.diamond"));
    m_addSegmentButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addSegmentButton->setToolTip(UiText::string("Add a zoom, cursor effect or keystroke"));
    m_addSegmentButton->setContentsMargins(Spacing::sm, 0, Spacing::sm, 0);
    m_addSegmentButton->setMenu(buildAddSegmentMenu(m_addSegmentButton));
    row->addWidget(m_addSegmentButton);

    // 7. Auto zoom: the platform's own button look.
    auto* autoZoom = new QPushButton(symbol("sparkles"), UiText::string("Auto zoom"), bar);
    autoZoom->setObjectName(QStringLiteral("AutoZoom"));
    m_autoZoomButton = autoZoom;
    connect(autoZoom, &QPushButton::clicked, this, &EditorMainView::toggleGeneratorPanel);
    row->addWidget(autoZoom);

    // 8. Save, Ctrl+S, enabled only with unsaved changes.
    m_saveButton = iconButton("square.and.arrow.down", bar);
    m_saveButton->setObjectName(QStringLiteral("Save"));
    describe(m_saveButton, UiText::string("Save project \u00B7 Ctrl+S"), UiText::string("Save project"));
    connect(m_saveButton, &QAbstractButton::clicked, this, &EditorMainView::saveProject);
    // Ctrl+S saves at once: a shortcut on the button itself would click it only when its pressed look
    // ends, a tenth of a second later. Like the button, it needs unsaved changes; while a save runs
    // it waits, as every other input does.
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(saveShortcut, &QShortcut::activated, this, [this] {
        if (m_saveButton->isEnabled() && !m_viewModel->isSaving()) saveProject();
    });
    row->addWidget(m_saveButton);

    // 9. Project actions.
    m_actionsButton = menuButton(bar);
    m_actionsButton->setObjectName(QStringLiteral("ProjectActions"));
    m_actionsButton->setIcon(symbol("ellipsis"));
    m_actionsButton->setFixedSize(24, 30);
    describe(m_actionsButton, UiText::string("Project actions"), UiText::string("Project actions"));
    m_actionsButton->setMenu(buildProjectActionsMenu(m_actionsButton));
    row->addWidget(m_actionsButton);

    // 10. Export: always enabled (the save filter still holds clicks while a save runs).
    m_exportButton = new StudioButton(UiText::string("Export"), true, false, bar);
    m_exportButton->setObjectName(QStringLiteral("Export"));
    m_exportButton->setIcon(QIcon(SymbolImage::pixmap(QStringLiteral("square.and.arrow.up"), 32, Qt::white)));
    m_exportButton->setIconSize(QSize(14, 14));
    connect(m_exportButton, &QAbstractButton::clicked, this, &EditorMainView::showExportSheet);
    row->addWidget(m_exportButton);

    refreshSidebarButton();
    return bar;
}

QMenu* EditorMainView::buildAddSegmentMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Titles are looked up each time the menu opens, in the language of that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        struct Entry {
            const char* key;
            const char* english;
            const char* symbolName;
            TrackType type;
        };
        auto add = [&](const Entry& entry) {
            QAction* action = menu->addAction(symbol(entry.symbolName), UiText::string(entry.key, entry.english));
            const TrackType type = entry.type;
            connect(action, &QAction::triggered, this, [this, type] { addSegment(type); });
        };
        add({"editor.segment.zoom", "Zoom Segment", "arrow.up.left.and.arrow.down.right", TrackType::transform});
        add({"editor.segment.cursor", "Cursor Segment", "cursorarrow", TrackType::cursor});
        add({"editor.segment.keystroke", "Keystroke Segment", "keyboard", TrackType::keystroke});
        menu->addSeparator();
        add({"editor.segment.mask", "Mask", "eye.slash", TrackType::mask});
        add({"editor.segment.highlight", "Highlight", "scope", TrackType::highlight});
        menu->addSeparator();
        add({"editor.segment.cut", "Cut", "scissors", TrackType::cuts});
    });
    return menu;
}

void EditorMainView::addSegment(TrackType type) {
    // The playhead as it is now, not when the menu opened (playback may be running).
    m_viewModel->addSegmentAtPlayhead(type);
}

QMenu* EditorMainView::buildProjectActionsMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* record = menu->addAction(symbol("record.circle"), UiText::string("New recording"));
    connect(record, &QAction::triggered, this, [this] {
        if (m_context.startNewRecording) m_context.startNewRecording();
    });
    QAction* copy = menu->addAction(symbol("doc.on.doc"), UiText::string("Save project as\u2026"));
    connect(copy, &QAction::triggered, this, &EditorMainView::saveProjectAs);
    menu->addSeparator();
    QAction* settings = menu->addAction(symbol("slider.horizontal.3"), UiText::string("Advanced zoom settings"));
    connect(settings, &QAction::triggered, this, [this] {
        if (m_context.showGenerationSettings) m_context.showGenerationSettings();
    });
    QAction* shortcuts = menu->addAction(symbol("keyboard"), UiText::string("Keyboard shortcuts"));
    connect(shortcuts, &QAction::triggered, this, [this] {
        if (m_context.notifications) emit m_context.notifications->showKeyboardShortcuts();
    });
    menu->addSeparator();
    m_deleteAllAction = menu->addAction(SymbolImage::icon(QStringLiteral("trash"), DesignColors::destructive()),
                                        UiText::string("Delete all effects"));
    m_deleteAllAction->setObjectName(QStringLiteral("DeleteAllEffects"));
    connect(m_deleteAllAction, &QAction::triggered, this, &EditorMainView::askToDeleteAllEffects);
    return menu;
}

void EditorMainView::toggleGeneratorPanel() {
    if (m_generatorPanel && m_generatorPanel->isVisible()) {
        m_generatorPanel->hide();
        return;
    }
    if (!m_generatorPanel) {
        if (!m_context.generationSettings) return;   // no store of generation settings (tests)
        // A popup: a click outside closes it, which is the panel's "closed" state too.
        m_generatorPanel = new QFrame(this, Qt::Popup);
        m_generatorPanel->setObjectName(QStringLiteral("GeneratorPanelPopover"));
        auto* layout = new QVBoxLayout(m_generatorPanel);
        layout->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
        layout->addWidget(EditorHostedViews::generatorPanel(*m_viewModel, *m_context.generationSettings, m_generatorPanel));
    }
    m_generatorPanel->adjustSize();
    const QPoint below = m_autoZoomButton->mapToGlobal(QPoint(0, m_autoZoomButton->height() + 4));
    m_generatorPanel->move(below.x() + (m_autoZoomButton->width() - m_generatorPanel->width()) / 2, below.y());
    m_generatorPanel->show();
}

void EditorMainView::refreshSidebarButton() {
    const QString text = m_viewModel->showSidebar() ? UiText::string("Hide the sidebar") : UiText::string("Show the sidebar");
    describe(m_sidebarButton, text, text);
}

void EditorMainView::refreshToolbar() {
    const EditorViewModel& model = *m_viewModel;
    m_titleField->setName(QString::fromStdString(model.projectName()));
    m_saveStatus->setText(model.isSaving()            ? UiText::string("Saving\u2026")
                          : model.hasUnsavedChanges() ? UiText::string("Unsaved changes")
                                                      : UiText::string("Saved on this computer"));
    m_saveButton->setEnabled(model.hasUnsavedChanges());
    m_undoButton->setEnabled(model.canUndo());
    m_redoButton->setEnabled(model.canRedo());
    m_deleteAllAction->setEnabled(model.hasSegments());
}

}  // namespace vorlane
