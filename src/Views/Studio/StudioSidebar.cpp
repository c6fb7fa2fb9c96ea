#include "Views/Studio/StudioSidebar.h"

#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"
#include "Views/Studio/KeyboardShortcutHelpView.h"
#include "Views/Studio/ReelSetupView.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace vorlane {

using studio::plainLabel;
using studio::systemFont;

namespace {

// Between the rows of the sidebar.
constexpr int kRowSpacing = 14;

// A plain action row: symbol and title, 12 px, padded 8 × 6, the whole row clickable.
QToolButton* actionButton(const QString& title, const char* symbol) {
    auto* row = new QToolButton;
    row->setText(title);
    TokenColors::setSymbol(row, QString::fromLatin1(symbol), 14, DesignColors::studioText());
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setAutoRaise(true);
    row->setFont(systemFont(TextSize::callout));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setStyleSheet(QStringLiteral("QToolButton { padding: 6px 8px; text-align: left; }"));
    return row;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

}  // namespace

// MARK: - A recent project's row

RecentProjectRow::RecentProjectRow(RecentProjectInfo entry, bool open, QWidget* parent)
    : QAbstractButton(parent), m_entry(std::move(entry)), m_open(open) {
    setObjectName(QStringLiteral("recentProject"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QString name = QString::fromStdString(m_entry.name);
    if (m_open) name += QStringLiteral(", open now");
    setAccessibleName(name);
    setText(QString::fromStdString(m_entry.name));
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QSize RecentProjectRow::sizeHint() const { return {StudioSidebar::kWidth - 32, 6 + 16 + 2 + 13 + 6}; }

void RecentProjectRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = DesignColors::studioAccent().current();
    if (m_open || underMouse()) {
        QColor tint = accent;
        tint.setAlphaF(m_open ? 0.15 : 0.07);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), CornerRadius::md, CornerRadius::md);
        painter.fillPath(shape, tint);
    }
    const QPixmap film = SymbolImage::pixmap(QStringLiteral("film"), 14, accent);
    painter.drawPixmap(8 + (18 - 14) / 2, (height() - 14) / 2, film);
    const int left = 8 + 18 + 8;
    const int width = this->width() - left - 8;
    QFont nameFont = systemFont(TextSize::callout, m_open ? QFont::DemiBold : QFont::Normal);
    painter.setFont(nameFont);
    painter.setPen(DesignColors::studioText().current());
    const QString name = QFontMetrics(nameFont).elidedText(QString::fromStdString(m_entry.name), Qt::ElideRight, width);
    painter.drawText(QRect(left, 6, width, 16), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(systemFont(TextSize::caption));
    painter.setPen(DesignColors::studioSecondary().current());
    painter.drawText(QRect(left, 6 + 16 + 2, width, 13), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(m_entry.formattedDate()));
}

// MARK: - The sidebar

StudioSidebar::StudioSidebar(StudioViewModel* projects, studio::StudioPickers pickers, Actions actions,
                             QString mirroringRequirementsURL, QWidget* parent)
    : QWidget(parent), m_projects(projects), m_pickers(std::move(pickers)), m_actions(std::move(actions)),
      m_requirementsURL(std::move(mirroringRequirementsURL)) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    TokenColors::setColor(this, QPalette::Window, DesignColors::controlBackground());
    TokenColors::setColor(this, QPalette::WindowText, DesignColors::studioText());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    column->setSpacing(kRowSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::md);
    auto* mark = new QLabel;
    TokenColors::setSymbol(mark, QStringLiteral("record.circle"), 28, DesignColors::studioAccent());
    mark->setFixedSize(28, 28);
    header->addWidget(mark);
    header->addWidget(plainLabel(QStringLiteral("Tessary"), systemFont(TextSize::body, QFont::DemiBold)), 1);
    column->addLayout(header);

    auto* record = new StudioButton(UiText::string("New recording"), true);
    record->setObjectName(QStringLiteral("newRecording"));
    record->setIcon(SymbolImage::pixmap(QStringLiteral("record.circle"), 16, Qt::white));
    record->setMinimumHeight(36);
    connect(record, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onNewRecording) m_actions.onNewRecording();
    });
    m_newRecording = record;
    column->addWidget(record);

    auto* actionRows = new QVBoxLayout;
    actionRows->setSpacing(Spacing::xxxs);
    auto* importRow = actionButton(UiText::string("Import video"), "square.and.arrow.down");
    connect(importRow, &QAbstractButton::clicked, this, [this] {
        if (!m_pickers.chooseVideo) return;
        if (auto file = m_pickers.chooseVideo(); file && m_actions.onOpenVideo) m_actions.onOpenVideo(*file, std::nullopt);
    });
    auto* openRow = actionButton(UiText::string("Open project"), "folder");
    connect(openRow, &QAbstractButton::clicked, this, [this] {
        if (!m_pickers.chooseProject) return;
        if (auto package = m_pickers.chooseProject(); package && m_actions.onOpenProject) m_actions.onOpenProject(*package);
    });
    auto* reelRow = actionButton(UiText::string("Create a Reel"), "rectangle.portrait");
    connect(reelRow, &QAbstractButton::clicked, this, &StudioSidebar::showReelSetup);
    for (QToolButton* row : {importRow, openRow, reelRow}) {
        actionRows->addWidget(row);
        m_actionRows.push_back(row);
    }
    column->addLayout(actionRows);
    column->addWidget(divider());

    QFont sectionFont = systemFont(TextSize::caption, QFont::DemiBold);
    sectionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    column->addWidget(plainLabel(UiText::string("RECENT PROJECTS"), sectionFont, true));
    m_emptyHint = plainLabel(UiText::string("Your recordings show up here."), systemFont(TextSize::callout), true);
    m_emptyHint->setObjectName(QStringLiteral("recentEmptyHint"));
    column->addWidget(m_emptyHint);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(Spacing::xxxs);
    m_rows->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(divider());

    auto* bottom = new QHBoxLayout;
    auto* settings = actionButton(UiText::string("Settings"), "gearshape");
    settings->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onShowSettings) m_actions.onShowSettings();
    });
    bottom->addWidget(settings);
    bottom->addStretch(1);
    m_bottomHolder = new QVBoxLayout;
    m_bottomHolder->setContentsMargins(0, 0, 0, 0);
    m_help = new ShortcutHelpButton(ShortcutContext::welcome);
    m_bottomHolder->addWidget(m_help);
    bottom->addLayout(m_bottomHolder);
    column->addLayout(bottom);

    if (m_projects) {
        connect(m_projects, &StudioViewModel::recentProjectsChanged, this, &StudioSidebar::rebuildRows);
        connect(m_projects, &StudioViewModel::renameFailed, this, &StudioSidebar::showRenameError);
    }
    rebuildRows();
}

void StudioSidebar::setProjectOpen(bool open) {
    if (open == m_projectOpen) return;
    m_projectOpen = open;
    // The help button's context is fixed when it is made: a new one for the other context.
    m_help->deleteLater();
    m_help = new ShortcutHelpButton(open ? ShortcutContext::editor : ShortcutContext::welcome);
    m_bottomHolder->addWidget(m_help);
    rebuildRows();
}

std::vector<RecentProjectRow*> StudioSidebar::projectRows() const {
    std::vector<RecentProjectRow*> rows;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<RecentProjectRow*>(m_rows->itemAt(i)->widget())) rows.push_back(row);
    return rows;
}

void StudioSidebar::rebuildRows() {
    for (RecentProjectRow* row : projectRows()) {
        m_rows->removeWidget(row);
        row->deleteLater();
    }
    const std::vector<StudioViewModel::RecentProject> recents =
        m_projects ? m_projects->recentProjects() : std::vector<StudioViewModel::RecentProject>{};
    m_emptyHint->setVisible(recents.empty());
    int index = 0;
    for (const StudioViewModel::RecentProject& entry : recents) {
        auto* row = new RecentProjectRow(entry.info, entry.isOpen);
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (row->isOpenProject() || !m_actions.onOpenProject) return;
            m_actions.onOpenProject(row->entry().packageURL);
        });
        connect(row, &QWidget::customContextMenuRequested, this, [this, row](const QPoint& at) {
            QMenu* menu = makeContextMenu(row);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
        m_rows->insertWidget(index++, row);
    }
}

QMenu* StudioSidebar::makeContextMenu(RecentProjectRow* row) {
    auto* menu = new QMenu(this);
    const RecentProjectInfo entry = row->entry();
    menu->addAction(UiText::string("Rename\u2026"), this, [this, entry] { beginRename(entry); });
    menu->addAction(UiText::string("Show in File Manager"), this, [this, entry] {
        if (m_projects) m_projects->showInFileManager(entry.packageURL);
    });
    QAction* remove = menu->addAction(UiText::string("Remove from recent projects"), this, [this, entry] {
        if (m_projects) m_projects->removeFromRecent(entry.id);
    });
    remove->setEnabled(!row->isOpenProject());
    return menu;
}

void StudioSidebar::beginRename(const RecentProjectInfo& entry) {
    if (m_renameAlert) return;
    auto* alert = new QDialog(window());
    alert->setObjectName(QStringLiteral("renameAlert"));
    alert->setWindowTitle(UiText::string("Rename project"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(alert);
    column->addWidget(plainLabel(UiText::string("Rename project"), systemFont(TextSize::body, QFont::DemiBold)));
    auto* field = new QLineEdit(QString::fromStdString(entry.name));
    field->setObjectName(QStringLiteral("renameField"));
    field->setPlaceholderText(UiText::string("Name"));
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel = buttons->addButton(UiText::string("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* rename = buttons->addButton(UiText::string("Rename"), QDialogButtonBox::AcceptRole);
    rename->setObjectName(QStringLiteral("renameButton"));
    rename->setDefault(true);
    Q_UNUSED(cancel);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, alert, [this, alert, field, entry] {
        const std::string name = field->text().toStdString();
        alert->accept();
        // The cleaning and the blank name belong to the rename itself.
        if (m_projects) m_projects->rename(entry, name);
    });
    column->addWidget(buttons);
    m_renameAlert = alert;
    alert->open();
}

void StudioSidebar::showRenameError(const QString& message) {
    if (m_renameError) m_renameError->close();
    auto* alert = new QMessageBox(QMessageBox::Warning, UiText::string("Couldn\u2019t rename this project"), message,
                                  QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("renameErrorAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(UiText::string("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_renameError = alert;
    alert->open();
}

void StudioSidebar::showReelSetup() {
    if (m_reel) return;
    auto* sheet = new ReelSetupView(m_pickers.chooseReelVideo, m_requirementsURL, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &ReelSetupView::videoChosen, this, [this, sheet](const std::filesystem::path& file) {
        m_pendingReel = ImportReelVideo{file};
        sheet->accept();
    });
    connect(sheet, &ReelSetupView::windowChosen, this, [this, sheet] {
        m_pendingReel = RecordReelWindow{};
        sheet->accept();
    });
    // However the sheet goes, the choice (if any) runs once after it.
    connect(sheet, &QDialog::finished, this, [this] {
        QMetaObject::invokeMethod(this, &StudioSidebar::performPendingReelAction, Qt::QueuedConnection);
    });
    m_reel = sheet;
    sheet->open();
}

void StudioSidebar::performPendingReelAction() {
    const std::optional<ReelAction> action = std::exchange(m_pendingReel, std::nullopt);
    if (!action) return;
    if (std::holds_alternative<RecordReelWindow>(*action)) {
        if (m_actions.onStartReelRecording) m_actions.onStartReelRecording();
        return;
    }
    if (m_actions.onOpenVideo)
        m_actions.onOpenVideo(std::get<ImportReelVideo>(*action).file,
                              RenderSettings::forNewRecording(ProjectVideoFormat::reel, false));
}

}  // namespace vorlane
