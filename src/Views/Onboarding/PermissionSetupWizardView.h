#pragma once

#ifndef Q_MOC_RUN
#include "ViewModels/Studio/PermissionWizardViewModel.h"
#endif

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vorlane {

class MotionSafeAnimation;
class PermissionStatusBadge;
class StudioButton;

// The set-up in which the user allows what recording needs: the four permissions with their
// status and a Grant button each, "Choose what to record" once the screen can be recorded, the
// restart link, and "Back to projects" when the owner gives a way back. It polls while it is on
// screen (and relaunches through its model when only a new process could read the screen). Main thread.
class PermissionSetupWizardView : public QWidget {
    Q_OBJECT

public:
    PermissionSetupWizardView(PermissionsManager& permissionsManager, PermissionWizardViewModel::Services services,
                              std::function<void()> onComplete, std::function<void()> onCancel = {},
                              QWidget* parent = nullptr);
    ~PermissionSetupWizardView() override;

    PermissionWizardViewModel& viewModel() const { return *m_viewModel; }

    // What the rows and actions show now (tests and the accessibility tree read the same).
    QWidget* row(PermissionStep step) const { return m_rows[static_cast<size_t>(step)].row; }
    QAbstractButton* grantButton(PermissionStep step) const { return m_rows[static_cast<size_t>(step)].grant; }
    PermissionStatusBadge* badge(PermissionStep step) const { return m_rows[static_cast<size_t>(step)].badge; }
    QLabel* restartNote(PermissionStep step) const { return m_rows[static_cast<size_t>(step)].note; }
    StudioButton* primaryButton() const { return m_primary; }
    QWidget* restartingIndicator() const { return m_restarting; }
    QPushButton* restartLink() const { return m_restartLink; }
    QPushButton* backLink() const { return m_back; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        QWidget* row = nullptr;
        QLabel* note = nullptr;
        QAbstractButton* grant = nullptr;
        PermissionStatusBadge* badge = nullptr;
        // The trailing control fades in when the row turns granted or back (not with reduced motion).
        QWidget* trailing = nullptr;
        std::shared_ptr<MotionSafeAnimation> fade;
        std::optional<bool> shownGranted;
    };
    QWidget* makeRow(PermissionStep step);
    void refresh();

    PermissionWizardViewModel* m_viewModel;
    std::function<void()> m_onComplete;
    std::function<void()> m_onCancel;
    std::array<Row, kPermissionSteps.size()> m_rows;
    StudioButton* m_primary = nullptr;
    QWidget* m_restarting = nullptr;
    QPushButton* m_restartLink = nullptr;
    QPushButton* m_back = nullptr;
};

}  // namespace vorlane
