#pragma once

#ifndef Q_MOC_RUN
#include "App/CaptureFlow/CaptureDesktop.h"
#include "App/CaptureFlow/CaptureFlowPanels.h"
#endif

#include "DesignSystem/AnimationTokens.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vorlane {

// One monitor's overlay while the user picks what to record, above every other window (it bypasses
// the window manager):
//  - screen mode: a dimming window that lets every click through; its dimming (black at 0.3) comes
//    and goes over 0.15 s as the pointer leaves or enters its monitor;
//  - window mode: the picker, which outlines the window under the pointer and, once one is chosen,
//    darkens everything else and rings it.
// Without a compositing manager nothing is dimmed and the outline is a window cut to the ring's shape.
// Main thread.
class SelectionOverlayWindow final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double dimming READ dimming WRITE setDimming)

public:
    static constexpr double kDimmedOpacity = 0.3;

    SelectionOverlayWindow(CaptureMode mode, const PickableDisplay& display, bool compositing, const CaptureDesktop& desktop,
                           std::function<void()> onClick);

    uint32_t displayId() const { return m_display.displayId; }
    const Rect& frame() const { return m_display.frame; }

    // Dimmed or clear; `animated` fades over the quick animation (at once when motion is reduced).
    void setDimmed(bool dimmed, bool animated = true);
    bool isDimmed() const { return m_dimmed; }
    // The black's opacity drawn now (0 … kDimmedOpacity).
    double dimming() const { return m_dimming; }
    void setDimming(double opacity);
    bool isFading() const { return m_fade.isRunning(); }

    void setFrames(std::optional<Rect> hover, std::optional<Rect> chosen);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The hovered or chosen window in this window's own coordinates.
    std::optional<QRect> ringRect() const;

    CaptureMode m_mode;
    PickableDisplay m_display;
    bool m_compositing;
    const CaptureDesktop& m_desktop;
    std::function<void()> m_onClick;
    bool m_dimmed = false;
    double m_dimming = 0;
    MotionSafeAnimation m_fade{this, "dimming"};
    std::optional<Rect> m_hover;
    std::optional<Rect> m_chosen;
};

// The round record button (72 × 72) in the middle of the hovered screen or of the chosen window: a
// faint white ring, a red disc with a white dot, on a soft shadow. It grows in from half its size
// as it appears (the springy animation), grows a little with a red glow while the pointer is over
// it and shrinks while pressed (the quick animation); reduced motion changes at once. A release
// over it runs the action.
class RecordOverlayButton final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double appearance READ appearance WRITE setAppearance)
    Q_PROPERTY(double pointerScale READ pointerScale WRITE setPointerScale)
    Q_PROPERTY(double glow READ glow WRITE setGlow)

public:
    static constexpr int kSize = 72;
    static constexpr double kHoverScale = 1.08;
    static constexpr double kPressedScale = 0.95;

    RecordOverlayButton(bool compositing, std::function<void()> action);

    // 0 before it has appeared (half its size, transparent), 1 once it has.
    double appearance() const { return m_appearance; }
    void setAppearance(double value);
    // 1, kHoverScale while hovered, kPressedScale while pressed.
    double pointerScale() const { return m_pointerScale; }
    void setPointerScale(double value);
    // The red glow's strength, 0 … 1 (1 while hovered).
    double glow() const { return m_glow; }
    void setGlow(double value);
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    // The scale the button is drawn at now: appearance and pointer together.
    double drawnScale() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void pointerStateChanged();

    std::function<void()> m_action;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_appeared = false;
    double m_appearance = 0;
    double m_pointerScale = 1;
    double m_glow = 0;
    MotionSafeAnimation m_appear{this, "appearance"};
    MotionSafeAnimation m_scale{this, "pointerScale"};
    MotionSafeAnimation m_glowing{this, "glow"};
};

}  // namespace vorlane
