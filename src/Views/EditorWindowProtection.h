#pragma once

#include "ViewModels/EditorSession.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vorlane {

// The leave guard's alerts as message boxes over a window.
class MessageBoxLeaveDialogs : public LeaveDialogs {
public:
    explicit MessageBoxLeaveDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void showPleaseWait(const std::string& reason) override;
    bool askToLeaveAfterFailedSave(const std::string& errorDescription, bool draftKept) override;

private:
    QPointer<QWidget> m_parent;
};

// Keeps the main window from closing over unsaved edits or busy work: a close with unsaved edits, or
// while leaving is refused, is held back, the session's leave guard is asked, and on a yes the window
// closes itself. Any other close goes through as before. Lives as long as the window.
class EditorWindowProtection : public QObject {
    Q_OBJECT

public:
    EditorWindowProtection(QWidget& window, EditorSession& session);

    // Whether a close is waiting for the guard's answer.
    bool isConfirming() const { return m_confirming; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    EditorSession& m_session;
    bool m_allowClose = false;
    bool m_confirming = false;
};

}  // namespace vorlane
