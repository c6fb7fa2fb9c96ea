#include "Views/Timeline/PlayheadLine.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "Timeline/Editing/TimeRuler.h"

#include <QPainter>

namespace vorlane {

PlayheadLine::PlayheadLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { update(); });
}

void PlayheadLine::setCurrentTime(double seconds) {
    if (seconds == m_currentTime) return;
    m_currentTime = seconds;
    updateLine();
}

void PlayheadLine::setPixelsPerSecond(double pixelsPerSecond) {
    if (pixelsPerSecond == m_pixelsPerSecond) return;
    m_pixelsPerSecond = pixelsPerSecond;
    updateLine();
}

void PlayheadLine::setScrollOffset(double points) {
    if (points == m_scrollOffset) return;
    m_scrollOffset = points;
    updateLine();
}

QRectF PlayheadLine::lineRect() const {
    const auto left = playheadLineLeft(m_currentTime, m_pixelsPerSecond, m_scrollOffset, width());
    if (!left) return {};
    return {*left, 0, RulerMetrics::playheadLineWidth, static_cast<double>(height())};
}

void PlayheadLine::updateLine() {
    const QRect now = lineRect().toAlignedRect();
    if (!m_painted.isEmpty()) update(m_painted);
    if (!now.isEmpty()) update(now);
    m_painted = now;
}

void PlayheadLine::paintEvent(QPaintEvent*) {
    const QRectF line = lineRect();
    m_painted = line.toAlignedRect();
    if (line.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(line, QColor(DesignColors::accent()));
}

}  // namespace vorlane
