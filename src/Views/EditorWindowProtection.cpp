#include "Views/EditorWindowProtection.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace vorlane {

void MessageBoxLeaveDialogs::showPleaseWait(const std::string& reason) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Please wait"), QStringLiteral("Please wait"),
                    QMessageBox::Ok, m_parent);
    box.setInformativeText(QString::fromStdString(reason));
    box.exec();
}

bool MessageBoxLeaveDialogs::askToLeaveAfterFailedSave(const std::string& errorDescription, bool draftKept) {
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Tessary couldn\u2019t save this project"),
                    QMessageBox::NoButton, m_parent);
    const QString consequence =
        draftKept ? QStringLiteral("If you leave, your edits are kept: Tessary offers them under \u201CUnfinished edits\u201D "
                                   "when it next opens.")
                  : QStringLiteral("If you leave, your latest edits are lost.");
    box.setInformativeText(QString::fromStdString(errorDescription) + QStringLiteral("\n\n") + consequence);
    box.addButton(QStringLiteral("Stay"), QMessageBox::RejectRole);
    QPushButton* leave = box.addButton(QStringLiteral("Leave Anyway"), QMessageBox::DestructiveRole);
    box.exec();
    return box.clickedButton() == leave;
}

EditorWindowProtection::EditorWindowProtection(QWidget& window, EditorSession& session)
    : QObject(&window), m_window(&window), m_session(session) {
    window.installEventFilter(this);
}

bool EditorWindowProtection::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::Close || m_allowClose) return QObject::eventFilter(watched, event);
    const EditorModel* editor = m_session.editor();
    const bool unsaved = editor && editor->hasUnsavedChanges();
    if (!unsaved && !m_session.isConfirming()) {
        // Nothing unsaved: the guard still refuses while the application is busy.
        bool refused = false;
        m_session.confirmLeaving([&refused](bool leave) { refused = !leave; });
        if (!refused) return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }
    event->ignore();
    if (m_confirming) return true;
    m_confirming = true;
    QPointer<EditorWindowProtection> self(this);
    m_session.confirmLeaving([self](bool leave) {
        if (!self) return;
        self->m_confirming = false;
        if (!leave || !self->m_window) return;
        // Closed again from the event loop, not from inside the close being refused now.
        QMetaObject::invokeMethod(
            self, [self] {
                if (!self || !self->m_window) return;
                self->m_allowClose = true;
                self->m_window->close();
                self->m_allowClose = false;
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace vorlane
