#include "Views/MenuBar/DiagnosticsExportDialogs.h"

#include "Core/L10n.h"
#include "DesignSystem/UiText.h"

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace vorlane {

namespace {

// Qt's own save dialog selects each folder of a path typed letter by letter ("/", "/home", …) and on
// Save opens the first of them instead of saving: a whole path typed in names the file itself.
class ExportDiagnosticsDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        if (const auto* name = findChild<QLineEdit*>("fileNameEdit")) {
            const QString typed = name->text();
            if (QDir::isAbsolutePath(typed) && !QFileInfo(typed).isDir()) selectFile(typed);
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::string exportDiagnosticsMessage(const std::string& supportAddress) {
    std::string message = L10n::string(
        "diagnostics.panel.message.contents",
        "Includes your computer model, Linux and Tessary versions, permission settings, this session's Tessary "
        "log and recent Tessary crash reports.");
    message += " ";
    message += L10n::string("diagnostics.panel.message.redaction",
                            "E-mail addresses and home-folder paths are removed.");
    message += " ";
    message += supportAddress.empty()
                   ? L10n::string("diagnostics.panel.message.send", "Please send the file to Tessary support.")
                   : L10n::format("diagnostics.panel.message.send_to", "Please send the file to %@.", supportAddress);
    return message;
}

QFileDialog* makeExportDiagnosticsDialog(QWidget* parent, const std::string& supportAddress) {
    auto* dialog = new ExportDiagnosticsDialog(parent, UiText::string("diagnostics.panel.title",
                                                                      "Export Diagnostics"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(UiText::string("diagnostics.panel.filter", "ZIP archives") +
                          " (*.zip)");
    dialog->setDefaultSuffix("zip");
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(QString::fromStdString(std::string(kDiagnosticsArchiveName)));
    auto* message = new QLabel(QString::fromStdString(exportDiagnosticsMessage(supportAddress)), dialog);
    message->setObjectName("exportDiagnosticsMessage");
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    // Qt's own dialog lays itself out on one grid: its rows move down one, the message goes on top.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        struct Placed {
            QLayoutItem* item;
            int row, column, rowSpan, columnSpan;
        };
        std::vector<Placed> placed;
        const int columns = grid->columnCount();
        while (grid->count() > 0) {
            Placed p{nullptr, 0, 0, 0, 0};
            grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
            p.item = grid->takeAt(0);
            placed.push_back(p);
        }
        grid->addWidget(message, 0, 0, 1, columns);
        for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    }
    return dialog;
}

DiagnosticsPrompts diagnosticsExportSteps(QWidget* parent, std::string supportAddress) {
    DiagnosticsPrompts steps;
    QPointer<QWidget> owner(parent);
    steps.chooseDestination = [owner, supportAddress]() -> std::optional<std::filesystem::path> {
        QPointer<QFileDialog> dialog = makeExportDiagnosticsDialog(owner, supportAddress);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!dialog) return std::nullopt;
        const QStringList files = dialog->selectedFiles();
        delete dialog;
        if (!accepted || files.isEmpty() || files.front().isEmpty()) return std::nullopt;
        return std::filesystem::path(files.front().toStdString());
    };
    steps.showError = [owner](const std::string& message) {
        QMessageBox box(QMessageBox::Warning,
                        UiText::string("diagnostics.error.title", "Export Diagnostics"),
                        QString::fromStdString(message), QMessageBox::Ok, owner);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return steps;
}

std::vector<DiagnosticsDisplay> connectedDisplays() {
    const QWindow* focused = QGuiApplication::focusWindow();
    const QScreen* main = focused ? focused->screen() : nullptr;
    std::vector<DiagnosticsDisplay> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        displays.push_back({static_cast<double>(frame.width()), static_cast<double>(frame.height()),
                            screen->devicePixelRatio(), screen == main});
    }
    return displays;
}

}  // namespace vorlane
