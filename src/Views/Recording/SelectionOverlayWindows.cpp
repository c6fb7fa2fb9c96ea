#include "Views/Recording/SelectionOverlayWindows.h"

#include "DesignSystem/CornerRadius.h"
#include "DesignSystem/DesignColors.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace vorlane {

// MARK: - Overlay

SelectionOverlayWindow::SelectionOverlayWindow(CaptureMode mode, const PickableDisplay& display, bool compositing,
                                               const CaptureDesktop& desktop, std::function<void()> onClick)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus |
                           (mode == CaptureMode::entireScreen ? Qt::WindowTransparentForInput : Qt::Widget)),
      m_mode(mode), m_display(display), m_compositing(compositing), m_desktop(desktop), m_onClick(std::move(onClick)) {
    setObjectName(mode == CaptureMode::entireScreen ? "screenOverlay" : "windowPicker");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, compositing);
    setGeometry(desktop.qtFromGlobal(display.frame));
    if (!compositing) setMask(QRegion());
}

void SelectionOverlayWindow::setDimmed(bool dimmed, bool animated) {
    if (dimmed == m_dimmed && (animated || !m_fade.isRunning())) return;
    m_dimmed = dimmed;
    m_fade.animateTo(dimmed ? kDimmedOpacity : 0.0, animated ? &AnimationTokens::quick() : nullptr);
}

void SelectionOverlayWindow::setDimming(double opacity) {
    opacity = std::clamp(opacity, 0.0, kDimmedOpacity);
    if (opacity == m_dimming) return;
    m_dimming = opacity;
    update();
}

void SelectionOverlayWindow::setFrames(std::optional<Rect> hover, std::optional<Rect> chosen) {
    if (hover == m_hover && chosen == m_chosen) return;
    m_hover = chosen ? std::nullopt : hover;
    m_chosen = chosen;
    if (!m_compositing) {
        // Cut to the ring: all that can be drawn without translucency.
        const std::optional<QRect> ring = ringRect();
        if (ring) {
            const int width = m_chosen ? 6 : 3;
            QRegion outline(ring->adjusted(-width, -width, width, width));
            outline -= QRegion(ring->adjusted(width, width, -width, -width));
            setMask(outline);
            show();
            raise();
        } else {
            hide();
        }
    }
    update();
}

void SelectionOverlayWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_mode == CaptureMode::entireScreen) {
        painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(m_dimming * 255))));
        return;
    }
    const QColor accent = DesignColors::studioAccent().resolved(Appearance::dark);
    // Nearly invisible: the transparent picker still owns its clicks.
    painter.fillRect(rect(), m_compositing ? QColor(0, 0, 0, 1) : accent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const std::optional<QRect> ring = ringRect();
    if (!ring || !m_compositing) return;
    if (m_chosen) {
        QPainterPath dark;
        dark.setFillRule(Qt::OddEvenFill);
        dark.addRect(rect());
        dark.addRect(*ring);
        painter.fillPath(dark, QColor(0, 0, 0, int(0.5 * 255)));
        QPainterPath outline;
        outline.addRoundedRect(QRectF(*ring).adjusted(-3, -3, 3, 3), CornerRadius::xxl, CornerRadius::xxl);
        painter.strokePath(outline, QPen(accent, 6));
    } else {
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        painter.fillRect(*ring, fill);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(*ring).adjusted(1.5, 1.5, -1.5, -1.5), CornerRadius::xl, CornerRadius::xl);
        painter.strokePath(outline, QPen(accent, 3));
    }
}

void SelectionOverlayWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_onClick) m_onClick();
}

std::optional<QRect> SelectionOverlayWindow::ringRect() const {
    const std::optional<Rect>& frame = m_chosen ? m_chosen : m_hover;
    if (!frame) return std::nullopt;
    return m_desktop.qtFromGlobal(*frame).translated(-geometry().topLeft());
}

// MARK: - Record button

namespace {

constexpr double kRingRadius = 28;   // the label's outer edge: the ring of 56
constexpr double kShadowRadius = 8;
constexpr double kShadowOffset = 3;
constexpr double kGlowRadius = 12;
const QColor kRed(255, 59, 48);

// A soft halo around a disc of `radius`: `color` at its edge, fading out over `spread`.
void drawHalo(QPainter& painter, QPointF centre, double radius, double spread, QColor color) {
    const double outer = radius + spread;
    QRadialGradient halo(centre, outer);
    QColor clear = color;
    clear.setAlpha(0);
    halo.setColorAt(0, color);
    halo.setColorAt(std::max(0.0, (radius - spread) / outer), color);
    halo.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, outer, outer);
}

}  // namespace

RecordOverlayButton::RecordOverlayButton(bool compositing, std::function<void()> action)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_action(std::move(action)) {
    setObjectName("recordButton");
    setAccessibleName(QStringLiteral("Record"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, compositing);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kSize, kSize);
    if (!compositing) setMask(QRegion(QRect(8, 8, 56, 56), QRegion::Ellipse));
    setCursor(Qt::PointingHandCursor);
}

void RecordOverlayButton::setAppearance(double value) {
    if (value == m_appearance) return;
    m_appearance = value;
    update();
}

void RecordOverlayButton::setPointerScale(double value) {
    if (value == m_pointerScale) return;
    m_pointerScale = value;
    update();
}

void RecordOverlayButton::setGlow(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_glow) return;
    m_glow = value;
    update();
}

double RecordOverlayButton::drawnScale() const { return (0.5 + 0.5 * m_appearance) * m_pointerScale; }

void RecordOverlayButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_appeared) return;
    m_appeared = true;
    m_appear.animateTo(1.0, &AnimationTokens::springy());
}

void RecordOverlayButton::pointerStateChanged() {
    m_scale.animateTo(m_pressed ? kPressedScale : m_hovered ? kHoverScale : 1.0, &AnimationTokens::quick());
    m_glowing.animateTo(m_hovered ? 1.0 : 0.0, &AnimationTokens::quick());
}

void RecordOverlayButton::enterEvent(QEnterEvent*) {
    m_hovered = true;
    pointerStateChanged();
}

void RecordOverlayButton::leaveEvent(QEvent*) {
    m_hovered = false;
    pointerStateChanged();
}

void RecordOverlayButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    pointerStateChanged();
}

void RecordOverlayButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = false;
    pointerStateChanged();
    if (rect().contains(event->position().toPoint()) && m_action) m_action();
}

void RecordOverlayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kSize / 2.0, kSize / 2.0);
    painter.setOpacity(std::clamp(m_appearance, 0.0, 1.0));
    painter.translate(centre);
    painter.scale(drawnScale(), drawnScale());
    painter.translate(-centre);

    QColor shadow(0, 0, 0, int(0.3 * 255));
    drawHalo(painter, centre + QPointF(0, kShadowOffset), kRingRadius, kShadowRadius, shadow);
    if (m_glow > 0) {
        QColor glow = kRed;
        glow.setAlphaF(float(0.4 * m_glow));
        drawHalo(painter, centre, kRingRadius, kGlowRadius, glow);
    }
    // The ring: white, stronger while hovered.
    painter.setPen(QPen(QColor(255, 255, 255, int((m_hovered ? 0.4 : 0.25) * 255)), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, kRingRadius - 0.75, kRingRadius - 0.75);
    QLinearGradient red(0, centre.y() - 26, 0, centre.y() + 26);
    red.setColorAt(0, kRed);
    red.setColorAt(1, QColor(kRed.red(), kRed.green(), kRed.blue(), int(0.75 * 255)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawEllipse(centre, 26, 26);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, 10, 10);
}

}  // namespace vorlane
