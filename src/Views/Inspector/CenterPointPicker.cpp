#include "Views/Inspector/CenterPointPicker.h"

#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vorlane {

CenterPointPicker::CenterPointPicker(ValueBinding<double> centerX, ValueBinding<double> centerY,
                                     std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), m_centerX(std::move(centerX)), m_centerY(std::move(centerY)), m_onChange(std::move(onChange)),
      m_handleAnimation(this, "handleDiameter") {
    setMinimumHeight(40);
    setCursor(Qt::CrossCursor);
}

void CenterPointPicker::setHandleDiameter(qreal diameter) {
    m_handleDiameter = diameter;
    update();
}

QPointF CenterPointPicker::pointPosition() const {
    const double x = m_centerX.get ? m_centerX.get() : 0.5;
    const double y = m_centerY.get ? m_centerY.get() : 0.5;
    return {x * width(), (1 - y) * height()};
}

void CenterPointPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height();
    const QColor secondary = DesignColors::studioSecondary();
    const QColor accent = DesignColors::studioAccent();

    // Background with its hairline.
    QColor stroke = secondary;
    stroke.setAlphaF(0.3);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), CornerRadius::sm, CornerRadius::sm);

    // Thirds.
    QColor grid = secondary;
    grid.setAlphaF(0.2);
    painter.setPen(QPen(grid, 0.5));
    painter.drawLine(QPointF(w / 3, 0), QPointF(w / 3, h));
    painter.drawLine(QPointF(0, h / 3), QPointF(w, h / 3));
    painter.drawLine(QPointF(2 * w / 3, 0), QPointF(2 * w / 3, h));
    painter.drawLine(QPointF(0, 2 * h / 3), QPointF(w, 2 * h / 3));

    // Crosshair through the point.
    const QPointF point = pointPosition();
    QColor cross = accent;
    cross.setAlphaF(0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cross);
    painter.drawRect(QRectF(point.x() - 0.5, 0, 1, h));
    painter.drawRect(QRectF(0, point.y() - 0.5, w, 1));

    // Handle: a soft shadow, the accent disc and its white ring.
    const qreal radius = m_handleDiameter / 2;
    for (int step = 3; step >= 1; --step) {
        painter.setBrush(QColor(0, 0, 0, 26));
        painter.drawEllipse(point, radius + 1 + step * 0.7, radius + 1 + step * 0.7);
    }
    painter.setBrush(accent);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(point, radius, radius);
}

void CenterPointPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setDragging(true);
    updateCenter(event->position());
}

void CenterPointPicker::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    updateCenter(event->position());
}

void CenterPointPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    setDragging(false);
}

void CenterPointPicker::updateCenter(QPointF location) {
    const qreal w = std::max(width(), 1), h = std::max(height(), 1);
    const double x = std::clamp(location.x() / w, 0.0, 1.0);
    const double y = std::clamp(1 - location.y() / h, 0.0, 1.0);
    if (m_centerX.set) m_centerX.set(x);
    if (m_centerY.set) m_centerY.set(y);
    if (m_onChange) m_onChange();
    update();
}

void CenterPointPicker::setDragging(bool dragging) {
    if (m_dragging == dragging) return;
    m_dragging = dragging;
    m_handleAnimation.animateTo(dragging ? kDraggingHandleDiameter : kHandleDiameter, &AnimationTokens::quick());
}

}  // namespace vorlane
