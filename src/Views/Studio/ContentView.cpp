#include "Views/Studio/ContentView.h"

#include "App/AppState.h"
#include "App/StudioContentModel.h"
#include "Core/L10n.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "Views/Studio/KeyboardShortcutHelpView.h"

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

namespace vorlane {

namespace {

// Plain English texts of this window are their own keys.
QString uiText(const char* english) { return QString::fromStdString(L10n::string(english, english)); }

QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void paintBackground(QWidget* widget, const QColor& base, qreal opacity) {
    QColor color = base;
    color.setAlphaF(opacity);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// A banner row: symbol, text, a spacer and one button.
QWidget* banner(const QString& objectName, const char* symbolName, QLabel* text, QPushButton* button, int padding,
                const QColor& tint) {
    auto* row = new QFrame;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(padding, padding, padding, padding);
    auto* symbol = new QLabel;
    symbol->setPixmap(SymbolImage::pixmap(QString::fromLatin1(symbolName), 14, tint));
    layout->addWidget(symbol);
    layout->addWidget(text, 1);
    layout->addWidget(button);
    paintBackground(row, tint, 0.1);
    return row;
}

// The permission set-up (a later part of the program) stands as a labelled 640 × 630 sheet whose
// buttons finish or cancel it.
QDialog* recordingSetupPlaceholder(QWidget* parent) {
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("recordingSetup"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(640, 630);
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(ContentView::placeholder(QStringLiteral("recordingSetupPlaceholder"), uiText("Permission set-up"),
                                               uiText("The screen-recording permission set-up is not built yet.")),
                      1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(uiText("Cancel"));
    auto* done = new QPushButton(uiText("Continue"));
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    column->addLayout(buttons);
    return sheet;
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
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, DesignColors::studioSecondary().current());
    line->setPalette(palette);
    column->addWidget(line);
    column->addStretch(1);
    return box;
}

ContentView::ContentView(StudioContentModel& model, EditorViewFactory makeEditor, QWidget* parent)
    : QWidget(parent), m_model(model), m_makeEditor(std::move(makeEditor)) {
    setObjectName(QStringLiteral("content"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = placeholder(QStringLiteral("sidebar"), uiText("Recent projects"), uiText("The studio sidebar is not built yet."));
    m_sidebar->setFixedWidth(240);
    paintBackground(m_sidebar, DesignColors::controlBackground().current(), 1);
    auto* help = new ShortcutHelpButton(ShortcutContext::welcome, m_sidebar);
    static_cast<QVBoxLayout*>(m_sidebar->layout())->addWidget(help, 0, Qt::AlignLeft);
    row->addWidget(m_sidebar);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    m_divider = divider;
    row->addWidget(m_divider);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_inputWarningText = plainLabel({});
    auto* dismiss = new QPushButton(uiText("Dismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_model.dismissInputWarning(); });
    m_inputWarning = banner(QStringLiteral("inputWarning"), "exclamationmark.triangle", m_inputWarningText, dismiss, 12,
                            DesignColors::warning().current());
    column->addWidget(m_inputWarning);
    auto* review = new QPushButton(uiText("Review drafts"));
    connect(review, &QPushButton::clicked, this, [this] { m_model.reviewDrafts(); });
    m_recoveryBanner = banner(QStringLiteral("recoveryBanner"), "clock.arrow.circlepath",
                              plainLabel(uiText("Unfinished edits are available to recover.")), review, 14,
                              DesignColors::studioAccent().current());
    column->addWidget(m_recoveryBanner);

    m_main = new QStackedWidget;
    m_welcome = placeholder(QStringLiteral("welcome"), uiText("Welcome to Tessary"), uiText("The welcome screen is not built yet."));
    auto* record = new StudioButton(QString::fromStdString(L10n::string("app.menu.new_recording", "New Recording...")), true);
    connect(record, &QAbstractButton::clicked, this, [this] { m_model.newRecording(); });
    static_cast<QVBoxLayout*>(m_welcome->layout())->insertWidget(3, record, 0, Qt::AlignCenter);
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
    auto* creating = plainLabel(QString::fromStdString(L10n::string("content.creating_project", "Creating project...")));
    creating->setFont(Typography::caption());
    creating->setContentsMargins(0, 8, 0, 0);
    creating->setAlignment(Qt::AlignCenter);
    QPalette secondary = creating->palette();
    secondary.setColor(QPalette::WindowText, DesignColors::studioSecondary().current());
    creating->setPalette(secondary);
    progressColumn->addWidget(creating);
    progressColumn->addStretch(1);
    m_main->addWidget(m_progress);

    column->addWidget(m_main, 1);
    row->addLayout(column, 1);

    connect(&m_model, &StudioContentModel::changed, this, &ContentView::refresh);
    connect(&m_model, &StudioContentModel::errorAlertRequested, this, [this](const QString& message) {
        m_errors.push_back(message);
        showNextError();
    });
    connect(&m_model, &StudioContentModel::keyboardShortcutsRequested, this, &ContentView::showShortcutHelp);
    connect(&m_model, &StudioContentModel::recoveryRequested, this, &ContentView::showRecovery);
    connect(&m_model, &StudioContentModel::recordingSetupRequested, this, &ContentView::showRecordingSetup);
    refresh();
}

ContentView::~ContentView() = default;

QWidget* ContentView::currentMainContent() const { return m_main->currentWidget(); }

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    m_model.run(m_model.runStartupTask(), "The start-up task");
    if (m_model.app().showRecordingSetup()) showRecordingSetup(true);
}

void ContentView::refresh() {
    AppState& app = m_model.app();
    const bool sidebar = m_model.isSidebarShown();
    m_sidebar->setVisible(sidebar);
    m_divider->setVisible(sidebar);

    const auto warning = m_model.inputWarningBanner();
    m_inputWarning->setVisible(warning.has_value());
    if (warning) m_inputWarningText->setText(QString::fromStdString(*warning));
    m_recoveryBanner->setVisible(m_model.showsRecoveryBanner());

    NavigationState& navigation = app.navigation();
    QWidget* shown = m_welcome;
    switch (m_model.mainContent()) {
    case StudioContentModel::MainContent::editor:
        if (!m_editor || m_editorSession != navigation.editorSessionID()) {
            // A new session discards the previous editor and builds another.
            if (m_editor) {
                m_main->removeWidget(m_editor);
                m_editor->deleteLater();
            }
            EditorViewArguments arguments{*navigation.currentProject(), navigation.currentProjectURL(),
                                          m_model.recoveryRevision(), app.generateRecordingOnOpen()};
            m_editor = m_makeEditor ? m_makeEditor(arguments) : nullptr;
            if (!m_editor)
                m_editor = placeholder(QStringLiteral("editor"),
                                       QString::fromStdString(arguments.project.name),
                                       uiText("The editor screen is not built yet."));
            m_editorSession = navigation.editorSessionID();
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
    const QString message = m_errors.front();
    m_errors.pop_front();
    auto* alert = new QMessageBox(QMessageBox::Warning, QString::fromStdString(L10n::string("common.error.title", "Error")),
                                  message, QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("errorAlert"));
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(QString::fromStdString(L10n::string("common.ok", "OK")), QMessageBox::RejectRole);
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
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(placeholder(QStringLiteral("recoveryPlaceholder"), uiText("Unfinished edits"),
                                  uiText("Reviewing recovery drafts is not built yet.")));
    auto* close = new QPushButton(uiText("Close"));
    connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    m_recovery = sheet;
    sheet->open();
}

void ContentView::showRecordingSetup(bool show) {
    if (!show) {
        if (m_recordingSetup) m_recordingSetup->close();
        return;
    }
    if (m_recordingSetup) return;
    QDialog* sheet = recordingSetupPlaceholder(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::accepted, this, [this] { m_model.completeRecordingSetup(); });
    connect(sheet, &QDialog::rejected, this, [this] {
        if (m_model.app().showRecordingSetup()) m_model.cancelRecordingSetup();
    });
    m_recordingSetup = sheet;
    sheet->open();
}

}  // namespace vorlane
