#include "DesignSystem/Components/VorlaneButtonStyles.h"

#include "DesignSystem/Appearance.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/Typography.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorlane {

namespace {
constexpr int kIconTextSpacing = 5;
}

// ---- StudioButton -----------------------------------------------------------------------------------

StudioButton::StudioButton(const QString& text, bool prominent, bool compact, QWidget* parent)
    : QAbstractButton(parent), m_prominent(prominent), m_compact(compact) {
    setText(text);
    setAttribute(Qt::WA_Hover);
    // Never narrower than its label; at least the minimum height, taller when its row asks.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { update(); });
}

void StudioButton::setProminent(bool prominent) {
    m_prominent = prominent;
    update();
}

void StudioButton::setCompact(bool compact) {
    m_compact = compact;
    updateGeometry();
    update();
}

void StudioButton::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    update();
}

QFont StudioButton::labelFont() const { return Typography::text(TextSize::callout, QFont::Medium); }

QColor StudioButton::plateColor() const {
    if (m_prominent) return DesignColors::studioAction().current();
    if (m_hovered || isDown()) return DesignColors::studioStroke().current();
    return DesignColors::studioRaised().current();
}

qreal StudioButton::drawOpacity() const {
    if (!isEnabled()) return 0.4;
    if (isDown()) return 0.8;
    return 1.0;
}

QSize StudioButton::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    if (!icon().isNull()) width += iconSize().width() + (text().isEmpty() ? 0 : kIconTextSpacing);
    width += 2 * (m_compact ? 0 : kSidePadding);
    if (m_compact) width = std::max(width, kCompactMinimumWidth);
    const int height = std::max({kMinimumHeight, metrics.height(), icon().isNull() ? 0 : iconSize().height()});
    return {width, height};
}

QSize StudioButton::minimumSizeHint() const { return sizeHint(); }

void StudioButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawOpacity());

    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(plate, plateColor());

    const QColor textColor = m_prominent ? QColor(Qt::white) : DesignColors::studioText().current();
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    const int contentWidth = textWidth + (hasIcon ? iconSize().width() + (textWidth ? kIconTextSpacing : 0) : 0);
    int x = (width() - contentWidth) / 2;
    if (hasIcon) {
        const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatioF());
        painter.drawPixmap(QPoint(x, (height() - iconSize().height()) / 2), pixmap);
        x += iconSize().width() + (textWidth ? kIconTextSpacing : 0);
    }
    if (textWidth) {
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}

void StudioButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void StudioButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void StudioButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QAbstractButton::changeEvent(event);
}

// ---- ToolbarIconButton ------------------------------------------------------------------------------

ToolbarIconButton::ToolbarIconButton(const QIcon& icon, QWidget* parent)
    : QAbstractButton(parent), m_scaleAnimation(this, "pressScale") {
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, [this] { pressedChanged(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressedChanged(false); });
    connect(&AppearanceState::instance(), &AppearanceState::appearanceChanged, this, [this] { update(); });
}

void ToolbarIconButton::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    update();
}

void ToolbarIconButton::setPressScale(qreal scale) {
    m_pressScale = scale;
    update();
}

void ToolbarIconButton::pressedChanged(bool pressed) {
    m_scaleAnimation.animateTo(pressed ? kPressedScale : 1.0, &AnimationTokens::quick());
    update();
}

QColor ToolbarIconButton::plateColor() const {
    QColor primary = DesignColors::studioText().current();
    if (isDown()) {
        primary.setAlphaF(0.2f);
    } else if (m_hovered) {
        primary.setAlphaF(0.1f);
    } else {
        return Qt::transparent;
    }
    return primary;
}

QSize ToolbarIconButton::sizeHint() const {
    return iconSize() + QSize(2 * kPadding, 2 * kPadding);
}

void ToolbarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(m_pressScale, m_pressScale);
    painter.translate(-centre);

    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(plate, plateColor());
    const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.drawPixmap(QPoint(kPadding, kPadding), pixmap);
}

void ToolbarIconButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void ToolbarIconButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

}  // namespace vorlane
