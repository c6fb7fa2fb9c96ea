#include "Views/Timeline/TimeRulerView.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Typography.h"
#include "Timeline/Editing/TimeRuler.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorlane {

TimeRulerView::TimeRulerView(QWidget* parent)
    : QWidget(parent), m_labelFont(Typography::monospaced(static_cast<int>(RulerMetrics::labelFontSize), QFont::Medium)) {
    setFixedHeight(static_cast<int>(RulerMetrics::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QFontMetricsF metrics(m_labelFont);
    m_labelBaseline = RulerMetrics::labelCentreY + (metrics.ascent() - metrics.descent()) / 2;
    m_longestLabelWidth = metrics.horizontalAdvance(QStringLiteral("0000:00.0"));
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { update(); });
}

void TimeRulerView::setDuration(double seconds) {
    if (seconds == m_duration) return;
    m_duration = seconds;
    update();   // the label form follows the duration
}

void TimeRulerView::setCurrentTime(double seconds) {
    if (seconds == m_currentTime) return;
    const double old = m_currentTime;
    m_currentTime = seconds;
    updateMarkerAround(old);
}

void TimeRulerView::setPixelsPerSecond(double pixelsPerSecond) {
    if (pixelsPerSecond == m_pixelsPerSecond) return;
    m_pixelsPerSecond = pixelsPerSecond;
    update();
}

void TimeRulerView::setScrollOffset(double points) {
    if (points == m_scrollOffset) return;
    m_scrollOffset = points;
    update();
}

QSize TimeRulerView::sizeHint() const { return {400, static_cast<int>(RulerMetrics::height)}; }

// Only the marker's old and new places are painted again when the playhead moves.
void TimeRulerView::updateMarkerAround(double oldTime) {
    for (const double time : {oldTime, m_currentTime}) {
        const double left = playheadMarkerLeft(time, m_pixelsPerSecond, m_scrollOffset);
        if (!std::isfinite(left) || left > width() || left + RulerMetrics::markerWidth < 0) continue;
        update(QRectF(left - 1, 0, RulerMetrics::markerWidth + 2, RulerMetrics::height).toAlignedRect());
    }
}

void TimeRulerView::drawRuler(QPainter& painter, double fromX, double toX) const {
    // A label starts 3 pt right of its tick: ticks a label's width left of the stretch still show there.
    const double labelReach = m_longestLabelWidth + RulerMetrics::labelInset;
    const RulerTicks ticks = rulerTicks(m_pixelsPerSecond, m_scrollOffset, std::max(0.0, fromX - labelReach),
                                        std::min(static_cast<double>(width()), toX));
    const QColor secondary = DesignColors::studioSecondary();
    QColor minorColor = secondary;
    minorColor.setAlphaF(0.5f * secondary.alphaF());

    // One-point lines on whole pixels: the column that starts at the tick's x.
    auto tick = [&](double x, double height, const QColor& color) {
        painter.fillRect(QRectF(std::floor(x), RulerMetrics::height - height, 1, height), color);
    };
    for (const double x : ticks.minorXs)
        if (x >= fromX - 1) tick(x, RulerMetrics::minorTickHeight, minorColor);

    painter.setFont(m_labelFont);
    painter.setPen(secondary);
    for (const RulerMajorTick& major : ticks.majors) {
        if (major.x >= fromX - 1) tick(major.x, RulerMetrics::majorTickHeight, secondary);
        painter.drawText(QPointF(major.x + RulerMetrics::labelInset, m_labelBaseline),
                         QString::fromStdString(formatRulerTime(major.time, m_duration)));
    }
}

void TimeRulerView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintStrip(painter, event->rect());
}

void TimeRulerView::paintStrip(QPainter& painter, const QRect& exposed) const {
    painter.save();
    painter.fillRect(exposed, DesignColors::controlBackground());
    drawRuler(painter, exposed.left(), exposed.right() + 1);

    // The marker, placed wherever the playhead falls, also when that is off the strip.
    const double left = playheadMarkerLeft(m_currentTime, m_pixelsPerSecond, m_scrollOffset);
    if (std::isfinite(left)) {
        const double top = RulerMetrics::height - RulerMetrics::markerHeight;
        QPainterPath triangle;
        triangle.moveTo(left + RulerMetrics::markerWidth / 2, RulerMetrics::height);
        triangle.lineTo(left, top);
        triangle.lineTo(left + RulerMetrics::markerWidth, top);
        triangle.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(triangle, QColor(DesignColors::accent()));
    }
    painter.restore();
}

void TimeRulerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    report(event->position().x());
}

void TimeRulerView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    report(event->position().x());
}

void TimeRulerView::report(double x) {
    const std::optional<double> time = rulerSeekTime(x, m_scrollOffset, m_pixelsPerSecond, m_duration);
    if (time && onTimeTap) onTimeTap(*time);
}

}  // namespace vorlane
