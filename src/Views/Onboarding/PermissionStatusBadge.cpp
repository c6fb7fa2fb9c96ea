#include "Views/Onboarding/PermissionStatusBadge.h"

#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Spacing.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"
#include "DesignSystem/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace vorlane {

PermissionStatusBadge::Look PermissionStatusBadge::look(Status status) {
    // The desktop's standard named colours: yellow, green, red, gray.
    switch (status) {
    case Status::unknown:
        return {QStringLiteral("circle"), OverlayColors::caution(), UiText::string("onboarding.permission.badge.not_set", "Not Set")};
    case Status::granted:
        return {QStringLiteral("checkmark.circle.fill"), OverlayColors::success(),
                UiText::string("onboarding.permission.badge.granted", "Granted")};
    case Status::denied:
        return {QStringLiteral("xmark.circle.fill"), OverlayColors::destructive(),
                UiText::string("onboarding.permission.badge.denied", "Denied")};
    case Status::restricted:
        return {QStringLiteral("slash.circle.fill"), OverlayColors::neutral(),
                UiText::string("onboarding.permission.badge.restricted", "Restricted")};
    }
    return look(Status::unknown);
}

PermissionStatusBadge::PermissionStatusBadge(Status status, QWidget* parent) : QWidget(parent), m_status(status) {
    const Look badge = look(status);
    m_color = badge.color;
    setObjectName(QStringLiteral("permissionStatusBadge"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::sm, Spacing::xxs);
    row->setSpacing(Spacing::xxs);
    auto* symbol = new QLabel;
    symbol->setPixmap(SymbolImage::pixmap(badge.symbol, 12, badge.color));
    m_label = new QLabel(badge.label);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Typography::caption());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, badge.color);
    m_label->setPalette(palette);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString PermissionStatusBadge::text() const { return m_label->text(); }

void PermissionStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor plate = m_color;
    plate.setAlphaF(0.1);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CornerRadius::md, CornerRadius::md);
    painter.fillPath(path, plate);
}

}  // namespace vorlane
