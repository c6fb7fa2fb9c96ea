#include "Views/Studio/ContentView.h"

#include "App/Studio/StudioContentModel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "App/Studio/StudioViewModel.h"
#include "DesignSystem/UiText.h"
#include "Views/Studio/KeyboardShortcutHelpView.h"
#include "Views/Studio/MainWelcomeView.h"
#include "Views/Studio/StudioSidebar.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QDateTime>
#include <QLocale>
#include <QApplication>

#include <chrono>
#include <ctime>

namespace vorlane {

using studio::plainLabel;

namespace {

// Around the recovery banner's row.
constexpr int kRecoveryBannerPadding = 14;

// A banner row: symbol, text, a spacer and one button, on the tint at 10 %.
QWidget* banner(const QString& objectName, const char* symbolName, QLabel* text, QPushButton* button, int padding,
                const AdaptiveColor& tint) {
    auto* row = new QFrame;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(padding, padding, padding, padding);
    auto* symbol = new QLabel;
    TokenColors::setSymbol(symbol, QString::fromLatin1(symbolName), 14, tint);
    layout->addWidget(symbol);
    layout->addWidget(text, 1);
    layout->addWidget(button);
    row->setAutoFillBackground(true);
    TokenColors::setColor(row, QPalette::Window, tint, 0.1);
    return row;
}

}  // namespace

QWidget* ContentView::placeholder(const QString& objectName, const QString& title, const QString& detail) {
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* heading = plainLabel(title);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(Typography::heading());
    column->addWidget(heading);
    auto* line = plainLabel(detail);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(Typography::caption());
    TokenColors::setColor(line, QPalette::WindowText, DesignColors::studioSecondary());
    column->addWidget(line);
    column->addStretch(1);
    return box;
}

ContentView::ContentView(StudioContentModel& model, EditorViewFactory makeEditor, QWidget* parent)
    : ContentView(model, StudioServices{std::move(makeEditor), nullptr, {}, {}, {}, {}}, parent) {}

ContentView::ContentView(StudioContentModel& model, StudioServices services, QWidget* parent)
    : QWidget(parent), m_model(model), m_services(std::move(services)) {
    setObjectName(QStringLiteral("content"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    StudioSidebar::Actions sidebarActions;
    sidebarActions.onNewRecording = [this] { m_model.newRecording(); };
    sidebarActions.onStartReelRecording = [this] { m_model.startReelRecording(); };
    sidebarActions.onOpenVideo = [this](std::filesystem::path file, std::optional<RenderSettings> settings) {
        m_model.openVideo(std::move(file), std::move(settings));
    };
    sidebarActions.onOpenProject = [this](std::filesystem::path package) { m_model.openProject(std::move(package)); };
    sidebarActions.onShowSettings = m_services.showSettings;
    m_sidebar = new StudioSidebar(m_services.projects, m_services.pickers, std::move(sidebarActions),
                                  m_services.mirroringRequirementsURL);
    row->addWidget(m_sidebar);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    m_divider = divider;
    row->addWidget(m_divider);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_inputWarningText = plainLabel({});
    auto* dismiss = new QPushButton(UiText::string("Dismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_model.dismissInputWarning(); });
    m_inputWarning = banner(QStringLiteral("inputWarning"), "exclamationmark.triangle", m_inputWarningText, dismiss, Spacing::lg,
                            DesignColors::warning());
    column->addWidget(m_inputWarning);
    auto* review = new QPushButton(UiText::string("Review drafts"));
    connect(review, &QPushButton::clicked, this, [this] { m_model.reviewDrafts(); });
    m_recoveryBanner = banner(QStringLiteral("recoveryBanner"), "clock.arrow.circlepath",
                              plainLabel(UiText::string("Unfinished edits are available to recover.")), review, kRecoveryBannerPadding,
                              DesignColors::studioAccent());
    column->addWidget(m_recoveryBanner);

    m_main = new QStackedWidget;
    MainWelcomeView::Actions welcomeActions;
    welcomeActions.onStartRecording = [this] { m_model.newRecording(); };
    welcomeActions.onOpenVideo = [this](std::filesystem::path file) { m_model.openVideo(std::move(file)); };
    welcomeActions.onOpenProject = [this](std::filesystem::path package) { m_model.openProject(std::move(package)); };
    m_welcome = new MainWelcomeView(m_services.projects, m_services.pickers.chooseVideo, std::move(welcomeActions));
    m_main->addWidget(m_welcome);

    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("progress"));
    auto* progressColumn = new QVBoxLayout(m_progress);
    progressColumn->addStretch(1);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    progressColumn->addWidget(spinner, 0, Qt::AlignCenter);
    auto* creating = plainLabel(UiText::string("content.creating_project", "Creating project..."));
    creating->setFont(Typography::caption());
    creating->setContentsMargins(0, Spacing::sm, 0, 0);
    creating->setAlignment(Qt::AlignCenter);
    TokenColors::setColor(creating, QPalette::WindowText, DesignColors::studioSecondary());
    progressColumn->addWidget(creating);
    progressColumn->addStretch(1);
    m_main->addWidget(m_progress);

    column->addWidget(m_main, 1);
    row->addLayout(column, 1);

    connect(&m_model, &StudioContentModel::changed, this, &ContentView::refresh);
    connect(&m_model, &StudioContentModel::errorAlertRequested, this, [this](const QString& message) {
        m_errors.push_back({message, {}});
        showNextError();
    });
    connect(&m_model, &StudioContentModel::retryableErrorRequested, this,
            [this](const QString& message, std::function<void()> retry) {
                m_errors.push_back({message, std::move(retry)});
                showNextError();
            });
    if (m_services.projects) connect(m_services.projects, &StudioViewModel::recoveryChanged, this, &ContentView::fillRecovery);
    connect(&m_model, &StudioContentModel::keyboardShortcutsRequested, this, &ContentView::showShortcutHelp);
    connect(&m_model, &StudioContentModel::recoveryRequested, this, &ContentView::showRecovery);
    connect(&m_model, &StudioContentModel::recordingSetupRequested, this, &ContentView::showRecordingSetup);
    refresh();
}

ContentView::~ContentView() {
    // The children (the editor among them) go after this body, and the editor clears the undo state
    // on its way out: the model's change must not reach this half-destroyed view.
    m_model.disconnect(this);
    if (m_services.projects) m_services.projects->disconnect(this);
}

QWidget* ContentView::sidebar() const { return m_sidebar; }

QWidget* ContentView::currentMainContent() const { return m_main->currentWidget(); }

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    m_model.run(m_model.runStartupTask(), "The start-up task");
    if (m_model.showsRecordingSetup()) showRecordingSetup(true);
}

void ContentView::refresh() {
    const bool sidebar = m_model.isSidebarShown();
    m_sidebar->setVisible(sidebar);
    m_sidebar->setProjectOpen(m_model.currentProject().has_value());
    m_divider->setVisible(sidebar);

    const auto warning = m_model.inputWarningBanner();
    m_inputWarning->setVisible(warning.has_value());
    if (warning) m_inputWarningText->setText(QString::fromStdString(*warning));
    m_recoveryBanner->setVisible(m_model.showsRecoveryBanner());

    QWidget* shown = m_welcome;
    switch (m_model.mainContent()) {
    case StudioContentModel::MainContent::editor:
        if (!m_editor || m_editorSession != m_model.editorSessionID()) {
            // A new session discards the previous editor and builds another.
            if (m_editor) {
                m_main->removeWidget(m_editor);
                m_editor->deleteLater();
            }
            EditorViewArguments arguments{*m_model.currentProject(), m_model.recoveryRevision(),
                                          m_model.generateRecordingOnOpen()};
            m_editor = m_services.makeEditor ? m_services.makeEditor(arguments) : nullptr;
            if (!m_editor)
                m_editor = placeholder(QStringLiteral("editor"),
                                       QString::fromStdString(arguments.open.project.name),
                                       UiText::string("The editor screen is not built yet."));
            m_editorSession = m_model.editorSessionID();
            m_main->addWidget(m_editor);
        }
        shown = m_editor;
        break;
    case StudioContentModel::MainContent::progress: shown = m_progress; break;
    case StudioContentModel::MainContent::welcome: shown = m_welcome; break;
    }
    const bool progressAppears = shown == m_progress && m_main->currentWidget() != m_progress;
    m_main->setCurrentWidget(shown);
    if (progressAppears) m_model.progressViewAppeared();
}

void ContentView::showNextError() {
    if (m_errorAlert || m_errors.empty()) return;
    const PendingError pending = m_errors.front();
    m_errors.pop_front();
    const QString& message = pending.message;
    auto* alert = new QMessageBox(QMessageBox::Warning, UiText::string("common.error.title", "Error"),
                                  message, QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("errorAlert"));
    alert->setTextFormat(Qt::PlainText);
    if (pending.retry) {
        QPushButton* retry = alert->addButton(UiText::string("content.error.try_again", "Try again"),
                                              QMessageBox::AcceptRole);
        retry->setObjectName(QStringLiteral("tryAgain"));
        connect(retry, &QPushButton::clicked, this, [action = pending.retry] {
            // After the alert has gone, so the new attempt's own alert can show.
            QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
        });
    }
    alert->addButton(UiText::string("common.ok", "OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_errorAlert = alert;
    ++m_errorAlertsShown;
    connect(alert, &QDialog::finished, this, [this] {
        m_errorAlert = nullptr;
        QMetaObject::invokeMethod(this, &ContentView::showNextError, Qt::QueuedConnection);
    });
    alert->open();
}

void ContentView::showShortcutHelp() {
    if (m_shortcutHelp) return;
    auto* help = new KeyboardShortcutHelpView(m_model.helpShowsEditor() ? ShortcutContext::editor : ShortcutContext::welcome, window());
    help->setAttribute(Qt::WA_DeleteOnClose);
    m_shortcutHelp = help;
    help->open();
}

void ContentView::showRecovery() {
    if (m_recovery) return;
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("recovery"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedWidth(540);
    sheet->setWindowTitle(UiText::string("Recover unfinished edits"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(Spacing::sheetPadding, Spacing::sheetPadding, Spacing::sheetPadding, Spacing::sheetPadding);
    column->setSpacing(Spacing::xxl);
    QFont titleFont = font();
    titleFont.setPixelSize(TextSize::title);
    titleFont.setWeight(QFont::DemiBold);
    auto* title = plainLabel(UiText::string("Recover unfinished edits"));
    title->setFont(titleFont);
    column->addWidget(title);
    auto* lead = plainLabel(UiText::string("Your last explicitly saved projects are unchanged."));
    TokenColors::setColor(lead, QPalette::WindowText, DesignColors::studioSecondary());
    column->addWidget(lead);
    m_recoveryRows = new QWidget;
    m_recoveryRows->setObjectName(QStringLiteral("recoveryRows"));
    new QVBoxLayout(m_recoveryRows);
    m_recoveryRows->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_recoveryRows);
    auto* later = new QPushButton(UiText::string("Later"));
    later->setObjectName(QStringLiteral("later"));
    later->setAutoDefault(false);
    connect(later, &QPushButton::clicked, sheet, &QDialog::reject);   // Escape too
    column->addWidget(later, 0, Qt::AlignRight);
    m_recovery = sheet;
    fillRecovery();
    sheet->open();
}

void ContentView::fillRecovery() {
    if (!m_recovery || !m_recoveryRows) return;
    QLayout* rows = m_recoveryRows->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A row may be the sender of the click that refreshed the list: it goes once that is over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    if (!m_services.projects) return;
    StudioViewModel* projects = m_services.projects;
    const auto addRow = [&](const QString& name, const QString& detail, QPushButton* discard, QAbstractButton* restore) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("recoveryRow"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        auto* nameLabel = plainLabel(name);
        nameLabel->setFont(Typography::heading());
        texts->addWidget(nameLabel);
        auto* detailLabel = plainLabel(detail);
        TokenColors::setColor(detailLabel, QPalette::WindowText, DesignColors::studioSecondary());
        texts->addWidget(detailLabel);
        layout->addLayout(texts, 1);
        discard->setObjectName(QStringLiteral("discard"));
        discard->setAutoDefault(false);
        layout->addWidget(discard);
        if (restore) {
            restore->setObjectName(QStringLiteral("restore"));
            layout->addWidget(restore);
        }
        rows->addWidget(line);
    };
    for (const StudioViewModel::RecoveryEntry& entry : projects->recoveryEntries()) {
        auto* discard = new QPushButton(UiText::string("Discard"));
        connect(discard, &QPushButton::clicked, this, [projects, entry] { projects->discard(entry); });
        if (!entry.restorable()) {
            addRow(QString::fromStdString(entry.title), QString::fromStdString(entry.problem), discard, nullptr);
            continue;
        }
        QString date;
        if (entry.savedAt) {
            const std::time_t saved = std::chrono::system_clock::to_time_t(*entry.savedAt);
            date = QLocale().toString(QDateTime::fromSecsSinceEpoch(saved).date(), QLocale::ShortFormat);
        }
        auto* restoreButton = new StudioButton(UiText::string("Restore"), true);
        connect(restoreButton, &QAbstractButton::clicked, this, [this, projects, entry] {
            if (projects->restore(entry) && m_recovery) m_recovery->accept();
        });
        addRow(QString::fromStdString(entry.title), date, discard, restoreButton);
    }
}

void ContentView::showRecordingSetup(bool show) {
    if (!show) {
        if (m_recordingSetup) m_recordingSetup->close();
        return;
    }
    if (m_recordingSetup) return;
    // The permission set-up as a 640 × 630 sheet: its primary action goes on to the capture flow,
    // "Back to projects" closes it.
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("recordingSetup"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(640, 630);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* setup = m_services.makePermissionSetup ? m_services.makePermissionSetup(*sheet) : nullptr;
    if (!setup)
        setup = placeholder(QStringLiteral("permissionSetup"), UiText::string("Ready to record"), {});
    column->addWidget(setup);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::accepted, this, [this] { m_model.completeRecordingSetup(); });
    connect(sheet, &QDialog::rejected, this, [this] {
        if (m_model.showsRecordingSetup()) m_model.cancelRecordingSetup();
    });
    m_recordingSetup = sheet;
    sheet->open();
}

}  // namespace vorlane
