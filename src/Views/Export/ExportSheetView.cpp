#include "Views/Export/ExportSheetView.h"

#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/TokenColors.h"
#include "DesignSystem/UiText.h"
#include "ViewModels/Export/ExportSheetViewModel.h"
#include "Views/Export/ExportProgressView.h"
#include "Views/Export/ExportSettingsForm.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlane {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    TokenColors::setColor(line, QPalette::WindowText, DesignColors::studioStroke());
    return line;
}

// The stacked area is as tall as the page it shows.
void fitToPage(QStackedWidget* stack) {
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* page = stack->widget(i);
        page->setSizePolicy(QSizePolicy::Preferred, i == stack->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    stack->updateGeometry();
}

}  // namespace

ExportSheetView::ExportSheetView(std::unique_ptr<ExportSheetViewModel> model, PresetManager* presets, QWidget* parent)
    : QDialog(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("Export"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    auto* icon = new QLabel(header);
    TokenColors::setSymbol(icon, QStringLiteral("square.and.arrow.up"), 20, DesignColors::studioAccent());
    headerRow->addWidget(icon);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("ExportTitle"));
    m_title->setFont(Typography::heading());
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("ExportClose"));
    close->setAccessibleName(UiText::string("Close", "Close"));
    close->setAutoRaise(true);
    TokenColors::setSymbol(close, QStringLiteral("xmark.circle.fill"), 32, DesignColors::studioSecondary());
    close->setIconSize(QSize(16, 16));
    m_close = close;
    headerRow->addWidget(close);
    column->addWidget(header);
    column->addWidget(divider(this));

    // The form, or the progress of a run.
    m_middle = new QStackedWidget(this);
    m_form = new ExportSettingsForm(*m_model, presets, m_middle);
    m_progress = new ExportProgressView(*m_model, m_middle);
    m_middle->addWidget(m_form);
    m_middle->addWidget(m_progress);
    column->addWidget(m_middle);
    column->addWidget(divider(this));

    // Footer.
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    m_cancel = new StudioButton(UiText::string("export.footer.cancel", "Cancel"), false, false, footer);
    m_cancel->setObjectName(QStringLiteral("ExportCancel"));
    footerRow->addWidget(m_cancel);
    footerRow->addStretch(1);
    m_export = new StudioButton(UiText::string("export.footer.export", "Export"), true, false, footer);
    m_export->setObjectName(QStringLiteral("ExportStart"));
    footerRow->addWidget(m_export);
    m_done = new StudioButton(UiText::string("export.footer.done", "Done"), true, false, footer);
    m_done->setObjectName(QStringLiteral("ExportDone"));
    footerRow->addWidget(m_done);
    column->addWidget(footer);

    ExportSheetViewModel* sheet = m_model.get();
    connect(m_close, &QAbstractButton::clicked, this, [sheet] {
        if (sheet->canDismiss() && sheet->onDismiss) sheet->onDismiss();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [sheet] { sheet->cancel(); });
    connect(m_export, &QAbstractButton::clicked, this, &ExportSheetView::showSavePanel);
    connect(m_done, &QAbstractButton::clicked, this, [sheet] { sheet->done(); });
    connect(sheet, &ExportSheetViewModel::settingsChanged, this, &ExportSheetView::refreshState);
    connect(sheet, &ExportSheetViewModel::stateChanged, this, &ExportSheetView::refreshState);
    fitToPage(m_middle);
    refreshState();
}

ExportSheetView::~ExportSheetView() = default;

QMessageBox* ExportSheetView::errorAlert() const { return m_alert; }

void ExportSheetView::reject() {
    if (!m_model->canDismiss()) return;
    QDialog::reject();
}

void ExportSheetView::closeEvent(QCloseEvent* event) {
    if (!m_model->canDismiss()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ExportSheetView::refreshState() {
    const ExportSheetViewModel& sheet = *m_model;
    const bool gif = sheet.renderSettings().exportFormat == ExportFormat::gif;
    const QString title = gif ? UiText::string("export.title.gif", "Export GIF") : UiText::string("export.title.video", "Export Video");
    m_title->setText(title);
    setWindowTitle(title);
    m_close->setEnabled(!sheet.isExporting());

    const int page = sheet.isExporting() ? 1 : 0;
    if (m_middle->currentIndex() != page) {
        m_middle->setCurrentIndex(page);
        fitToPage(m_middle);
        m_progress->refresh();
    }
    // A finished file is never offered for cancelling.
    m_cancel->setVisible(!sheet.isCompleted());
    m_cancel->setEnabled(!sheet.isCancelling());
    m_export->setVisible(!sheet.isExporting());
    m_export->setEnabled(!sheet.hasValidationError());
    m_done->setVisible(sheet.isExporting() && sheet.isCompleted());
    fitHeight();

    if (sheet.showsErrorAlert() && !m_alert) {
        m_alert = new QMessageBox(this);
        m_alert->setObjectName(QStringLiteral("ExportErrorAlert"));
        m_alert->setIcon(QMessageBox::Warning);
        m_alert->setWindowTitle(UiText::string("export.alert.error.title", "Export Error"));
        m_alert->setText(UiText::string("export.alert.error.title", "Export Error"));
        m_alert->setTextFormat(Qt::PlainText);
        m_alert->setInformativeText(QString::fromStdString(sheet.exportErrorMessage()));
        m_alert->addButton(UiText::string("common.ok", "OK"), QMessageBox::RejectRole);
        m_alert->setWindowModality(Qt::WindowModal);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_alert, &QMessageBox::finished, this, [this] {
            m_alert = nullptr;
            m_model->dismissErrorAlert();
        });
        m_alert->open();
    }
}

void ExportSheetView::fitHeight() {
    // As tall as the content at the sheet's width: sections come and go with the format.
    QLayout* column = layout();
    column->invalidate();
    column->activate();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth)
                                                   : column->totalSizeHint().height();
    if (height > 0 && height != this->height()) setFixedHeight(height);
}

void ExportSheetView::showSavePanel() {
    if (m_model->isExporting() || m_model->hasValidationError()) return;
    const QString extension = QString::fromStdString(m_model->fileExtension());
    const DestinationChooser choose =
        m_chooser ? m_chooser : DestinationChooser([this](const QString& name, const QString& filter, const QString& suffix) {
            return askForDestination(name, filter, suffix);
        });
    const auto chosen =
        choose(QString::fromStdString(m_model->proposedFileName()), QString::fromStdString(m_model->fileFilter()), extension);
    if (!chosen || chosen->empty()) return;
    m_model->startExport(*chosen);
}

std::optional<std::filesystem::path> ExportSheetView::askForDestination(const QString& proposedName,
                                                                        const QString& filter, const QString& suffix) {
    QFileDialog panel(this, windowTitle());
    panel.setObjectName(QStringLiteral("ExportDestinationPanel"));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setNameFilter(filter);
    panel.setDefaultSuffix(suffix);
    panel.selectFile(proposedName);
    QPointer<QFileDialog> guard(&panel);
    if (panel.exec() != QDialog::Accepted || !guard || panel.selectedFiles().isEmpty()) return std::nullopt;
    const QString file = panel.selectedFiles().constFirst();
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

}  // namespace vorlane
