#include "App/State/AppQuit.h"

#include "App/State/AppState.h"
#include "Core/Async/MainThread.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace vorlane::AppQuit {

namespace {

TerminateGuard& terminateGuard() {
    static TerminateGuard guard;
    return guard;
}

}  // namespace

void setTerminateGuard(TerminateGuard guard) { terminateGuard() = std::move(guard); }

namespace {

void rejectDialogs(bool sheetsOnly) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && (!sheetsOnly || dialog->windowModality() == Qt::WindowModal)) dialog->reject();
    }
}

}  // namespace

void closeSheets() { rejectDialogs(true); }

void closeDialogs() { rejectDialogs(false); }

void quit(const AppState& state, Outcome outcome) {
    if (const std::optional<std::string> reason = state.navigationBlockedReason()) {
        QMessageBox alert;
        alert.setIcon(QMessageBox::Warning);
        alert.setText(QString::fromUtf8(kPleaseWait.data(), qsizetype(kPleaseWait.size())));
        alert.setInformativeText(QString::fromStdString(*reason));
        alert.setStandardButtons(QMessageBox::Ok);
        alert.exec();
        if (outcome) outcome(false);
        return;
    }
    closeSheets();
    // In a later turn: never inside the action that asked for it, and after the sheets have gone.
    postTo(QCoreApplication::instance(), [outcome = std::move(outcome)] {
        auto proceed = [outcome](bool mayQuit) {
            if (outcome) outcome(mayQuit);
            if (mayQuit) QCoreApplication::quit();
        };
        if (const TerminateGuard& guard = terminateGuard()) guard(proceed);
        else proceed(true);
    });
}

}  // namespace vorlane::AppQuit
