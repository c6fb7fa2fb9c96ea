#pragma once

#ifndef Q_MOC_RUN
#include "ViewModels/Studio/PermissionWizardViewModel.h"
#endif

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace vorlane {

// The small capsule that says a permission's status: a symbol and a word in the status's colour
// on a plate of that colour at 10 %.
class PermissionStatusBadge : public QWidget {
    Q_OBJECT

public:
    using Status = PermissionWizardViewModel::Status;

    struct Look {
        QString symbol;   // a symbol image name
        QColor color;
        QString label;    // in the in-app language
    };
    static Look look(Status status);

    explicit PermissionStatusBadge(Status status, QWidget* parent = nullptr);
    Status status() const { return m_status; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Status m_status;
    QColor m_color;
    QLabel* m_label = nullptr;
};

}  // namespace vorlane
