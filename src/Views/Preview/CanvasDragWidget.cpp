#include "Views/Preview/CanvasDragWidget.h"

#include <QEvent>
#include <QHideEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <cmath>

namespace vorlane {

CanvasDragWidget::CanvasDragWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
}

CanvasDragWidget::~CanvasDragWidget() { watchWindow(false); }

void CanvasDragWidget::cancelDrag() {
    if (!m_press) return;
    const Press press = *m_press;
    m_press.reset();
    watchWindow(false);
    if (press.started) dragEnded(press.grab);
}

bool CanvasDragWidget::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();   // what lies below may have one of its own
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

void CanvasDragWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    cancelDrag();   // a press while one is open: the old one's release was lost
    const std::optional<Grab> grab = partAt(event->position());
    if (!grab) {
        event->ignore();
        return;
    }
    m_press = Press{*grab, event->position(), false};
    watchWindow(true);
    event->accept();
}

void CanvasDragWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_press) {
        hovered(event->position());
        event->ignore();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        cancelDrag();
        hovered(event->position());
        return;
    }
    const QPointF moved = event->position() - m_press->start;
    if (!m_press->started) {
        if (std::hypot(moved.x(), moved.y()) < m_press->grab.minimumDistance) return;
        m_press->started = true;
    }
    const Press press = *m_press;
    dragChanged(press.grab, press.start, event->position());
}

void CanvasDragWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_press || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Press press = *m_press;
    m_press.reset();
    watchWindow(false);
    if (press.started) {
        dragEnded(press.grab);
    } else {
        clicked(press.grab, event->position());
    }
    hovered(rect().contains(event->position().toPoint()) ? std::optional<QPointF>(event->position()) : std::nullopt);
}

void CanvasDragWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered(std::nullopt);
}

void CanvasDragWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelDrag();
    hovered(std::nullopt);
}

bool CanvasDragWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::WindowDeactivate:
        case QEvent::WindowBlocked:
        case QEvent::Hide:
            cancelDrag();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasDragWidget::watchWindow(bool watch) {
    if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = nullptr;
    }
    if (watch && window() != this) {
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

}  // namespace vorlane
