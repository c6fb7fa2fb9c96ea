#include "Views/Inspector/InspectorCategoryButton.h"

#include "DesignSystem/DesignColors.h"
#include "DesignSystem/SymbolImage.h"
#include "DesignSystem/Typography.h"

#include <QPainter>
#include <QPainterPath>

namespace vorlane {

InspectorCategoryButton::InspectorCategoryButton(InspectorTab tab, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), m_tab(tab) {
    setCheckable(true);
    setChecked(isSelected);
    setText(QString::fromLatin1(shortTitle(tab)));
    setToolTip(QString::fromLatin1(title(tab)));
    setAccessibleName(QString::fromLatin1(title(tab)));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void InspectorCategoryButton::setHovered(bool hovered) {
    if (m_hovered == hovered) return;
    m_hovered = hovered;
    update();
}

void InspectorCategoryButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void InspectorCategoryButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

bool InspectorCategoryButton::hitButton(const QPoint& position) const {
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    return plate.contains(position);
}

void InspectorCategoryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    if (selected) {
        QColor plate = DesignColors::studioAccent();
        plate.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    } else if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(DesignColors::studioRaised()));
        painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    }
    const QColor ink = selected ? QColor(DesignColors::studioAccent()) : QColor(DesignColors::studioSecondary());

    // The symbol (16 px) in a 19 px frame, 5 px above the one-line title; the pair centred.
    const QFont font = Typography::text(TextSize::caption, selected ? QFont::DemiBold : QFont::Medium);
    const QFontMetrics metrics(font);
    constexpr int kIconFrame = 19, kIcon = 16, kSpacing = 5;
    const int contentHeight = kIconFrame + kSpacing + metrics.height();
    const int top = (height() - contentHeight) / 2;
    const qreal ratio = devicePixelRatioF();
    QPixmap icon = SymbolImage::pixmap(QString::fromLatin1(iconName(m_tab)), qRound(kIcon * ratio), ink);
    icon.setDevicePixelRatio(ratio);
    painter.drawPixmap(QPointF((width() - kIcon) / 2.0, top + (kIconFrame - kIcon) / 2.0), icon);
    painter.setFont(font);
    painter.setPen(ink);
    const QRect textRect(0, top + kIconFrame + kSpacing, width(), metrics.height());
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideNone, width()));
}

}  // namespace vorlane
