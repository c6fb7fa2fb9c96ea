#pragma once

#include "DesignSystem/AnimationTokens.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class QGraphicsOpacityEffect;
class QWidget;

namespace vorlane {

// Brings a widget in from the top edge of its parent with a fade, and takes it out the same way:
// at presence 0 the widget lies just above its parent's top edge, fully transparent; at 1 it sits
// at its resting place, opaque. Coming and going run the standard animation, or happen at once while
// motion is reduced; the widget is hidden once it has gone. Owned by (and a child of) the widget.
// Main thread.
class TopEdgeTransition : public QObject {
    Q_OBJECT
    Q_PROPERTY(double presence READ presence WRITE setPresence)

public:
    explicit TopEdgeTransition(QWidget* widget);

    // Where the widget sits while present (in its parent's coordinates).
    void setRestingGeometry(const QRect& geometry);
    // Starts coming (true) or going (false); nothing when that is already where it is heading.
    void setPresent(bool present);
    bool isPresent() const { return m_present; }

    double presence() const { return m_presence; }
    void setPresence(double presence);

private:
    void place();

    QPointer<QWidget> m_widget;
    QGraphicsOpacityEffect* m_fade;
    MotionSafeAnimation m_animation;
    QRect m_resting;
    bool m_present = false;
    double m_presence = 0;
};

}  // namespace vorlane
