#include "Shell/QuitDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace vorlane::QuitDialogs {

namespace {

void rejectDialogs(bool sheetsOnly) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && (!sheetsOnly || dialog->windowModality() == Qt::WindowModal)) dialog->reject();
    }
}

}  // namespace

void pleaseWait(const std::string& reason) {
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QString::fromUtf8(AppQuit::kPleaseWait.data(), qsizetype(AppQuit::kPleaseWait.size())));
    alert.setInformativeText(QString::fromStdString(reason));
    alert.setStandardButtons(QMessageBox::Ok);
    alert.exec();
}

void closeSheets() { rejectDialogs(true); }

void closeDialogs() { rejectDialogs(false); }

AppQuit::Presenter presenter() { return {&pleaseWait, &closeSheets}; }

}  // namespace vorlane::QuitDialogs
