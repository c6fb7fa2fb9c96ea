#pragma once

#include "DesignSystem/AnimationTokens.h"
#include "DesignSystem/CornerRadius.h"

#include <QAbstractButton>

namespace vorlane {

// The program's text button: a label (and optional icon) on a rounded, filled plate, regular or
// prominent (the action colour with white text), regular or compact (at least 30 × 30, no side
// padding). Its width is its label's; it is never squeezed narrower, and its text stays on one line.
//
//   state      plate (regular)   plate (prominent)   opacity
//   idle       studioRaised      studioAction        1.0
//   hovered    studioStroke      studioAction        1.0
//   pressed    studioStroke      studioAction        0.8
//   disabled   as hovered/idle   studioAction        0.4
class StudioButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool prominent READ isProminent WRITE setProminent)
    Q_PROPERTY(bool compact READ isCompact WRITE setCompact)

public:
    static constexpr int kMinimumHeight = 30;
    static constexpr int kCompactMinimumWidth = 30;
    static constexpr int kSidePadding = 11;
    static constexpr qreal kCornerRadius = CornerRadius::button;

    explicit StudioButton(const QString& text, bool prominent = false, bool compact = false,
                          QWidget* parent = nullptr);

    bool isProminent() const { return m_prominent; }
    void setProminent(bool prominent);
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

    // Whether the pointer is over the button (hover tracking sets it; galleries may show it).
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    // The colour of the plate and the opacity of the whole button in its current state.
    QColor plateColor() const;
    qreal drawOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    bool m_prominent = false;
    bool m_compact = false;
    bool m_hovered = false;
};

// A small icon button with no plate until the pointer is over it; it shrinks to 0.95 while pressed,
// animated (0.15 s ease-in-out) unless motion is reduced.
class ToolbarIconButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal pressScale READ pressScale WRITE setPressScale)

public:
    static constexpr int kPadding = 4;
    static constexpr qreal kCornerRadius = CornerRadius::sm;
    static constexpr qreal kPressedScale = 0.95;

    explicit ToolbarIconButton(const QIcon& icon, QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    qreal pressScale() const { return m_pressScale; }
    void setPressScale(qreal scale);
    bool isScaleAnimating() const { return m_scaleAnimation.isRunning(); }

    // The plate's colour now: primary text at 0.2 pressed, 0.1 hovered, transparent otherwise.
    QColor plateColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void pressedChanged(bool pressed);

    bool m_hovered = false;
    qreal m_pressScale = 1.0;
    MotionSafeAnimation m_scaleAnimation;
};

}  // namespace vorlane
