#pragma once

// A point in normalised frame units (x 0 at the left to 1 at the right, y 0 at the bottom to 1 at
// the top) drawn over a grid of thirds with a crosshair and a round handle; a click or drag anywhere
// in it moves the point there. Every change of a press or drag writes x, then y (each clamped to
// 0…1), then calls onChange; the release writes nothing. The handle grows from 12 to 16 px while the
// button is down, animated unless motion is reduced. The picker reads its point through the
// bindings whenever it paints, so values changed elsewhere show at the next repaint.

#include "DesignSystem/AnimationTokens.h"
#include "ViewModels/Inspector/SegmentBindings.h"

#include <QWidget>

#include <functional>

namespace vorlane {

class CenterPointPicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal handleDiameter READ handleDiameter WRITE setHandleDiameter)

public:
    static constexpr qreal kHandleDiameter = 12;
    static constexpr qreal kDraggingHandleDiameter = 16;

    CenterPointPicker(ValueBinding<double> centerX, ValueBinding<double> centerY, std::function<void()> onChange,
                      QWidget* parent = nullptr);

    bool isDragging() const { return m_dragging; }
    qreal handleDiameter() const { return m_handleDiameter; }
    void setHandleDiameter(qreal diameter);
    // Where the point is drawn, in the picker's own coordinates (y down).
    QPointF pointPosition() const;

    QSize sizeHint() const override { return {280, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateCenter(QPointF location);
    void setDragging(bool dragging);

    ValueBinding<double> m_centerX;
    ValueBinding<double> m_centerY;
    std::function<void()> m_onChange;
    bool m_dragging = false;
    qreal m_handleDiameter = kHandleDiameter;
    MotionSafeAnimation m_handleAnimation;
};

}  // namespace vorlane
